#pragma once
// HMAC (RFC 2104) over the toolkit's SHA digests, and the password-based key
// derivations built on them and on plain digests: PBKDF1 and PBKDF2 of
// PKCS #5 (RFC 8018) and the derivation of PKCS #12 (RFC 7292 appendix B).

#include <cstddef>
#include <cstdint>

#include "crypto/asn1/der.h"
#include "crypto/pbe/secret_bytes.h"

namespace DOCDRV {

// Input block size of a digest id (SHA-1, SHA-256: 64; SHA-384, SHA-512:
// 128); -1 for others.
int DigestBlockSize(std::int32_t digest);
// The digest behind an hmacWith... id (a digest id is taken as itself); -1
// when there is none.
std::int32_t HmacDigestAlgorithm(std::int32_t prf);

// HMAC with a SHA digest id or MD5; out receives the digest's length. 0, or
// -1 ("unsupported algorithm", module 112).
int HmacDigest(std::int32_t digest, const std::uint8_t* key, std::size_t keyLength,
               const std::uint8_t* data, std::size_t length, std::uint8_t* out);
int HmacSha1(std::size_t length, const std::uint8_t* data, std::size_t keyLength,
             const std::uint8_t* key, std::uint8_t out[20]);

// PBKDF1: T = H(password || salt), then iterations - 1 times T = H(T);
// H is MD2, MD5 or SHA-1 (the PKCS #5 schemes) or a SHA-2 digest.
int Pbkdf1(std::int32_t digest, const std::uint8_t* password, std::size_t passwordLength,
           const std::uint8_t* salt, std::size_t saltLength, std::uint32_t iterations,
           SecretBytes* out);
// PBKDF2 with HMAC of the digest as its pseudo-random function.
int Pbkdf2(std::int32_t digest, const std::uint8_t* password, std::size_t passwordLength,
           const std::uint8_t* salt, std::size_t saltLength, std::uint32_t iterations,
           std::size_t length, SecretBytes* out);
// PKCS #12 derivation with diversifier id (1 key, 2 IV, 3 MAC key); the
// password in its PKCS #12 form (UCS-2 big-endian with a closing 00 00).
int P12Derive(std::int32_t digest, const std::uint8_t* password, std::size_t passwordLength,
              const std::uint8_t* salt, std::size_t saltLength, std::uint32_t iterations, int id,
              std::size_t length, SecretBytes* out);

}  // namespace DOCDRV
