#pragma once
// Distinguished names of certificates: up to 16 attributes in the order of
// the encoded name; every value of a multi-valued relative distinguished
// name is an attribute of its own, marked as part of the one before it.

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"

namespace DOCDRV {

constexpr int kCertDNMaxEntries = 16;

struct CertDNEntry {
  std::int32_t stringTag = 0;      // universal tag of the value's string type
  std::int32_t attributeType = 0;  // object-id code; 0 when the table lacks it
  std::string value;               // the value as read; a BMPString's as UTF-8 text
  bool sameRdn = false;            // a further value of the previous attribute's set
  std::string bmpOctets;           // a BMPString's octets as read, written back as they were
};

struct CertDN {
  std::vector<CertDNEntry> entries;
  int Count() const { return static_cast<int>(entries.size()); }
};

// Reads a Name (SEQUENCE OF SET OF AttributeTypeAndValue); size receives the
// element's size. More than 16 attributes are refused. 0 or -1.
int DNDecode(const std::uint8_t* element, const std::uint8_t* end, CertDN& name,
             std::int32_t* size);
// "C=JP, CN=Hanako, " style text of the values as UTF-8; an e-mail address
// as "/Email=..." with no separator after it.
std::string DNToText(const CertDN& name);
// Whether a value's universal tag is one of the character string types.
bool DNIsStringTag(std::int32_t tag);
// A value as UTF-8: BMPString and UniversalString values are converted,
// T61String octets are taken as Latin-1 (as common tools write them), the
// other string types are kept as read.
std::string DNValueText(const CertDNEntry& entry);
// BMPString octets (UTF-16BE) as UTF-8 text; a lone surrogate becomes U+FFFD.
std::string BmpToUtf8(const std::string& octets);
// UTF-8 text as BMPString octets; false for malformed text.
bool Utf8ToBmp(const std::string& text, std::string& octets);
// Negative, 0 or positive; see the comparison rules of the name record.
int DNCompare(const CertDN& a, const CertDN& b);
// The value of the first attribute of a type, or null.
const std::string* DNFind(const CertDN& name, std::int32_t attributeType, int* index = nullptr);
int TextCompareNoCase(const std::string& a, const std::string& b);
int BMPCompare(const std::string& a, const std::string& b);

}  // namespace DOCDRV
