#pragma once
// GeneralName and its relatives (RFC 5280 4.2.1.6): the names that
// alternative-name, authority-key, distribution-point, access and
// name-constraint extensions carry, read from DER and written back.

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/x509/cert_name.h"

namespace DOCDRV {

// The context tag number of each GeneralName choice.
enum CertGeneralNameType : std::int32_t {
  kGnOtherName = 0,
  kGnRfc822Name = 1,
  kGnDnsName = 2,
  kGnX400Address = 3,
  kGnDirectoryName = 4,
  kGnEdiPartyName = 5,
  kGnUri = 6,
  kGnIpAddress = 7,
  kGnRegisteredId = 8,
};

struct CertOtherName {
  std::int32_t typeId = 0;  // object-id code; 0 when the table lacks it
  std::string typeText;     // dotted decimal
  Bytes valueDer;           // the value element inside the explicit [0]
};

struct CertGeneralName {
  std::int32_t type = kGnOtherName;
  std::string text;   // e-mail, DNS name, URI; the dotted id of a registeredID
  Bytes octets;       // the address octets of an iPAddress
  CertDN directory;   // directoryName
  CertOtherName other;
};

struct CertGeneralSubtree {
  CertGeneralName base;
  std::int32_t minimum = 0;
  std::int32_t maximum = -1;  // -1 when absent
};

// DistributionPointName kinds: the choice's tag number + 1.
enum CertPointNameKind : std::int32_t {
  kPointNameNone = 0,
  kPointNameFull = 1,
  kPointNameRelative = 2,  // nameRelativeToIssuer: kept undecoded
};

// Each reader takes one element and the end of the bytes it lies in; size
// receives the element's whole size. 0, or -1 with the error word set.
int GeneralNameDecode(const std::uint8_t* element, const std::uint8_t* end, CertGeneralName* name,
                      std::int32_t* size);
// A SEQUENCE OF GeneralName, or the content of an implicitly tagged one
// (any identifier when implicit). At most kCertMaxGeneralNames names.
int GeneralNamesDecode(const std::uint8_t* element, const std::uint8_t* end,
                       std::vector<CertGeneralName>* names, std::int32_t* size, bool implicit = false);
int GeneralSubtreesDecode(const std::uint8_t* element, const std::uint8_t* end,
                          std::vector<CertGeneralSubtree>* subtrees, std::int32_t* size,
                          bool implicit = false);
// The [0] name of a distribution point: an explicit wrapper around the
// DistributionPointName choice.
int DistributionPointNameDecode(const std::uint8_t* element, const std::uint8_t* end,
                                std::int32_t* kind, std::vector<CertGeneralName>* names);

constexpr std::size_t kCertMaxGeneralNames = 64;

// Writers append to out; 0, or -1 ("asn1 not ia5-string" for a text that
// needs more than IA5, "unsupported parameter" for X.400 and EDI names).
int GeneralNameToDER(const CertGeneralName& name, Bytes& out);
int GeneralNamesToDER(const std::vector<CertGeneralName>& names, Bytes& out);
int GeneralSubtreesToDER(const std::vector<CertGeneralSubtree>& subtrees, Bytes& out);

}  // namespace DOCDRV
