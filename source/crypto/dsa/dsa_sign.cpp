// DSA key generation, signing and verification (FIPS 186-4, 4.5 to 4.7).
#include <algorithm>

#include "crypto/bignum/bignum_der.h"
#include "crypto/dsa/dsa_key.h"
#include "crypto/error/crypto_error.h"
#include "crypto/random/rand_bytes.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocGenerate = 0x30;  // DSA:DSAGEN(0)
constexpr std::uint32_t kLocSign = 0x50;      // DSA:DSASIG(0)
constexpr std::uint32_t kLocVerify = 0x52;    // DSA:DSASIG(2)
constexpr int kAttempts = 64;

int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModDsa, location, 0);
  return -1;
}

// A number uniform in [1, q - 1]: random bits of q's length, redrawn until
// they fall in range. The nonce and the private value both come from here,
// so neither is shorter than q (a short or biased nonce gives the key away).
int RandomBelow(const BigNum& q, BigNum& out) {
  const int bits = BnBitLength(q);
  Bytes random(static_cast<std::size_t>((bits + 7) / 8));
  int result = -1;
  for (int attempt = 0; attempt < kAttempts && result != 0; ++attempt) {
    if (RandBytes(random.data(), random.size()) != 0) break;
    if (bits % 8) random[0] &= static_cast<std::uint8_t>(0xFF >> (8 - bits % 8));
    BnFromBytes(out, random.size(), random.data());
    if (!out.IsZero() && BnCompare(out, q) < 0) result = 0;
  }
  volatile std::uint8_t* wipe = random.data();
  for (std::size_t i = 0; i < random.size(); ++i) wipe[i] = 0;
  return result;
}

// The leftmost min(N, outlen) bits of the digest, N the bit length of q.
void DigestNumber(const BigNum& q, const std::uint8_t* digest, std::size_t length, BigNum& h) {
  const int qBits = BnBitLength(q);
  const std::size_t bytes = std::min(length, static_cast<std::size_t>((qBits + 7) / 8));
  BnFromBytes(h, bytes, digest);
  const int extra = static_cast<int>(bytes * 8) - qBits;
  if (extra > 0) BnShiftRight(h, extra, h);
}

}  // namespace

int DSAGenerateKey(const CryptoDSAParams& params, CryptoDSAPrivateKey& key) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (RandomBelow(params.q, key.x) != 0) return Fail(kErrBadState, kLocGenerate);
    if (BnModExp(params.g, key.x, params.p, key.y) != 0) return -1;
    if (key.y.IsZero()) continue;
    key.size = BnByteLength(params.p);
    key.version = 0;
    if (!key.params) {
      key.params = DSAParamsDup(&params);
      if (!key.params) return -1;
    }
    key.der.clear();
    return DSAPrivateKeyToDER(key, key.der);
  }
  return Fail(kErrBadState, kLocGenerate);
}

int DSASign(const CryptoDSAPrivateKey& key, const BigNum& h, BigNum& r, BigNum& s) {
  if (!key.params) return Fail(kErrNullPointer, kLocSign);
  const CryptoDSAParams& d = *key.params;
  BigNum k, t, hq;
  if (BnMod(h, d.q, hq) != 0) return -1;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (RandomBelow(d.q, k) != 0) return Fail(kErrBadState, kLocSign);
    // r = (g^k mod p) mod q
    if (BnModExp(d.g, k, d.p, t) != 0 || BnMod(t, d.q, r) != 0) return -1;
    if (r.IsZero()) continue;
    // s = k^-1 (H + x r) mod q
    if (BnModMul(key.x, r, d.q, t) != 0 || BnModAdd(t, hq, d.q, t) != 0 ||
        BnModInverseOrFail(k, d.q, k) != 0 || BnModMul(k, t, d.q, s) != 0) {
      BnWipe(k);
      BnWipe(t);
      return -1;
    }
    BnWipe(k);
    BnWipe(t);
    if (!s.IsZero()) return 0;
  }
  return Fail(kErrBadState, kLocSign);
}

int DSASignToDER(const CryptoDSAPrivateKey& key, const std::uint8_t* digest, std::size_t length,
                 Bytes* signature) {
  if (!key.params || !digest || !signature) return Fail(kErrNullPointer, kLocSign);
  if (length > static_cast<std::size_t>(key.size)) return Fail(kErrBadParameter, kLocSign);
  BigNum h, r, s;
  DigestNumber(key.params->q, digest, length, h);
  if (DSASign(key, h, r, s) != 0) return -1;
  signature->clear();
  BnEncodeInteger(r, *signature);
  BnEncodeInteger(s, *signature);
  Asn1WrapSequence(*signature, 0);
  return 0;
}

int DSAVerify(const CryptoDSAPublicKey& key, const BigNum& h, const BigNum& r, const BigNum& s) {
  if (!key.params) return Fail(kErrNullPointer, kLocVerify);
  const CryptoDSAParams& d = *key.params;
  if (r.negative || s.negative || r.IsZero() || s.IsZero() || BnCompare(r, d.q) >= 0 ||
      BnCompare(s, d.q) >= 0)
    return 1;
  BigNum w, hq, u1, u2, a, b, v;
  if (BnModInverseOrFail(s, d.q, w) != 0) return 1;  // q not prime: no inverse, no valid signature
  if (BnMod(h, d.q, hq) != 0 || BnModMul(hq, w, d.q, u1) != 0 || BnModMul(r, w, d.q, u2) != 0 ||
      BnModExp(d.g, u1, d.p, a) != 0 || BnModExp(key.y, u2, d.p, b) != 0 ||
      BnModMul(a, b, d.p, v) != 0 || BnMod(v, d.q, v) != 0)
    return -1;
  return BnCompare(v, r) == 0 ? 0 : 1;
}

int DSAVerifyDER(const CryptoDSAPublicKey& key, const std::uint8_t* digest, std::size_t length,
                 const std::uint8_t* signature, std::size_t signatureLength) {
  if (!key.params || !digest) return Fail(kErrNullPointer, kLocVerify);
  // Reason 1 is the error word this refusal is documented with; callers
  // may test for it.
  if (length > static_cast<std::size_t>(key.size)) return Fail(kErrMemory, kLocVerify);
  // A signature that is not a SEQUENCE is a wrong signature (1) with the
  // reason "not asn1 format", not a failure to check: a damaged signature
  // is reported as wrong, as RSA signatures that do not decode are.
  if (!signature || signatureLength < 2 || *signature != kTagSequence) {
    CryptoSetError(kErrNotAsn1, kModDsa, kLocVerify, 0);
    return 1;
  }
  const std::uint8_t* p = signature;
  const std::uint8_t* end = signature + signatureLength;
  BigNum r, s, h;
  std::int32_t size = 0;
  if (!Asn1Enter(p, end, kTagSequence) || BnDecodeInteger(p, end, r, &size) != 0 ||
      BnDecodeInteger(p + size, end, s, &size) != 0)
    return 1;
  DigestNumber(key.params->q, digest, length, h);
  return DSAVerify(key, h, r, s);
}

}  // namespace DOCDRV
