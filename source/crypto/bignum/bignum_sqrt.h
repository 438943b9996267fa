#pragma once
// Square roots modulo a prime and the Legendre symbol, for decompressing
// elliptic-curve points.

#include "crypto/bignum/bignum.h"

namespace DOCDRV {

// A root z of g modulo the odd prime p (z^2 = g mod p): 0 with the root; 1
// with "squre root doesn't exist" (module 1, location 0xC0) when g is not a
// square modulo p, and likewise for a g not in 0..p-1; -1 on failure.
// p = 3 mod 4 and p = 5 mod 8 take the closed forms, p = 1 mod 8 the
// Tonelli-Shanks method.
int BnModSqrt(const BigNum& g, const BigNum& p, BigNum& root);
// 1, -1 or 0 (a multiple of p) for the odd prime p.
int BnLegendre(const BigNum& a, const BigNum& p);
// The Lucas sequence modulo p by the binary ladder of IEEE 1363 (A.2.4):
// v = V_k(P, Q) mod p and qk = Q^floor(k/2) mod p, for P and Q below p.
// 0 or -1.
int BnLucasSequence(const BigNum& p, const BigNum& P, const BigNum& Q, const BigNum& k,
                    BigNum& v, BigNum& qk);
// The largest x with x^2 <= n (Newton's iteration), for n >= 0; 0 or -1.
int BnIntSqrt(const BigNum& n, BigNum& root);

}  // namespace DOCDRV
