#pragma once
// The RSA primitive and PKCS #1 v1.5 signatures (RFC 8017, EMSA-PKCS1-v1_5).

#include "crypto/asn1/der.h"
#include "crypto/rsa/rsa_key.h"

namespace DOCDRV {

// out = input^exponent mod modulus, big-endian in max(byte length of the
// result, input length) bytes. The input must be a number below the modulus.
int RsaRawExp(const std::uint8_t* input, std::size_t length, Bytes* out, const BigNum& modulus,
              const BigNum& exponent);
// The private operation (with the CRT values when the key has them).
int RsaPrivateRaw(const std::uint8_t* input, std::size_t length, Bytes* out,
                  const RsaPrivateKey& key);
int RsaPublicRaw(const std::uint8_t* input, std::size_t length, Bytes* out,
                 const RsaPublicKey& key);

// Appends DigestInfo: SEQUENCE { SEQUENCE { OID, NULL }, OCTET STRING digest }.
int Pkcs1EncodeDigestInfo(const std::uint8_t* digest, std::size_t length, std::int32_t algorithm,
                          Bytes& out);
// EM = 00 01 FF..FF 00 DigestInfo of k bytes; -1 when k is too short.
int Pkcs1EncodeBlock(const std::uint8_t* digest, std::size_t length, std::int32_t algorithm,
                     std::size_t k, Bytes& out);
// k-byte signature of a digest (MD5, SHA-1 or SHA-2) of at most 20 bytes or
// of the algorithm's digest length when that is longer; -1 with "bad
// parameter" for a longer digest.
int Pkcs1SignDigest(const RsaPrivateKey& key, const std::uint8_t* digest, std::size_t length,
                    std::int32_t algorithm, Bytes* signature);
// MD5 of the whole DER element, signed.
int Pkcs1SignMd5(const RsaPrivateKey& key, const std::uint8_t* element, std::size_t length,
                 Bytes* signature);
// Strict decoding of a block after the public operation: 00 01, at least
// eight FF, 00, and a DigestInfo that ends exactly at the block's end.
// algorithm receives the digest algorithm id.
int Pkcs1DecodeSignature(const std::uint8_t* block, std::size_t length, std::int32_t* algorithm,
                         Bytes* digest);

}  // namespace DOCDRV
