#pragma once
// X.509 certificates (RFC 5280) decoded into fixed fields.

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/x509/cert_ext_payload.h"
#include "crypto/x509/cert_name.h"

namespace DOCDRV {

struct Crl;

// One extension: its code (0 when the table lacks the OID), criticality,
// value octets, the fields the certificate checks read, and the decoded
// value of a known extension.
struct CertExtension {
  std::int32_t kind = 0;
  std::string oid;  // dotted form
  bool critical = false;
  Bytes value;
  std::uint8_t keyUsage = 0;  // first octet of keyUsage
  bool cA = false;            // basicConstraints
  Bytes keyId;                // subject or authority key identifier
  CertExtPayload payload;
};

struct Cert {
  std::int32_t version = 0;  // 0 = v1, 2 = v3
  // The whole serial INTEGER element, for every certificate (also one that
  // fits 32 bits, which CertSerialValue gives): the certificate writer, the
  // PKCS #7 issuerAndSerialNumber and revocation entries match it octet for
  // octet, and a negative or zero-padded serial cannot be rebuilt from a
  // 32-bit value.
  Bytes serialDer;
  std::int32_t serial = 0;   // written when there is no serial element
  std::int32_t sigAlgorithm = 0;
  CertDN issuer, subject;
  std::string issuerText, subjectText;
  std::int32_t notBeforeKind = 0, notAfterKind = 0;  // 23 UTCTime, 24 GeneralizedTime
  std::tm notBefore{}, notAfter{};
  KeyPtr publicKey;
  std::vector<CertExtension> extensions;
  Bytes signature;
  Bytes tbs;  // the signed part, as encoded
  Bytes der;  // the whole certificate
};

// Null with the error word set when the certificate is malformed.
std::unique_ptr<Cert> CertDecode(const std::uint8_t* der, std::size_t length);
const CertExtension* CertExtFind(const Cert& cert, std::int32_t kind);
// 1 CA, -1 extensions that deny it, 0 v1 or no such extensions.
int CertIsCA(const Cert& cert);
int CertIsSelfIssued(const Cert& cert);
// 1 when a issued b (names and key identifiers agree), else 0.
int CertIssuedBy(const Cert& a, const Cert& b);
// 1 when the certificate's subject issued the revocation list (the list's
// issuer name and authority key identifier agree with it), else 0.
int CrlIssuedBy(const Cert& cert, const Crl& crl);
// The readers the certificate decoder uses, shared with the revocation-list
// decoder: a UTCTime or GeneralizedTime (kind receives the identifier) and
// an Extensions SEQUENCE. False when malformed.
bool CertReadTime(const std::uint8_t* p, const std::uint8_t* end, std::int32_t* kind, std::tm* time,
                  std::int32_t* size);
// depth counts the extension requests the list lies in.
bool CertReadExtensions(const std::uint8_t* p, const std::uint8_t* end,
                        std::vector<CertExtension>& extensions, int depth = 0);
// 0 when the certificate's signature verifies with the issuer's key, 1 when
// it does not, -1 on failure.
int CertVerifySignature(const Cert& cert, const CryptoKey& issuerKey);

}  // namespace DOCDRV
