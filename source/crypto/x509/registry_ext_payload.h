#pragma once
// Values of the private certificate extensions under 1.2.392.100300 (the
// Japanese commercial-registration certificates), and the text values that
// several attributes and Netscape extensions carry. Only the DER layout of
// the registry values is known; each is kept as read.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/x509/cert_name.h"
#include "crypto/x509/cert_policies.h"

namespace DOCDRV {

using CertIdTriple = std::array<std::int32_t, 3>;  // object-id codes, 0 when unknown

constexpr std::size_t kRegistryMaxTexts = 7;
constexpr std::size_t kRegistryMaxTriples = 4;
constexpr std::size_t kRegistryMaxKeyOctets = 32;

struct CertRegistryPayload {
  // 1.1.1: SEQUENCE OF PolicyInformation
  std::vector<CertPolicy> policies;
  // 1.1.3: the strings of [0] to [6], empty when absent
  std::array<std::string, kRegistryMaxTexts> texts;
  // 1.2.105: SEQUENCE { OID, OCTET STRING }; 1.2.104: OCTET STRING.
  // keyLength is the whole length; at most 32 octets of 1.2.105 are kept.
  std::int32_t objectId = 0;
  std::int32_t keyLength = 0;
  Bytes octets;
  // 1.2.21 and 1.2.22: up to four triples of ids, with 1.2.22's INTEGER
  std::vector<CertIdTriple> triples;
  std::int32_t number = 0;
  // 1.2.1: the implicit [1] INTEGER (tag put back to INTEGER), an issuer
  // name, the flag octet of a BIT STRING, an INTEGER, an algorithm id and
  // a BIT STRING element. 1.2.2: the INTEGER, a name and the element that
  // follows the name.
  Bytes serialDer;
  CertDN name;
  std::uint8_t flags = 0;
  Bytes trailingDer;
};

// A string of any of the certificate string types as UTF-8 text (a
// BMPString is converted); the other text types keep their octets. false
// for an element that is not a string.
bool CertReadTextValue(const std::uint8_t* element, const std::uint8_t* end, std::string* text,
                       std::int32_t* size);

// Decodes the value of a 1.2.392.100300 extension of the given kind; 0, or
// -1 with the error word set when it is malformed.
int RegistryExtPayloadDecode(std::int32_t kind, const std::uint8_t* value, const std::uint8_t* end,
                             CertRegistryPayload* payload);

}  // namespace DOCDRV
