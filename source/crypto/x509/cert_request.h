#pragma once
// Certification requests (PKCS #10, RFC 2986): the subject, its public key
// and the attributes (challenge password, unstructured name, the extensions
// the subject asks for), written and signed with the subject's key, and read
// back with every attribute decoded.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

struct CertRequest {
  std::int32_t version = 0;  // v1 is 0
  CertDN subject;
  KeyPtr publicKey;
  std::vector<CertExtension> attributes;  // value: the DER of the one value
  std::int32_t sigAlgorithm = 0;
  Bytes info;  // the signed part, as encoded
  Bytes signature;
  Bytes der;
};

// Adds (or replaces) the extensionRequest attribute asking for the
// extensions, written as a certificate carries them. 0 or -1.
int CertRequestSetExtensions(CertRequest& request, const std::vector<CertExtension>& extensions);
// Adds (or replaces) a text attribute (challengePassword, unstructuredName)
// as a UTF8String, or a PrintableString when the text allows it. 0 or -1.
int CertRequestSetText(CertRequest& request, std::int32_t kind, const std::string& text);
// The extensions of the extensionRequest attribute, or null.
const std::vector<CertExtension>* CertRequestExtensions(const CertRequest& request);

// Writes the request signed with the subject's RSA key (SHA-256 unless an
// RSA signature algorithm is given); the record's info, signature and der
// are updated. 0 or -1.
int CertRequestSignEncode(CertRequest& request, const CryptoKey& privateKey, Bytes& out,
                          std::int32_t signatureAlgorithm = 0);
// Null with the error word set when the request is malformed.
std::unique_ptr<CertRequest> CertRequestDecode(const std::uint8_t* der, std::size_t length);
// 0 when the request's signature verifies with its own public key, 1 when
// it does not, -1 on failure.
int CertRequestVerifySignature(const CertRequest& request);

}  // namespace DOCDRV
