#pragma once
// Elliptic-curve key records (kinds 550 and 551), their DER forms (the
// public point in SubjectPublicKeyInfo, ECPrivateKey of RFC 5915 inside
// PKCS #8) and ECDSA over a digest (ANSI X9.62, FIPS 186-4).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "crypto/asn1/der.h"
#include "crypto/ec/ec_curve.h"
#include "crypto/keys/crypto_key.h"

namespace DOCDRV {

struct EcPublicKey : CryptoKey {
  EcPublicKey() : CryptoKey(kKeyEcPublic) {}
  EcParamsPtr curve;
  EcPoint q;
};

struct EcPrivateKey : CryptoKey {
  EcPrivateKey() : CryptoKey(kKeyEcPrivate) {}
  EcPrivateKey(const EcPrivateKey&) = default;
  ~EcPrivateKey() override;
  EcParamsPtr curve;
  BigNum d;
  EcPoint q;  // d * G
  std::int32_t state = 0;  // 1 for a key made by EcKeyGenerate
};

// The public point as the BIT STRING contents of SubjectPublicKeyInfo, with
// the curve from the algorithm's parameters. Null with the error word set.
std::unique_ptr<EcPublicKey> EcDecodePublicKey(const std::uint8_t* params,
                                               const std::uint8_t* paramsEnd,
                                               const std::uint8_t* point, std::size_t length);
// ECPrivateKey, or the bare INTEGER d that older PKCS #8 writers put in its
// place; params (the PKCS #8 algorithm's parameters) may be null when the
// key carries its own.
std::unique_ptr<EcPrivateKey> EcDecodePrivateKey(const std::uint8_t* der, std::size_t length,
                                                 const std::uint8_t* params,
                                                 const std::uint8_t* paramsEnd);
// ECPrivateKey of RFC 5915 { 1, d, [0] curve, [1] point }: the key inside
// PKCS #8. 0, or -1 ("null pointer" for a key without a curve).
int EcEncodeEcPrivateKey(const EcPrivateKey& key, Bytes& out);
// The toolkit's own key records: SEQUENCE { INTEGER state, ECParameters,
// OCTET STRING point, INTEGER d } and SEQUENCE { ECParameters, OCTET STRING
// point }, the point uncompressed. Appended to out; 0, or -1 with "null
// pointer" for a key without a curve.
int EcEncodePrivateKey(const EcPrivateKey& key, Bytes& out);
int EcEncodePublicKey(const EcPublicKey& key, Bytes& out);
// SubjectPublicKeyInfo of an EC public key.
int EcEncodePublicInfo(const EcPublicKey& key, Bytes& out);
// 0 when the private key belongs to the public key: the same point on the
// same curve (p, n, a, b and base point).
int EcMatchPublicPrivate(const EcPrivateKey& privateKey, const EcPublicKey& publicKey);
// 0 when the keys are equal, otherwise the first non-zero result of
// comparing the points (EcPointCompare's mask), for private keys the secrets,
// then the curves (p, n, a, b, base point); a missing curve against a present
// one gives -1.
int EcPublicKeyCompare(const EcPublicKey& a, const EcPublicKey& b);
int EcPrivateKeyCompare(const EcPrivateKey& a, const EcPrivateKey& b);

// A new key pair on the curve: d uniform in [1, n - 1] from the toolkit's
// random source, Q = d G. 0, or -1 with the error word set.
int EcKeyGenerate(const EcParamsPtr& curve, EcPrivateKey& key);
// The public key of a private key: its point, curve and size. 0 or -1.
int EcPublicFromPrivate(const EcPrivateKey& privateKey, EcPublicKey& publicKey);

// DER Ecdsa-Sig-Value { r, s } over a digest, the digest cut to the bit
// length of the order; the nonce is drawn uniformly below the order from
// the toolkit's random source. 0 or -1.
int EcdsaSign(const EcPrivateKey& key, const std::uint8_t* digest, std::size_t length,
              Bytes* signature);
// 0 valid, 1 invalid, -1 failure.
int EcdsaVerify(const EcPublicKey& key, const std::uint8_t* digest, std::size_t length,
                const std::uint8_t* signature, std::size_t signatureLength);

}  // namespace DOCDRV
