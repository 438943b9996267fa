#pragma once
// The decoded values of the certificate and revocation-list extensions the
// toolkit knows (RFC 5280 4.2 and 5.2/5.3). An extension whose OID is not
// in the table keeps only its value octets.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/x509/general_name.h"
#include "crypto/x509/registry_ext_payload.h"

namespace DOCDRV {

struct CertExtension;

struct CertDistributionPoint {
  std::int32_t pointKind = kPointNameNone;
  std::vector<CertGeneralName> pointNames;
  Bytes reasons;  // up to 4 octets of the reason bits
  std::vector<CertGeneralName> crlIssuer;
};

struct CertAccessDescription {
  std::string method;  // dotted decimal
  std::int32_t methodId = 0;
  CertGeneralName location;
};

struct CertPolicyMapping {
  std::string issuerDomainPolicy, subjectDomainPolicy;  // dotted decimal
};

// Limits past which further entries are not kept.
constexpr std::size_t kCertMaxDistributionPoints = 8;
constexpr std::size_t kCertMaxPolicyMappings = 16;
constexpr std::size_t kCertMaxKeyPurposes = 16;
constexpr std::size_t kCertMaxAccessDescriptions = 4;

struct CertExtPayload {
  // privateKeyUsagePeriod
  bool hasNotBefore = false, hasNotAfter = false;
  std::tm notBefore{}, notAfter{};
  // subjectAltName, issuerAltName, authorityKeyIdentifier's issuer
  std::vector<CertGeneralName> names;
  // basicConstraints: the BOOLEAN's content octet (0xFF for TRUE)
  std::uint8_t cAOctet = 0;
  std::int32_t pathLen = -1;
  // cRLNumber (the whole INTEGER element, and its value when it fits 32
  // bits), reasonCode
  Bytes numberDer;
  std::uint32_t number = 0;
  // issuingDistributionPoint
  CertDistributionPoint issuingPoint;
  std::uint8_t onlyContainsUserCerts = 0, onlyContainsCACerts = 0, indirectCRL = 0;
  Bytes onlySomeReasons;
  // nameConstraints
  std::vector<CertGeneralSubtree> permitted, excluded;
  // cRLDistributionPoints
  std::vector<CertDistributionPoint> points;
  // policyMappings
  std::vector<CertPolicyMapping> mappings;
  // authorityKeyIdentifier's serial: the whole INTEGER element
  Bytes authoritySerialDer;
  // policyConstraints: -1 when absent
  std::int32_t requireExplicitPolicy = -1, inhibitPolicyMapping = -1;
  // extKeyUsage: dotted purposes
  std::vector<std::string> purposes;
  // authorityInfoAccess
  std::vector<CertAccessDescription> access;
  // Netscape certificate type: the first octet of the bits
  std::uint8_t netscapeCertType = 0;
  // unstructuredName, challengePassword, the Netscape CA revocation URL and
  // comment, the registrar: UTF-8 text
  std::string text;
  // extensionRequest: the requested extensions, decoded
  std::vector<CertExtension> requested;
  // the private 1.2.392.100300 extensions
  CertRegistryPayload registry;
};

// An extension request nested in an extension request is refused past this
// depth.
constexpr int kCertMaxExtensionNesting = 2;

// Decodes the value (the content of extnValue) of an extension of the given
// kind into payload. 0, also for kinds without a payload; -1 with the error
// word set when a known extension's value is malformed.
int CertExtPayloadDecode(std::int32_t kind, const std::uint8_t* value, std::size_t length,
                         CertExtPayload* payload, int depth = 0);

}  // namespace DOCDRV
