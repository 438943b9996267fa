#pragma once
// RSA key records: the public key (n, e) and the private key with its CRT
// values. A private key's secret numbers are wiped when it is destroyed.

#include "crypto/asn1/der.h"
#include "crypto/bignum/bignum.h"
#include "crypto/keys/crypto_key.h"

namespace DOCDRV {

struct RsaPublicKey : CryptoKey {
  RsaPublicKey() : CryptoKey(kKeyRsaPublic) {}
  BigNum n, e;
};

struct RsaPrivateKey : CryptoKey {
  RsaPrivateKey() : CryptoKey(kKeyRsaPrivate) {}
  RsaPrivateKey(const RsaPrivateKey& other) = default;
  ~RsaPrivateKey() override;
  std::int32_t version = 0;
  BigNum n, e, d, p, q, dp, dq, qinv;  // dp = d mod (p-1), dq = d mod (q-1)
  Bytes der;                           // the RSAPrivateKey it was read from
};

// 0 when the private key's n and e are the public key's.
int RsaMatchPublicPrivate(const RsaPrivateKey& privateKey, const RsaPublicKey& publicKey);
int RsaComparePrivate(const RsaPrivateKey& a, const RsaPrivateKey& b);
int RsaComparePublic(const RsaPublicKey& a, const RsaPublicKey& b);
// Copies n, e and the size; returns the size.
int RsaPublicFromPrivate(const RsaPrivateKey& privateKey, RsaPublicKey& publicKey);

// Fills key with a new key of two primes of primeLength bytes each (p > q,
// e = 65537, size 2 * primeLength) and its RSAPrivateKey DER. Primes for
// which 65537 has no inverse are drawn again. 0 or -1.
int RsaGenerateKey(RsaPrivateKey& key, int primeLength);

// RSAPrivateKey (PKCS #1) DER; null with the error word set when malformed,
// of another version or with a modulus below 512 bits.
std::unique_ptr<RsaPrivateKey> RsaDecodePrivateKey(const std::uint8_t* der, std::size_t length);
int RsaEncodePrivateKey(const RsaPrivateKey& key, Bytes& out);
// RSAPublicKey: SEQUENCE { modulus, publicExponent }.
std::unique_ptr<RsaPublicKey> RsaDecodePublicKey(const std::uint8_t* der, std::size_t length);
int RsaEncodePublicKey(const RsaPublicKey& key, Bytes& out);

}  // namespace DOCDRV
