#pragma once
// DSA domain parameters and keys (kinds 537 and 538), their DER forms
// (Dss-Parms, the OpenSSL-style DSAPrivateKey, SubjectPublicKeyInfo and
// PKCS #8 with id-dsa), key generation, and DSA signatures over a digest
// (FIPS 186-4) as DER Dss-Sig-Value { r, s }.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "crypto/asn1/der.h"
#include "crypto/bignum/bignum.h"
#include "crypto/keys/crypto_key.h"

namespace DOCDRV {

struct CryptoDSAParams {
  BigNum p, q, g;
  Bytes der;  // the Dss-Parms element they were read from, when read
};

using DSAParamsPtr = std::unique_ptr<CryptoDSAParams>;

struct CryptoDSAPublicKey : CryptoKey {
  CryptoDSAPublicKey() : CryptoKey(kKeyDsaPublic) {}
  CryptoDSAPublicKey(const CryptoDSAPublicKey& other);
  BigNum y;
  DSAParamsPtr params;
};

struct CryptoDSAPrivateKey : CryptoKey {
  CryptoDSAPrivateKey() : CryptoKey(kKeyDsaPrivate) {}
  CryptoDSAPrivateKey(const CryptoDSAPrivateKey& other);
  ~CryptoDSAPrivateKey() override;
  std::int32_t version = 0;
  BigNum y, x;
  DSAParamsPtr params;
  Bytes der;  // DSAPrivateKey text of the key
};

// A deep copy; null with "null pointer" for a null source.
DSAParamsPtr DSAParamsDup(const CryptoDSAParams* params);

// Dss-Parms SEQUENCE { p, q, g }; bare: the three INTEGERs without the
// SEQUENCE header. 0 or -1.
int DSAParamsToDER(const CryptoDSAParams& params, Bytes& out, bool bare = false);
// SEQUENCE { p, q, g, y }; -1 ("null pointer") without parameters.
int DSAPublicKeyToDER(const CryptoDSAPublicKey& key, Bytes& out);
// SEQUENCE { version, p, q, g, y, x }.
int DSAPrivateKeyToDER(const CryptoDSAPrivateKey& key, Bytes& out);

// Reads Dss-Parms at element (or the bare three INTEGERs); the numbers are
// checked to be usable: p odd and at most 4096 bits, 1 < q < p, 1 < g < p.
// size receives what was read. Null with the error word set.
DSAParamsPtr DSAParamsFromDER(const std::uint8_t* element, const std::uint8_t* end, bool bare,
                              std::int32_t* size = nullptr);
// The OpenSSL-style DSAPrivateKey; the key keeps the text as its der.
std::unique_ptr<CryptoDSAPrivateKey> DSAPrivateKeyFromDER(const std::uint8_t* der,
                                                          std::size_t length);
// The private value of a PKCS #8 key (an INTEGER) with the algorithm's
// Dss-Parms; y is computed.
std::unique_ptr<CryptoDSAPrivateKey> DSADecodePrivateValue(const std::uint8_t* der,
                                                           std::size_t length,
                                                           const std::uint8_t* params,
                                                           const std::uint8_t* paramsEnd);
// The public value (the BIT STRING contents of SubjectPublicKeyInfo, an
// INTEGER) with the algorithm's Dss-Parms.
std::unique_ptr<CryptoDSAPublicKey> DSADecodePublicKey(const std::uint8_t* params,
                                                       const std::uint8_t* paramsEnd,
                                                       const std::uint8_t* value,
                                                       std::size_t length);
// SubjectPublicKeyInfo of a DSA public key.
int DSAEncodePublicInfo(const CryptoDSAPublicKey& key, Bytes& out);
// PrivateKeyInfo (version 0) of a DSA private key.
int DSAEncodePrivateInfo(const CryptoDSAPrivateKey& key, Bytes& out);

// Copies y, size and the parameters of the private key.
int DSAPublicFromPrivate(const CryptoDSAPrivateKey& privateKey, CryptoDSAPublicKey& publicKey);
// 0 when y, p, g and q are equal, else the first non-zero comparison.
int DSAKeyMatches(const CryptoDSAPrivateKey& privateKey, const CryptoDSAPublicKey& publicKey);
int DSAPrivateKeyCmp(const CryptoDSAPrivateKey& a, const CryptoDSAPrivateKey& b);
int DSAPublicKeyCmp(const CryptoDSAPublicKey& a, const CryptoDSAPublicKey& b);

// A fresh key pair for the parameters: x uniform in [1, q - 1], y = g^x
// mod p. 0 or -1.
int DSAGenerateKey(const CryptoDSAParams& params, CryptoDSAPrivateKey& key);
// (r, s) over the digest number H; the nonce k is uniform in [1, q - 1].
int DSASign(const CryptoDSAPrivateKey& key, const BigNum& h, BigNum& r, BigNum& s);
// Dss-Sig-Value over a digest, the digest cut to the bit length of q.
int DSASignToDER(const CryptoDSAPrivateKey& key, const std::uint8_t* digest, std::size_t length,
                 Bytes* signature);
// 0 valid, 1 invalid, -1 failure.
int DSAVerify(const CryptoDSAPublicKey& key, const BigNum& h, const BigNum& r, const BigNum& s);
int DSAVerifyDER(const CryptoDSAPublicKey& key, const std::uint8_t* digest, std::size_t length,
                 const std::uint8_t* signature, std::size_t signatureLength);

}  // namespace DOCDRV
