#include "crypto/bignum/bignum_sqrt.h"

#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocSqrt = 0xC0;

int NoRoot() {
  CryptoSetError(kErrNoSquareRoot, kModBigNum, kLocSqrt, 0);
  return 1;
}

BigNum Word(std::uint32_t v) {
  BigNum n;
  BnSetWord(n, v);
  return n;
}

}  // namespace

int BnLegendre(const BigNum& a, const BigNum& p) {
  // Euler's criterion: a^((p - 1) / 2) is 1, p - 1 or 0 modulo p.
  BigNum r, e, pm1 = p;
  if (BnMod(a, p, r) != 0) return 0;
  if (r.negative && BnAdd(r, p, r) != 0) return 0;
  if (r.IsZero()) return 0;
  BnSubWord(pm1, 1);
  BnShiftRight(pm1, 1, e);
  if (BnModExp(r, e, p, r) != 0) return 0;
  return BnCompare(r, Word(1)) == 0 ? 1 : -1;
}

int BnModSqrt(const BigNum& g0, const BigNum& p, BigNum& root) {
  std::uint32_t low = 0;
  if (BnModWord(p, 8, &low) != 0) return -1;
  if (!(low & 1)) return NoRoot();
  // g is a residue below p: a number outside 0..p-1 is never the square
  // of a root taken modulo p, so it has none.
  if (g0.negative || BnCompare(g0, p) >= 0) return NoRoot();
  BigNum g = g0, z, e, t;
  if (g.IsZero()) {
    BnClear(root);
    return 0;
  }
  if ((low & 3) == 3) {
    // z = g^((p + 1) / 4)
    if (BnShiftRight(p, 2, e) != 0 || BnAddWord(e, 1) != 0 || BnModExp(g, e, p, z) != 0) return -1;
  } else if (low == 5) {
    // gamma = (2g)^((p - 5) / 8), i = 2g gamma^2, z = g gamma (i - 1)
    BigNum g2, gamma, i;
    if (BnModAdd(g, g, p, g2) != 0 || BnShiftRight(p, 3, e) != 0 ||
        BnModExp(g2, e, p, gamma) != 0 || BnModSquare(gamma, p, t) != 0 ||
        BnModMul(g2, t, p, i) != 0 || BnModSub(i, Word(1), p, i) != 0 ||
        BnModMul(g, gamma, p, t) != 0 || BnModMul(t, i, p, z) != 0)
      return -1;
  } else {
    // Tonelli-Shanks: p - 1 = q 2^s, with a non-residue c found by trial.
    // It finds the same roots as the Lucas method of IEEE 1363 (A.2.5)
    // without random draws, so the root never depends on the random source
    // and a non-residue is recognised at once instead of by retries.
    if (BnLegendre(g, p) != 1) return NoRoot();
    BigNum q = p, c, m, b, r;
    BnSubWord(q, 1);
    int s = 0;
    while (!BnTestBit(q, 1)) {
      BnShiftRight(q, 1, q);
      ++s;
    }
    // Half of all numbers are non-residues modulo a prime, so a few tries
    // find one; the bound keeps a modulus that is not prime from costing
    // more.
    std::uint32_t candidate = 2;
    for (; BnLegendre(Word(candidate), p) != -1; ++candidate)
      if (candidate > 200) return NoRoot();
    if (BnModExp(Word(candidate), q, p, c) != 0 || BnModExp(g, q, p, t) != 0) return -1;
    BigNum q1 = q;
    BnAddWord(q1, 1);
    BnShiftRight(q1, 1, q1);
    if (BnModExp(g, q1, p, r) != 0) return -1;
    int mBits = s;
    while (BnCompare(t, Word(1)) != 0) {
      int i = 0;
      BigNum t2 = t;
      while (BnCompare(t2, Word(1)) != 0) {
        if (BnModSquare(t2, p, t2) != 0) return -1;
        if (++i >= mBits) return NoRoot();
      }
      b = c;
      for (int k = 0; k < mBits - i - 1; ++k)
        if (BnModSquare(b, p, b) != 0) return -1;
      mBits = i;
      if (BnModSquare(b, p, c) != 0 || BnModMul(t, c, p, t) != 0 || BnModMul(r, b, p, r) != 0)
        return -1;
    }
    z = r;
  }
  // The candidate must square to g; otherwise g is not a square.
  if (BnModSquare(z, p, t) != 0) return -1;
  if (BnCompare(t, g) != 0) return NoRoot();
  root = z;
  return 0;
}

int BnLucasSequence(const BigNum& p, const BigNum& P, const BigNum& Q, const BigNum& k,
                    BigNum& v, BigNum& qk) {
  if (p.IsZero() || p.negative || k.negative) {
    CryptoSetError(kErrBadParameter, kModBigNum, kLocSqrt + 1, 0);
    return -1;
  }
  // Each step doubles the index reached so far, or doubles it and adds one.
  BigNum va = Word(2), vb, qa = Word(1), qb = Word(1), t, u;
  if (BnMod(P, p, vb) != 0 || BnMod(va, p, va) != 0) return -1;
  for (int bit = BnBitLength(k); bit >= 1; --bit) {
    if (BnModMul(qa, qb, p, qa) != 0) return -1;
    if (BnTestBit(k, bit)) {
      // Qb = Qa Q, Va = Va Vb - P Qa, Vb = Vb^2 - 2 Qb
      if (BnModMul(qa, Q, p, qb) != 0 || BnModMul(va, vb, p, t) != 0 ||
          BnModMul(P, qa, p, u) != 0 || BnModSub(t, u, p, va) != 0 ||
          BnModSquare(vb, p, t) != 0 || BnModAdd(qb, qb, p, u) != 0 || BnModSub(t, u, p, vb) != 0)
        return -1;
    } else {
      // Qb = Qa, Vb = Va Vb - P Qa, Va = Va^2 - 2 Qa
      qb = qa;
      if (BnModMul(va, vb, p, t) != 0 || BnModMul(P, qa, p, u) != 0 ||
          BnModSub(t, u, p, vb) != 0 || BnModSquare(va, p, t) != 0 ||
          BnModAdd(qa, qa, p, u) != 0 || BnModSub(t, u, p, va) != 0)
        return -1;
    }
  }
  v = va;
  qk = qa;
  return 0;
}

int BnIntSqrt(const BigNum& n, BigNum& root) {
  if (n.negative && !n.IsZero()) {
    CryptoSetError(kErrBadParameter, kModBigNum, kLocSqrt + 2, 0);
    return -1;
  }
  if (n.IsZero()) {
    BnClear(root);
    return 0;
  }
  // Start from 2^ceil(bits / 2), which is not below the root.
  const int half = (BnBitLength(n) + 1) / 2;
  BigNum x, next, q, r;
  x.words[static_cast<std::size_t>(half / 32)] = 1u << (half % 32);
  BnRecount(x);
  for (;;) {
    if (BnDivide(n, x, q, r) != 0 || BnAdd(x, q, next) != 0 || BnShiftRight(next, 1, next) != 0)
      return -1;
    if (BnCompare(next, x) >= 0) break;
    x = next;
  }
  root = x;
  return 0;
}

}  // namespace DOCDRV
