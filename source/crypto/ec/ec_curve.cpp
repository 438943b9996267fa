/*
 * Supplies the prime-field curve arithmetic that the ECDSA key and signature code runs on, and
 * converts points and curve parameters to and from their encoded forms. A curve record comes
 * either from the built-in table or from decoded parameters, and is then passed read-only to the
 * point functions. Points are affine at the interface; scalar multiplication alone switches to
 * Jacobian coordinates and converts back at the end. The octet functions take the coordinate width
 * from pBits, so p and pBits must be set before they are called, and decoding a point also needs a
 * and b. Failures are mostly reported as -1 or null, with many of the refusals recorded here in an
 * error word.
 */
#include "crypto/ec/ec_curve.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "crypto/asn1/oid_table.h"
#include "crypto/bignum/bignum_der.h"
#include "crypto/bignum/bignum_text.h"
#include "crypto/bignum/bignum_sqrt.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

// EcUnknownCurveError shifts a location into the top byte of a 32-bit error word, so these values
// must fit in eight bits. It matches on kLocCurve and kLocEcParams, so using either one for a
// different failure with the same reason and module would make that failure look like an unknown
// curve.
constexpr std::uint32_t kLocCurve = 0x80;   // ECC:ECCSTD(0)
constexpr std::uint32_t kLocAsn1 = 0xB0;    // ECC:ECCASN1(n)
constexpr std::uint32_t kLocEcParams = 0xE1; // ASN1:ASN1ECC(1)
constexpr std::uint32_t kLocPoint = 0x70;   // ECC:ECCCONV(0)
constexpr std::uint32_t kLocPointOut = 0x71;
constexpr std::uint32_t kLocRecoverY = 0x72;

// The numbers are big-endian hex with an even count of digits, because FromHex reads them in
// pairs. A short coordinate therefore keeps its leading zero, as in 07192B95.
struct NamedCurve {
  std::int32_t id;
  const char *p, *a, *b, *gx, *gy, *n;
};

// EcNamedCurve derives both bit lengths from p and n, so a new entry needs no sizes. It does set
// the cofactor to 1 for each entry, so a curve with another cofactor cannot simply be added here.
const NamedCurve kCurves[] = {
    {kOidPrime192v1, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFFFFFFFFFF",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFFFFFFFFFC",
     "64210519E59C80E70FA7E9AB72243049FEB8DEECC146B9B1",
     "188DA80EB03090F67CBF20EB43A18800F4FF0AFD82FF1012",
     "07192B95FFC8DA78631011ED6B24CDD573F977A11E794811",
     "FFFFFFFFFFFFFFFFFFFFFFFF99DEF836146BC9B1B4D22831"},
    {kOidPrime239v1, "7FFFFFFFFFFFFFFFFFFFFFFF7FFFFFFFFFFF8000000000007FFFFFFFFFFF",
     "7FFFFFFFFFFFFFFFFFFFFFFF7FFFFFFFFFFF8000000000007FFFFFFFFFFC",
     "6B016C3BDCF18941D0D654921475CA71A9DB2FB27D1D37796185C2942C0A",
     "0FFA963CDCA8816CCC33B8642BEDF905C3D358573D3F27FBBD3B3CB9AAAF",
     "7DEBE8E4E90A5DAE6E4054CA530BA04654B36818CE226B39FCCB7B02F1AE",
     "7FFFFFFFFFFFFFFFFFFFFFFF7FFFFF9E5E9A9F5D9071FBD1522688909D0B"},
    {kOidPrime256v1, "FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF",
     "FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFC",
     "5AC635D8AA3A93E7B3EBBD55769886BC651D06B0CC53B0F63BCE3C3E27D2604B",
     "6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296",
     "4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5",
     "FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551"},
    // P-384 beyond the three X9.62 prime curves: openssl and the common
    // tools make PKCS #12 containers with P-384 keys, and those must load
    // and sign.
    {kOidSecp384r1,
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFF0000000000000000FFFFFFFF",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFFFF0000000000000000FFFFFFFC",
     "B3312FA7E23EE7E4988E056BE3F82D19181D9C6EFE8141120314088F5013875AC656398D8A2ED19D2A85C8EDD3EC2AEF",
     "AA87CA22BE8B05378EB1C71EF320AD746E1D3B628BA79B9859F741E082542A385502F25DBF55296C3A545E3872760AB7",
     "3617DE4A96262C6F5D9E98BF9292DC29F8F41DBD289A147CE9DA3113B5F0B8C00A60B1CE1D7E819D7A431D7C90EA0E5F",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFC7634D81F4372DDF581A0DB248B0A77AECEC196ACCC52973"},
};

void FromHex(BigNum& n, const char* hex) {
  Bytes bytes;
  // The loop stops at the first incomplete pair, so an odd last digit would be dropped. The pair
  // "7F" becomes the byte 127.
  for (const char* c = hex; c[0] && c[1]; c += 2) {
    const char pair[3] = {c[0], c[1], 0};
    bytes.push_back(static_cast<std::uint8_t>(std::strtoul(pair, nullptr, 16)));
  }
  BnFromBytes(n, bytes.size(), bytes.data());
}

// The constant -1 lets int functions return this call directly; functions that return a pointer
// call it for the error word and then return null themselves.
int Fail(std::uint32_t reason, std::uint32_t module, std::uint32_t location) {
  CryptoSetError(reason, module, location, 0);
  return -1;
}

// Rounds up: prime239v1 gives (239 + 7) / 8 = 30 octets. The key size reported by KeySize
// truncates to 29 for the same curve, so it must not stand in for this width.
std::size_t FieldBytes(const EcParams& curve) { return static_cast<std::size_t>((curve.pBits + 7) / 8); }

// y^2 = x^3 + a x + b, into rhs.
int CurveRight(const EcParams& c, const BigNum& x, BigNum& rhs) {
  // Evaluated as (x^2 + a)x + b, which saves a multiplication over computing x^3 and ax apart.
  // With p = 23, a = b = 1 and x = 3: 9 + 1 = 10, 10 * 3 = 30 = 7, 7 + 1 = 8.
  BigNum t;
  if (BnModSquare(x, c.p, t) != 0 || BnModAdd(t, c.a, c.p, t) != 0 || BnModMul(t, x, c.p, t) != 0 ||
      BnModAdd(t, c.b, c.p, rhs) != 0)
    return -1;
  return 0;
}

// Accepts just the range 0 to m - 1. The point code compares coordinates directly, so a value such
// as x + p, equal to x modulo p, must not get in as a second form of the same coordinate.
bool Below(const BigNum& v, const BigNum& m) { return !v.negative && BnCompare(v, m) < 0; }

}  // namespace

// Builds a fresh record on each call, so two keys on the same named curve usually hold different
// pointers. Compare curves by their numbers rather than by address.
EcParamsPtr EcNamedCurve(std::int32_t id) {
  for (const NamedCurve& c : kCurves) {
    if (c.id != id) continue;
    auto curve = std::make_shared<EcParams>();
    curve->curveId = id;
    curve->fieldType = kOidPrimeField;
    FromHex(curve->p, c.p);
    FromHex(curve->a, c.a);
    FromHex(curve->b, c.b);
    FromHex(curve->g.x, c.gx);
    FromHex(curve->g.y, c.gy);
    // A new EcPoint starts out infinite, so the flag has to be cleared once the coordinates are
    // filled in.
    curve->g.infinity = false;
    FromHex(curve->n, c.n);
    BnSetWord(curve->h, 1);
    curve->pBits = BnBitLength(curve->p);
    curve->nBits = BnBitLength(curve->n);
    return curve;
  }
  Fail(kErrBadParameter, kModEcc, kLocCurve);
  return nullptr;
}

// The word is laid out as reason, module shifted by 16 and location shifted by 24, and the whole
// word must match. A bad parameter raised elsewhere, for example for an unknown point form,
// therefore does not count as an unknown curve.
bool EcUnknownCurveError(std::uint32_t error) {
  return error == (kErrBadParameter | kModEcc << 16 | kLocCurve << 24) ||
         error == (kErrUnsupportedParameter | kModAsn1 << 16 | kLocEcParams << 24);
}

// The point at infinity counts as on the curve, so callers that need a usable point must test for
// it separately. A failing arithmetic step yields false, the same answer as for a point off the
// curve.
bool EcPointOnCurve(const EcParams& c, const EcPoint& pt) {
  if (pt.infinity) return true;
  if (!Below(pt.x, c.p) || !Below(pt.y, c.p)) return false;
  BigNum lhs, rhs;
  if (BnModSquare(pt.y, c.p, lhs) != 0 || CurveRight(c, pt.x, rhs) != 0) return false;
  return BnCompare(lhs, rhs) == 0;
}

// With p = 23, a = 1 and the point (3, 10): lambda = 28 / 20 = 5 * 15 = 6, x = 36 - 6 = 7, y = 6 *
// (3 - 7) - 10 = 12, all modulo 23. The result is stored after the last step, so it may be the
// same object as the input.
int EcPointDouble(const EcParams& c, const EcPoint& a, EcPoint& result) {
  // A point with y = 0 has a vertical tangent and doubles to infinity. It must be caught here
  // because 2y = 0 has no inverse.
  if (a.infinity || a.y.IsZero()) {
    result = EcPoint();
    return 0;
  }
  // lambda = (3x^2 + a) / 2y
  BigNum t, u, lambda, x3, y3;
  if (BnModSquare(a.x, c.p, t) != 0 || BnModAdd(t, t, c.p, u) != 0 || BnModAdd(u, t, c.p, t) != 0 ||
      BnModAdd(t, c.a, c.p, t) != 0 || BnModAdd(a.y, a.y, c.p, u) != 0 ||
      BnModInverseOrFail(u, c.p, u) != 0 || BnModMul(t, u, c.p, lambda) != 0 ||
      BnModSquare(lambda, c.p, x3) != 0 || BnModSub(x3, a.x, c.p, x3) != 0 ||
      BnModSub(x3, a.x, c.p, x3) != 0 || BnModSub(a.x, x3, c.p, t) != 0 ||
      BnModMul(lambda, t, c.p, y3) != 0 || BnModSub(y3, a.y, c.p, y3) != 0)
    return -1;
  result.x = x3;
  result.y = y3;
  result.infinity = false;
  return 0;
}

// The chord rule: with p = 23 and a = 1, (3, 10) + (9, 7) has lambda = -3 / 6 = 11, x = 121 - 3 -
// 9 = 17 and y = 11 * (3 - 17) - 10 = 20. Both points must be on the curve with reduced
// coordinates, since the special cases are found by plain comparison.
int EcPointAdd(const EcParams& c, const EcPoint& a, const EcPoint& b, EcPoint& result) {
  if (a.infinity) {
    result = b;
    return 0;
  }
  if (b.infinity) {
    result = a;
    return 0;
  }
  // On the curve, equal x leaves just y and -y. Either case would make the divisor b.x - a.x zero,
  // so doubling and cancellation are split off before the inversion.
  if (BnCompare(a.x, b.x) == 0) {
    if (BnCompare(a.y, b.y) == 0) return EcPointDouble(c, a, result);
    result = EcPoint();  // a = -b
    return 0;
  }
  BigNum t, u, lambda, x3, y3;
  if (BnModSub(b.y, a.y, c.p, t) != 0 || BnModSub(b.x, a.x, c.p, u) != 0 ||
      BnModInverseOrFail(u, c.p, u) != 0 || BnModMul(t, u, c.p, lambda) != 0 ||
      BnModSquare(lambda, c.p, x3) != 0 || BnModSub(x3, a.x, c.p, x3) != 0 ||
      BnModSub(x3, b.x, c.p, x3) != 0 || BnModSub(a.x, x3, c.p, t) != 0 ||
      BnModMul(lambda, t, c.p, y3) != 0 || BnModSub(y3, a.y, c.p, y3) != 0)
    return -1;
  result.x = x3;
  result.y = y3;
  result.infinity = false;
  return 0;
}

namespace {

// A point in Jacobian coordinates (x = X/Z^2, y = Y/Z^3): the ladder below
// needs no inversion per step, only one at the end.
struct JacobianPoint {
  // Once infinity is set the coordinates mean nothing and may be stale; JacobianAddAffine reloads
  // all three when it leaves that state.
  BigNum x, y, z;
  bool infinity = true;
};

// 2P: S = 4XY^2, M = 3X^2 + aZ^4, X' = M^2 - 2S, Y' = M(S - X') - 8Y^4, Z' = 2YZ.
int JacobianDouble(const EcParams& c, JacobianPoint& pt) {
  if (pt.infinity) return 0;
  // Z' = 2YZ would be 0 here, and a zero Z cannot be converted back to affine form.
  if (pt.y.IsZero()) {
    pt.infinity = true;
    return 0;
  }
  const BigNum& p = c.p;
  BigNum yy, s, m, t, z2, x3, y3;
  // The small multiples are made by repeated addition: S by doubling XY^2 twice, 8Y^4 by doubling
  // Y^4 three times. The old Y and Z are needed up to the last product, so Z is overwritten in the
  // final step and X and Y after it.
  if (BnModSquare(pt.y, p, yy) != 0 || BnModMul(pt.x, yy, p, s) != 0 || BnModAdd(s, s, p, s) != 0 ||
      BnModAdd(s, s, p, s) != 0 || BnModSquare(pt.x, p, m) != 0 || BnModAdd(m, m, p, t) != 0 ||
      BnModAdd(m, t, p, m) != 0 || BnModSquare(pt.z, p, z2) != 0 || BnModSquare(z2, p, z2) != 0 ||
      BnModMul(z2, c.a, p, t) != 0 || BnModAdd(m, t, p, m) != 0 || BnModSquare(m, p, x3) != 0 ||
      BnModSub(x3, s, p, x3) != 0 || BnModSub(x3, s, p, x3) != 0 || BnModSub(s, x3, p, t) != 0 ||
      BnModMul(m, t, p, y3) != 0 || BnModSquare(yy, p, t) != 0 || BnModAdd(t, t, p, t) != 0 ||
      BnModAdd(t, t, p, t) != 0 || BnModAdd(t, t, p, t) != 0 || BnModSub(y3, t, p, y3) != 0 ||
      BnModMul(pt.y, pt.z, p, t) != 0 || BnModAdd(t, t, p, pt.z) != 0)
    return -1;
  pt.x = x3;
  pt.y = y3;
  return 0;
}

// P + Q for an affine Q: U2 = xZ^2, S2 = yZ^3, H = U2 - X, R = S2 - Y,
// X' = R^2 - H^3 - 2XH^2, Y' = R(XH^2 - X') - YH^3, Z' = HZ.
int JacobianAddAffine(const EcParams& c, JacobianPoint& pt, const EcPoint& q) {
  if (q.infinity) return 0;
  // Infinity plus Q is Q itself, taken over with Z = 1 so that the Jacobian and affine coordinates
  // agree.
  if (pt.infinity) {
    pt.x = q.x;
    pt.y = q.y;
    BnSetWord(pt.z, 1);
    pt.infinity = false;
    return 0;
  }
  const BigNum& p = c.p;
  BigNum z2, u2, s2, h, r, hh, hhh, v, x3, y3, t;
  if (BnModSquare(pt.z, p, z2) != 0 || BnModMul(q.x, z2, p, u2) != 0 || BnModMul(z2, pt.z, p, t) != 0 ||
      BnModMul(q.y, t, p, s2) != 0 || BnModSub(u2, pt.x, p, h) != 0 || BnModSub(s2, pt.y, p, r) != 0)
    return -1;
  // H = 0 means both points have the same affine x. The general formula would give Z' = HZ = 0
  // even for P = Q, so equal points have to go through the doubling instead.
  if (h.IsZero()) {
    if (!r.IsZero()) {
      pt.infinity = true;  // Q = -P
      return 0;
    }
    return JacobianDouble(c, pt);
  }
  // v holds XH^2, which is subtracted twice for X' and used again for Y'. The new values stay in
  // x3 and y3 because YH^3 still needs the old Y, and Z is replaced last.
  if (BnModSquare(h, p, hh) != 0 || BnModMul(hh, h, p, hhh) != 0 || BnModMul(pt.x, hh, p, v) != 0 ||
      BnModSquare(r, p, x3) != 0 || BnModSub(x3, hhh, p, x3) != 0 || BnModSub(x3, v, p, x3) != 0 ||
      BnModSub(x3, v, p, x3) != 0 || BnModSub(v, x3, p, t) != 0 || BnModMul(r, t, p, y3) != 0 ||
      BnModMul(pt.y, hhh, p, t) != 0 || BnModSub(y3, t, p, y3) != 0 || BnModMul(h, pt.z, p, pt.z) != 0)
    return -1;
  pt.x = x3;
  pt.y = y3;
  return 0;
}

}  // namespace

// Double-and-add from the top bit down. For k = 5, binary 101, the accumulator becomes P, then 2P,
// then 4P + P = 5P. Since k is not reduced first, it may exceed the order, and k = 0 skips the
// loop and gives infinity.
int EcScalarMul(const EcParams& c, const BigNum& k, const EcPoint& point, EcPoint& result) {
  if (k.negative) return Fail(kErrBadParameter, kModEcc, 0x50);
  JacobianPoint r;
  // BnTestBit counts from 1 for the lowest bit, so the loop runs from the bit length down to 1.
  // The first doubling acts on infinity and changes nothing.
  for (int bit = BnBitLength(k); bit >= 1; --bit) {
    if (JacobianDouble(c, r) != 0) return -1;
    if (BnTestBit(k, bit) && JacobianAddAffine(c, r, point) != 0) return -1;
  }
  // Infinity must leave before the conversion, which divides by Z.
  if (r.infinity) {
    result = EcPoint();
    return 0;
  }
  // Back to affine form: x = X / Z^2, y = Y / Z^3.
  BigNum zinv, zinv2, t;
  EcPoint affine;
  if (BnModInverseOrFail(r.z, c.p, zinv) != 0 || BnModSquare(zinv, c.p, zinv2) != 0 ||
      BnModMul(r.x, zinv2, c.p, affine.x) != 0 || BnModMul(zinv2, zinv, c.p, t) != 0 ||
      BnModMul(r.y, t, c.p, affine.y) != 0)
    return -1;
  affine.infinity = false;
  // The input point is read on every set bit, so the result is written only here and the two may
  // be the same object.
  result = affine;
  return 0;
}

int EcRecoverY(const EcParams& c, const BigNum& x, BigNum& y, int parity) {
  BigNum rhs, root;
  if (CurveRight(c, x, rhs) != 0) {
    CryptoSetErrorLocation(kModEcc, kLocRecoverY);
    return -1;
  }
  // A result of 1 means that the right side has no square root, so no point has this x. It is
  // passed on as 1, apart from the -1 of a failing step, and y is left untouched.
  const int found = BnModSqrt(rhs, c.p, root);
  if (found == 1) return 1;
  if (found != 0) {
    CryptoSetErrorLocation(kModEcc, kLocRecoverY);
    return -1;
  }
  // The other root is p - root, and as p is odd it has the opposite parity: for p = 23 and root 7,
  // asking for even gives 16. A zero root is left alone, because p - 0 = p would be out of range.
  if ((BnTestBit(root, 1) ? 1 : 0) != (parity & 1) && !root.IsZero()) BnSub(c.p, root, root);
  y = root;
  return 0;
}

// The bits add up: a greater X with a smaller Y gives 0x01 | 0x08 = 0x09. The mask is never
// negative, so it tells whether points differ but is no sort order.
int EcPointCompare(const EcPoint& a, const EcPoint& b) {
  int mask = 0;
  const int x = BnCompare(a.x, b.x), y = BnCompare(a.y, b.y);
  if (x > 0) mask |= 0x01;
  if (x < 0) mask |= 0x02;
  if (y > 0) mask |= 0x04;
  if (y < 0) mask |= 0x08;
  if (a.infinity != b.infinity) mask |= 0x80;
  return mask;
}

int EcPointToOctets(const EcParams& c, const EcPoint& pt, Bytes& out, int form) {
  // The form is checked before anything is appended, and before infinity is considered, so a bad
  // form fails for every point and leaves the output as it was.
  if (form < 0 || form > 7 || form == 1 || form == 5) return Fail(kErrBadParameter, kModEcc, kLocPointOut);
  if (pt.infinity || form == 0) {
    out.push_back(0x00);
    return 0;
  }
  // Coordinates take the field's length, as SEC 1 defines the forms; the
  // hybrid form byte follows the parity of Y, since readers check it.
  const std::size_t n = FieldBytes(c);
  const std::uint8_t odd = BnTestBit(pt.y, 1) ? 1 : 0;
  const std::size_t at = out.size();
  // The caller's 2 or 3 selects the compressed layout only; the byte written follows Y, so form 2
  // with an odd Y gives 03. On P-256 this takes 33 octets, against 65 with both coordinates.
  if (form == 2 || form == 3) {
    out.resize(at + 1 + n);
    out[at] = static_cast<std::uint8_t>(0x02 | odd);
    BnToBytes(pt.x, n, out.data() + at + 1);
    return 0;
  }
  out.resize(at + 1 + 2 * n);
  out[at] = form == 4 ? 0x04 : static_cast<std::uint8_t>(0x06 | odd);
  BnToBytes(pt.x, n, out.data() + at + 1);
  BnToBytes(pt.y, n, out.data() + at + 1 + n);
  return 0;
}

int EcPointFromOctets(const EcParams& c, const std::uint8_t* octets, std::size_t length,
                      EcPoint& pt) {
  const std::size_t n = FieldBytes(c);
  pt = EcPoint();
  // Empty input gets a form byte that matches no branch, so it ends as an unknown form without
  // reading the buffer.
  const std::uint8_t form = length ? octets[0] : 0xFF;
  if (form == 0x00 && length == 1) return 0;  // the point at infinity
  if ((form == 0x04 || form == 0x06 || form == 0x07) && length == 1 + 2 * n) {
    // The hybrid forms carry Y itself; its parity bit adds nothing.
    BnFromBytes(pt.x, n, octets + 1);
    BnFromBytes(pt.y, n, octets + 1 + n);
  } else if ((form == 0x02 || form == 0x03) && length == 1 + n) {
    BnFromBytes(pt.x, n, octets + 1);
    // The range check comes first because recovering Y works modulo p and would accept x + p as
    // well. Both "no such point" and a failing step end as a bad format here.
    if (!Below(pt.x, c.p) || EcRecoverY(c, pt.x, pt.y, form & 1) != 0) {
      pt = EcPoint();
      return Fail(kErrBadFormat, kModEcc, kLocPoint);
    }
  } else if (form == 0x00 || form == 0x02 || form == 0x03 || form == 0x04 || form == 0x06 ||
             form == 0x07) {
    return Fail(kErrBadFormat, kModEcc, kLocPoint);  // a known form of the wrong length
  } else {
    return Fail(kErrBadParameter, kModEcc, kLocPoint);
  }
  // The flag must be cleared before the curve check, since EcPointOnCurve accepts an infinite
  // point without looking at its coordinates.
  pt.infinity = false;
  if (!EcPointOnCurve(c, pt)) {
    pt = EcPoint();
    return Fail(kErrBadFormat, kModEcc, kLocPoint);
  }
  return 0;
}

int EcEncodeParams(const EcParams& c, Bytes& out) {
  if (c.curveId != kEcExplicitPrime) return CryptoOidWrite(c.curveId, out);
  // Each saved offset marks where an element's content begins; the wrap call later encloses
  // everything from there to the end. Inner sequences are therefore closed before the outer one,
  // and start also serves to undo a partial encoding.
  const std::size_t start = out.size();
  Asn1SetInt(out, 1);
  const std::size_t field = out.size();
  CryptoOidWrite(kOidPrimeField, out);
  BnEncodeInteger(c.p, out);
  Asn1WrapSequence(out, field);
  const std::size_t curve = out.size();
  // Each coefficient in its own byte length, so a coefficient 0 (as in
  // secp256k1) is an empty OCTET STRING, which reads back as 0.
  for (const BigNum* v : {&c.a, &c.b}) {
    Bytes b(static_cast<std::size_t>(BnByteLength(*v)));
    BnToBytes(*v, b.size(), b.data());
    Asn1SetOctetString(out, b.data(), b.size());
  }
  Asn1WrapSequence(out, curve);
  Bytes g;
  if (EcPointToOctets(c, c.g, g) != 0) {
    out.resize(start);
    return -1;
  }
  Asn1SetOctetString(out, g.data(), g.size());
  BnEncodeInteger(c.n, out);
  // A zero cofactor stands for one that was not given, so it is left out just as it was absent on
  // reading.
  if (!c.h.IsZero()) BnEncodeInteger(c.h, out);
  Asn1WrapSequence(out, start);
  return 0;
}

EcParamsPtr EcDecodeParams(const std::uint8_t* element, const std::uint8_t* end,
                           std::int32_t* size) {
  std::int32_t n = 0;
  if (size) *size = 0;
  if (!element || element >= end || (*element != kTagOid && *element != kTagSequence)) {
    Fail(kErrBadFormat, kModEcc, kLocAsn1);
    return nullptr;
  }
  if (*element == kTagOid) {
    const std::int32_t id = CryptoOidRead(element, end, &n);
    if (id < 0) return nullptr;
    EcParamsPtr curve = EcNamedCurve(id);
    if (curve && size) *size = n;
    return curve;
  }
  // The end of the whole element is found first, because p and e are narrowed to its content below
  // and the reported size is measured from here.
  const std::uint8_t* next = Asn1Skip(element, end);
  const std::uint8_t* p = element;
  const std::uint8_t* e = end;
  auto curve = std::make_shared<EcParams>();
  curve->curveId = kEcExplicitPrime;
  auto bad = [] {
    Fail(kErrBadFormat, kModAsn1, kLocEcParams);
    return nullptr;
  };
  if (!next || !Asn1Enter(p, e, kTagSequence)) return bad();
  // Only version 1 is accepted, and a read that consumed nothing is refused too.
  if (Asn1GetInt(p, e, &n) != 1 || !n) return bad();
  p += n;
  // FieldID { prime-field, p }
  const std::uint8_t* q = p;
  const std::uint8_t* qe = e;
  if (!Asn1Enter(q, qe, kTagSequence)) return bad();
  curve->fieldType = CryptoOidRead(q, qe, &n);
  if (curve->fieldType != kOidPrimeField) {
    // Binary fields are a known kind the toolkit does not offer; anything
    // else is no field type at all.
    if (curve->fieldType == kOidCharacteristicTwoField)
      Fail(kErrUnsupportedParameter, kModAsn1, kLocEcParams);
    else
      Fail(curve->fieldType < 0 ? kErrBadFormat : kErrBadParameter, kModAsn1, kLocEcParams);
    return nullptr;
  }
  if (BnDecodeInteger(q + n, qe, curve->p, &n) != 0) return bad();
  curve->pBits = BnBitLength(curve->p);
  // p stayed at the start of FieldID while q walked inside it, so one skip passes the whole
  // element whatever it holds after the prime.
  p = Asn1Skip(p, e);
  // Curve { a, b, seed OPTIONAL }
  q = p;
  qe = e;
  Bytes a, b, g;
  if (!p || !Asn1Enter(q, qe, kTagSequence) || Asn1GetOctetString(q, qe, &n, &a) != 0 ||
      Asn1GetOctetString(q + n, qe, &n, &b) != 0)
    return bad();
  BnFromBytes(curve->a, a.size(), a.data());
  BnFromBytes(curve->b, b.size(), b.data());
  // Skipping the Curve sequence as a whole also passes the optional seed, which is not kept.
  p = Asn1Skip(p, e);
  if (!p || Asn1GetOctetString(p, e, &n, &g) != 0) return bad();
  p += n;
  // A field of at most 528 bits (P-521 and below) and sound coefficients:
  // the numbers come from the file, and the cap bounds the big-number work
  // they cause. Fields and orders below 64 bits are refused because a key
  // on such a curve is broken in moments, so a signature under it would
  // prove nothing; the base point must lie on the curve for the same reason
  // (a point off the curve moves the arithmetic onto a weaker one).
  if (curve->pBits < 64 || curve->pBits > 528 || !BnTestBit(curve->p, 1) ||
      !Below(curve->a, curve->p) || !Below(curve->b, curve->p))
    return bad();
  if (BnDecodeInteger(p, e, curve->n, &n) != 0) return bad();
  p += n;
  curve->nBits = BnBitLength(curve->n);
  // The order of a point is at most p + 1 + 2 sqrt(p), so it can be one bit longer than p but no
  // more.
  if (curve->nBits < 64 || curve->nBits > curve->pBits + 1) return bad();
  if (p < e && *p == kTagInteger && BnDecodeInteger(p, e, curve->h, &n) != 0) return bad();
  // The base point is decoded last because this needs p, pBits, a and b, and a compressed one
  // costs a square root modulo p, which should run only after the size limits have passed.
  // Infinity decodes without error but generates nothing, so it is refused separately.
  if (EcPointFromOctets(*curve, g.data(), g.size(), curve->g) != 0 || curve->g.infinity) return bad();
  if (size) *size = static_cast<std::int32_t>(next - element);
  return curve;
}

std::string EcParamsText(const EcParams& c) {
  const auto hex = [](const BigNum& n) { return BnBytesText(n); };
  std::string text = "Elliptic Curve Parameters: \n";
  // A named curve is shown by name alone; its numbers are printed only for explicit parameters.
  if (c.curveId != kEcExplicitPrime) return text + "prime-field (Prime-p):\n  " + CryptoObjectName(c.curveId) + "\n";
  text += "FieldID :  prime-field (Prime-p):\n" + hex(c.p) + "Curve :\na :\n" + hex(c.a) + "b :\n" +
          hex(c.b) + "Base point G :\nG.x :\n" + hex(c.g.x) + "G.y :\n" + hex(c.g.y) +
          "order of base point (n):\n" + hex(c.n);
  if (!c.h.IsZero()) text += "cofactor ( h = #E(F)/n ) :\n" + hex(c.h);
  return text;
}

std::string EcPointText(const EcPoint& point) {
  if (point.infinity) return "point...infinity";
  // The point is kept affine: its projective z is 1.
  BigNum one;
  BnSetWord(one, 1);
  return "x :" + BnWordsText(point.x) + "y :" + BnWordsText(point.y) + "z :" + BnWordsText(one);
}

// fputs adds no line break, so the infinity text leaves the output in the middle of a line.
void EcPointPrint(const EcPoint& point) { std::fputs(EcPointText(point).c_str(), stdout); }

}  // namespace DOCDRV
