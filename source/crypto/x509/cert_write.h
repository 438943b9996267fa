#pragma once
// Writing X.509 certificates from their records: names, algorithm
// identifiers, public-key info, extensions, the to-be-signed part, and
// signing with an RSA key.

#include "crypto/asn1/der.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

// Name (SEQUENCE OF RDN; the values of a multi-valued relative name share
// its set) of a name record; the values are written as stored, with their
// string type (T61String, IA5String, UTF8String, BMPString, VisibleString);
// any other tag as PrintableString. 0 or -1 (an unknown attribute type, a
// value its type cannot carry).
int CertWriteName(const CertDN& name, Bytes& out);
// AlgorithmIdentifier with NULL parameters; 0 or -1.
int CertWriteAlgorithmId(std::int32_t algorithm, Bytes& out);
// AlgorithmIdentifier whose parameters the key decides: none or an RSA key
// NULL, a DSA key its (p, q, g), an EC key its curve's parameters; another
// kind fails with "unsupported algorithm" (location 34). 0 or -1.
int CertWriteAlgorithmId(std::int32_t algorithm, const CryptoKey* key, Bytes& out);
// SubjectPublicKeyInfo of an RSA, DSA or EC public key; another kind fails
// with "unsupported algorithm" (location 36). 0 or -1.
int CertWritePublicKeyInfo(const CryptoKey& key, Bytes& out);
// Extensions (SEQUENCE OF Extension); writes nothing for an empty list.
void CertWriteExtensions(const std::vector<CertExtension>& extensions, Bytes& out);
// The certificate's extensions wrapped in [3]; nothing for an empty list.
void CertWriteExtensionsTagged(const Cert& cert, Bytes& out);
// TBSCertificate of the record (the serial element, or the serial number
// when there is none); 0 or -1.
int CertWriteTBS(const Cert& cert, Bytes& out);
// The private-key kind (and, through digest, the digest) a signature
// algorithm needs; -1 with "unsupported algorithm" (location 114) for an
// algorithm outside the table.
std::int32_t SigAlgorithmInfo(std::int32_t algorithm, std::int32_t* digest);
// Sets the record's signature algorithm (SHA-256 with RSA by default) for an
// RSA private key, in memory or on a token; another key fails with
// "parameter unmatched" (location 115). 0 or -1.
int CertSetSigAlgorithm(Cert& cert, const CryptoKey& privateKey, std::int32_t signatureAlgorithm = 0);
// Signs a to-be-signed element with an RSA private key (in memory or on a
// token); another kind fails with "unsupported algorithm" (location 116).
int CertSignData(const Bytes& tbs, const CryptoKey& privateKey, std::int32_t algorithm,
                 Bytes* signature);
// An upper estimate of the signed certificate's size; -1 with "null
// pointer" (location 39) without a record or key, "unsupported algorithm"
// for a key kind other than RSA, DSA and EC public keys.
std::int32_t CertEncodeSize(const Cert* cert);
// Sets the record's signature algorithm for the key and digest (SHA-256 by
// default), writes and signs the to-be-signed part and appends the whole
// Certificate; the record's tbs, signature and der are updated. 0 or -1.
int CertSignEncode(Cert& cert, const CryptoKey& privateKey, Bytes& out,
                   std::int32_t signatureAlgorithm = 0);

}  // namespace DOCDRV
