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
// string type. 0 or -1 (an unknown
// attribute type, a value its type cannot carry).
int CertWriteName(const CertDN& name, Bytes& out);
// AlgorithmIdentifier with NULL parameters; 0 or -1.
int CertWriteAlgorithmId(std::int32_t algorithm, Bytes& out);
// Extensions (SEQUENCE OF Extension); writes nothing for an empty list.
void CertWriteExtensions(const std::vector<CertExtension>& extensions, Bytes& out);
// TBSCertificate of the record; 0 or -1.
int CertWriteTBS(const Cert& cert, Bytes& out);
// Sets the record's signature algorithm for the key and digest (SHA-256 by
// default), writes and signs the to-be-signed part and appends the whole
// Certificate; the record's tbs, signature and der are updated. 0 or -1.
int CertSignEncode(Cert& cert, const CryptoKey& privateKey, Bytes& out,
                   std::int32_t signatureAlgorithm = 0);

}  // namespace DOCDRV
