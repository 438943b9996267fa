#include "crypto/ec/ec_key.h"

#include <algorithm>
#include <utility>

#include "crypto/asn1/oid_table.h"
#include "crypto/bignum/bignum_der.h"
#include "crypto/error/crypto_error.h"
#include "crypto/random/rand_bytes.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocKey = 0x20;     // ECDSA:ECDSAKEY(0)
constexpr std::uint32_t kLocEncodePrivate = 0x30;
constexpr std::uint32_t kLocEncodePublic = 0x31;
constexpr std::uint32_t kLocSign = 0x10;    // ECDSA:ECDSA(0)
constexpr std::uint32_t kLocVerify = 0x11;  // ECDSA:ECDSA(1)

std::nullptr_t FailNull(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModEcdsa, location, 0);
  return nullptr;
}
int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModEcdsa, location, 0);
  return -1;
}

// Octets of the curve's numbers, rounded up: what nonces and digests are
// cut to.
std::size_t OrderBytes(const EcParams& c) { return static_cast<std::size_t>((c.nBits + 7) / 8); }

// The size a key reports: the bit length of p divided by 8, truncated (29
// for prime239v1). It is reported, and bounds the input of the raw key
// operation, where no digest has 30 octets; no buffer is sized by it, so
// the rounded-down value cuts no number short.
std::int32_t KeySize(const EcParams& c) { return c.pBits / 8; }

// Checks d against the curve's order and sets Q = d·G and the key size.
int DerivePublicPoint(EcPrivateKey& key) {
  if (key.d.IsZero() || BnCompare(key.d, key.curve->n) >= 0) return Fail(kErrBadKey, kLocKey);
  if (EcScalarMul(*key.curve, key.d, key.curve->g, key.q) != 0) return -1;
  key.size = KeySize(*key.curve);
  return 0;
}

// The leftmost nBits bits of the digest as a number (X9.62 5.3.2). A digest
// longer than the order is truncated here rather than refused: truncation is
// the ECDSA standard, and the engine signs with SHA-256, so refusing digests
// longer than the key size would leave P-192 keys unable to sign anything
// but SHA-1. Outside verifiers truncate the same way, so the signatures made
// here verify there and theirs verify here.
void DigestNumber(const EcParams& c, const std::uint8_t* digest, std::size_t length, BigNum& e) {
  const std::size_t bytes = std::min(length, OrderBytes(c));
  BnFromBytes(e, bytes, digest);
  const int extra = static_cast<int>(bytes * 8) - c.nBits;
  if (extra > 0) BnShiftRight(e, extra, e);
}

// k uniform in [1, n - 1]: random bits of the order's length, redrawn
// until they fall below n. 0, or -1 when the random source fails. A nonce
// shorter than the order (a few bytes) would let anyone recover the private
// key from a handful of signatures, so k always has the order's length.
int RandomScalar(const EcParams& c, BigNum& k) {
  Bytes random(OrderBytes(c));
  int result = -1;
  for (int attempt = 0; attempt < 64 && result != 0; ++attempt) {
    if (RandBytes(random.data(), random.size()) != 0) break;
    if (c.nBits % 8) random[0] &= static_cast<std::uint8_t>(0xFF >> (8 - c.nBits % 8));
    BnFromBytes(k, random.size(), random.data());
    if (!k.IsZero() && BnCompare(k, c.n) < 0) result = 0;
  }
  volatile std::uint8_t* wipe = random.data();
  for (std::size_t i = 0; i < random.size(); ++i) wipe[i] = 0;
  return result == 0 ? 0 : Fail(kErrBadState, kLocKey);
}

// 0 when the domain parameters agree, otherwise the first non-zero result
// of comparing p, n, a and b, then the base points.
int CompareCurves(const EcParams& a, const EcParams& b) {
  if (&a == &b) return 0;
  for (const auto& pair : {std::make_pair(&a.p, &b.p), std::make_pair(&a.n, &b.n), std::make_pair(&a.a, &b.a),
                           std::make_pair(&a.b, &b.b)})
    if (int c = BnCompare(*pair.first, *pair.second)) return c;
  return EcPointCompare(a.g, b.g);
}

// A missing curve matches only a missing one.
int CompareOptionalCurves(const EcParams* a, const EcParams* b) {
  if (!a || !b) return a == b ? 0 : -1;
  return CompareCurves(*a, *b);
}

// The first non-zero result of comparing the points (the mask of
// EcPointCompare) and the curves; 0 when both agree.
int ComparePublicParts(const EcPoint& qa, const EcParams* ca, const EcPoint& qb, const EcParams* cb) {
  if (int c = EcPointCompare(qa, qb)) return c;
  return CompareOptionalCurves(ca, cb);
}

}  // namespace

EcPrivateKey::~EcPrivateKey() { BnWipe(d); }

int EcKeyGenerate(const EcParamsPtr& curve, EcPrivateKey& key) {
  if (!curve) return Fail(kErrNullPointer, kLocKey);
  key.curve = curve;
  BigNum d;
  if (RandomScalar(*curve, d) != 0 || EcScalarMul(*curve, d, curve->g, key.q) != 0) {
    BnWipe(d);
    return -1;
  }
  key.d = d;
  BnWipe(d);
  key.size = KeySize(*curve);
  key.state = 1;
  return 0;
}

int EcPublicFromPrivate(const EcPrivateKey& privateKey, EcPublicKey& publicKey) {
  if (!privateKey.curve) return Fail(kErrNullPointer, kLocKey);
  publicKey.q = privateKey.q;
  publicKey.curve = privateKey.curve;
  publicKey.size = privateKey.size;
  return 0;
}

int EcPublicKeyCompare(const EcPublicKey& a, const EcPublicKey& b) {
  return ComparePublicParts(a.q, a.curve.get(), b.q, b.curve.get());
}

int EcPrivateKeyCompare(const EcPrivateKey& a, const EcPrivateKey& b) {
  if (int c = EcPointCompare(a.q, b.q)) return c;
  if (int c = BnCompare(a.d, b.d)) return c;
  return CompareOptionalCurves(a.curve.get(), b.curve.get());
}

std::unique_ptr<EcPublicKey> EcDecodePublicKey(const std::uint8_t* params,
                                               const std::uint8_t* paramsEnd,
                                               const std::uint8_t* point, std::size_t length) {
  auto key = std::make_unique<EcPublicKey>();
  key->curve = EcDecodeParams(params, paramsEnd);
  if (!key->curve) return nullptr;
  if (EcPointFromOctets(*key->curve, point, length, key->q) != 0) return nullptr;
  // The point at infinity has an encoding but is no public key.
  if (key->q.infinity) return FailNull(kErrBadKey, kLocKey);
  key->size = KeySize(*key->curve);
  return key;
}

std::unique_ptr<EcPrivateKey> EcDecodePrivateKey(const std::uint8_t* der, std::size_t length,
                                                 const std::uint8_t* params,
                                                 const std::uint8_t* paramsEnd) {
  const std::uint8_t* p = der;
  const std::uint8_t* end = der + length;
  std::int32_t size = 0;
  if (der && length && *der == kTagInteger) {
    // A PKCS #8 container that holds the bare INTEGER d instead of an
    // ECPrivateKey (as older writers made them): the curve is the algorithm's.
    auto key = std::make_unique<EcPrivateKey>();
    if (!params || BnDecodeInteger(der, end, key->d, &size) != 0 || static_cast<std::size_t>(size) != length ||
        key->d.negative)
      return FailNull(kErrBadFormat, kLocKey);
    key->curve = EcDecodeParams(params, paramsEnd);
    if (!key->curve || DerivePublicPoint(*key) != 0) return nullptr;
    return key;
  }
  if (!der || !Asn1Enter(p, end, kTagSequence)) return FailNull(kErrBadFormat, kLocKey);
  if (Asn1GetInt(p, end, &size) != 1 || !size) return FailNull(kErrBadVersion, kLocKey);
  p += size;
  auto key = std::make_unique<EcPrivateKey>();
  Bytes d;
  if (Asn1GetOctetString(p, end, &size, &d) != 0) return FailNull(kErrBadFormat, kLocKey);
  p += size;
  const int read = BnFromBytes(key->d, d.size(), d.data());
  volatile std::uint8_t* wipe = d.data();
  for (std::size_t i = 0; i < d.size(); ++i) wipe[i] = 0;
  if (read != 0) return FailNull(kErrBadKey, kLocKey);
  if (p < end && *p == 0xA0) {
    const std::uint8_t* q = p;
    const std::uint8_t* e = end;
    p = Asn1Skip(p, end);
    if (!p || !Asn1Enter(q, e, 0xA0)) return FailNull(kErrBadFormat, kLocKey);
    key->curve = EcDecodeParams(q, e);
    if (!key->curve) return nullptr;
  } else if (params) {
    key->curve = EcDecodeParams(params, paramsEnd);
    if (!key->curve) return nullptr;
  } else {
    return FailNull(kErrBadFormat, kLocKey);
  }
  if (DerivePublicPoint(*key) != 0) return nullptr;
  if (p < end && *p == 0xA1) {
    // A stated public point must be the one d gives.
    const std::uint8_t* q = p;
    const std::uint8_t* e = end;
    Bytes bits, mine;
    int unused = 0;
    if (!Asn1Enter(q, e, 0xA1) || Asn1GetBitString(q, e, &size, &bits, &unused) != 0 ||
        EcPointToOctets(*key->curve, key->q, mine) != 0)
      return FailNull(kErrBadFormat, kLocKey);
    if (bits != mine) {
      EcPoint stated;
      if (EcPointFromOctets(*key->curve, bits.data(), bits.size(), stated) != 0 ||
          BnCompare(stated.x, key->q.x) != 0 || BnCompare(stated.y, key->q.y) != 0)
        return FailNull(kErrBadKey, kLocKey);
    }
  }
  return key;
}

int EcEncodeEcPrivateKey(const EcPrivateKey& key, Bytes& out) {
  if (!key.curve) return Fail(kErrNullPointer, kLocEncodePrivate);
  const std::size_t start = out.size();
  Asn1SetInt(out, 1);
  Bytes d(OrderBytes(*key.curve));
  BnToBytes(key.d, d.size(), d.data());
  Asn1SetOctetString(out, d.data(), d.size());
  volatile std::uint8_t* wipe = d.data();
  for (std::size_t i = 0; i < d.size(); ++i) wipe[i] = 0;
  const std::size_t params = out.size();
  if (EcEncodeParams(*key.curve, out) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1WrapContext(out, params, 0);
  const std::size_t point = out.size();
  Bytes q;
  EcPointToOctets(*key.curve, key.q, q);
  Asn1SetBitString(out, q.data(), q.size(), 0);
  Asn1WrapContext(out, point, 1);
  Asn1WrapSequence(out, start);
  return 0;
}

int EcEncodePrivateKey(const EcPrivateKey& key, Bytes& out) {
  if (!key.curve) return Fail(kErrNullPointer, kLocEncodePrivate);
  const std::size_t start = out.size();
  Asn1SetInt(out, static_cast<std::uint32_t>(key.state));
  Bytes q;
  if (EcEncodeParams(*key.curve, out) != 0 || EcPointToOctets(*key.curve, key.q, q) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1SetOctetString(out, q.data(), q.size());
  if (BnEncodeInteger(key.d, out) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1WrapSequence(out, start);
  return 0;
}

int EcEncodePublicKey(const EcPublicKey& key, Bytes& out) {
  if (!key.curve) return Fail(kErrNullPointer, kLocEncodePublic);
  const std::size_t start = out.size();
  Bytes q;
  if (EcEncodeParams(*key.curve, out) != 0 || EcPointToOctets(*key.curve, key.q, q) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1SetOctetString(out, q.data(), q.size());
  Asn1WrapSequence(out, start);
  return 0;
}

int EcEncodePublicInfo(const EcPublicKey& key, Bytes& out) {
  const std::size_t start = out.size();
  CryptoOidWrite(kOidEcPublicKey, out);
  if (EcEncodeParams(*key.curve, out) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1WrapSequence(out, start);
  Bytes q;
  if (EcPointToOctets(*key.curve, key.q, q) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1SetBitString(out, q.data(), q.size(), 0);
  Asn1WrapSequence(out, start);
  return 0;
}

int EcMatchPublicPrivate(const EcPrivateKey& privateKey, const EcPublicKey& publicKey) {
  return ComparePublicParts(privateKey.q, privateKey.curve.get(), publicKey.q, publicKey.curve.get());
}

int EcdsaSign(const EcPrivateKey& key, const std::uint8_t* digest, std::size_t length,
              Bytes* signature) {
  if (!key.curve) return Fail(kErrNullPointer, kLocSign);
  const EcParams& c = *key.curve;
  BigNum e, k, r, s, t;
  // No cap on the digest length: see DigestNumber.
  DigestNumber(c, digest, length, e);
  for (int attempt = 0; attempt < 64; ++attempt) {
    if (RandomScalar(c, k) != 0) return Fail(kErrBadState, kLocSign);
    EcPoint point;
    if (EcScalarMul(c, k, c.g, point) != 0) return -1;
    if (point.infinity || BnMod(point.x, c.n, r) != 0 || r.IsZero()) continue;
    // s = k^-1 (e + d r) mod n
    BigNum er;
    if (BnModMul(key.d, r, c.n, t) != 0 || BnMod(e, c.n, er) != 0 ||
        BnModAdd(t, er, c.n, t) != 0 || BnModInverseOrFail(k, c.n, k) != 0 ||
        BnModMul(k, t, c.n, s) != 0)
      return -1;
    BnWipe(k);
    BnWipe(t);
    if (s.IsZero()) continue;
    signature->clear();
    BnEncodeInteger(r, *signature);
    BnEncodeInteger(s, *signature);
    Asn1WrapSequence(*signature, 0);
    return 0;
  }
  return Fail(kErrBadState, kLocSign);
}

int EcdsaVerify(const EcPublicKey& key, const std::uint8_t* digest, std::size_t length,
                const std::uint8_t* signature, std::size_t signatureLength) {
  if (!key.curve) return Fail(kErrNullPointer, kLocVerify);
  const EcParams& c = *key.curve;
  const std::uint8_t* p = signature;
  const std::uint8_t* end = signature + signatureLength;
  if (!signature || signatureLength < 2 || *p != kTagSequence) {
    // Not a signature value at all: a failure with its error word, unlike a
    // well-formed signature that does not match (1, no error word).
    CryptoSetError(kErrNotAsn1, kModEcdsa, kLocVerify, 0);
    return -1;
  }
  BigNum r, s, e, w, u1, u2;
  std::int32_t size = 0;
  if (!Asn1Enter(p, end, kTagSequence) || BnDecodeInteger(p, end, r, &size) != 0 ||
      BnDecodeInteger(p + size, end, s, &size) != 0)
    return 1;
  if (r.negative || s.negative || r.IsZero() || s.IsZero() || BnCompare(r, c.n) >= 0 ||
      BnCompare(s, c.n) >= 0)
    return 1;
  DigestNumber(c, digest, length, e);
  if (BnMod(e, c.n, e) != 0 || BnModInverseOrFail(s, c.n, w) != 0 || BnModMul(e, w, c.n, u1) != 0 ||
      BnModMul(r, w, c.n, u2) != 0)
    return -1;
  EcPoint a, b, sum;
  if (EcScalarMul(c, u1, c.g, a) != 0 || EcScalarMul(c, u2, key.q, b) != 0 ||
      EcPointAdd(c, a, b, sum) != 0)
    return -1;
  if (sum.infinity) return 1;
  BigNum v;
  if (BnMod(sum.x, c.n, v) != 0) return -1;
  return BnCompare(v, r) == 0 ? 0 : 1;
}

}  // namespace DOCDRV
