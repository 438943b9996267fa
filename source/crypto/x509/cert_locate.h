#pragma once
// What the token code reads of a certificate: the serial, issuer and
// subject elements inside its DER, the key identifier of a public key, and
// the friendly names (UCS-2 big-endian) of names and certificates.

#include <cstddef>
#include <cstdint>

#include "crypto/asn1/der.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

// The element inside cert.der; size receives its whole length. Null with
// the error word set when the DER does not hold one ("asn1 not integer" for
// the serial, "not asn1 format" for the names).
const std::uint8_t* CertFindSerial(const Cert& cert, std::size_t* size);
const std::uint8_t* CertFindIssuer(const Cert& cert, std::size_t* size);
const std::uint8_t* CertFindSubject(const Cert& cert, std::size_t* size);

// The 20-byte SHA-1 identifier of a public key: of the low 128 bytes of an
// RSA modulus (big-endian), of the uncompressed point of an EC key. 0, or
// -1 with "unsupported algorithm" for other kinds.
int KeyIdDigest(const CryptoKey& key, std::uint8_t out[20]);

// The value of the first of CN, e-mail address, OU and O that the name
// holds, as at most 31 UCS-2 big-endian units. 1 with out set, 0 when the
// name has none of them (out untouched), -1 when the value does not
// convert.
int NameFriendlyName(const CertDN& name, Bytes* out);
// The subject's friendly name, "Certificate" when it has none; UCS-2
// big-endian followed by two zero bytes.
Bytes CertFriendlyName(const Cert& cert);

}  // namespace DOCDRV
