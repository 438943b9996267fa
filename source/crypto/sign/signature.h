#pragma once
// Signing and verifying with any key: digest, then the key family's scheme.

#include "crypto/asn1/der.h"
#include "crypto/keys/crypto_key.h"

namespace DOCDRV {

// Applies the key to a block of at most the key's size: the RSA public or
// private operation (output of the key's size), or for a DSA or EC private
// key its signature over the block as a digest (DER output). Public DSA
// and EC keys: "bad parameter"; other kinds: "unsupported algorithm".
int KeyApplyRaw(const CryptoKey& key, const std::uint8_t* input, std::size_t length, Bytes* out);
// 0 valid, 1 wrong signature, -2 made with another digest algorithm (error
// word set), -1 failure.
int SigVerifyDigest(const CryptoKey& publicKey, const std::uint8_t* digest, std::size_t length,
                    const std::uint8_t* signature, std::size_t signatureLength,
                    std::int32_t algorithm);
// Digests data with the signature algorithm's digest and signs it.
int SigSignData(const CryptoKey& privateKey, const std::uint8_t* data, std::size_t length,
                Bytes* signature, std::int32_t algorithm);
// Digests data and verifies the signature over it.
int SigVerifyData(const CryptoKey& publicKey, const std::uint8_t* data, std::size_t length,
                  const std::uint8_t* signature, std::size_t signatureLength,
                  std::int32_t algorithm);

}  // namespace DOCDRV
