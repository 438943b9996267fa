#pragma once
// The algorithm-tagged key encodings: PKCS #8 PrivateKeyInfo and X.509
// SubjectPublicKeyInfo.

#include "crypto/asn1/der.h"
#include "crypto/keys/crypto_key.h"

namespace DOCDRV {

// PrivateKeyInfo (version 0) holding an RSA or EC key; null with the error word
// set.
KeyPtr P8DecodePrivateKey(const std::uint8_t* der, std::size_t length);
// PrivateKeyInfo (version 0) of an RSA or EC private key; 0 or -1.
int P8EncodePrivateKey(const CryptoKey& key, Bytes& out);
// Reads a private key that is PrivateKeyInfo, a bare RSAPrivateKey or a bare
// ECPrivateKey with its curve.
KeyPtr KeyDecodePrivate(const std::uint8_t* der, std::size_t length);
// SubjectPublicKeyInfo of an RSA or EC key; size receives the element's size.
KeyPtr KeyDecodePublicInfo(const std::uint8_t* der, std::size_t length,
                           std::int32_t* size = nullptr);
int KeyEncodePublicInfo(const CryptoKey& key, Bytes& out);
// Whether an error word says that a key decoder met a key algorithm or a
// named curve the toolkit does not offer, as against a damaged encoding.
bool KeyErrorIsUnsupportedAlgorithm(std::uint32_t error);
// The location of the SubjectPublicKeyInfo reader's error words.
std::uint32_t KeyInfoLocation();

}  // namespace DOCDRV
