#pragma once
// Random numbers and random primes of the big-number library, drawn from
// the toolkit's random source (RandBytes).

#include "crypto/bignum/bignum.h"

namespace DOCDRV {

// n becomes `bytes` random bytes read big-endian; -1 when the random source
// fails or the bytes do not fit.
int BnRandom(BigNum& n, int bytes);
// 1 when n passes trial division and `rounds` Miller-Rabin rounds with
// random bases (a composite passes one round with probability below 1/4),
// 0 when it is composite, -1 on failure.
int BnIsProbablePrime(const BigNum& n, int rounds);
// A random prime of exactly `length` bytes whose two top bits are set (so
// that the product of two has 2 * length bytes). length 1..680, else "bad
// parameter" at "LNM:LNMPRIME(1)"; a length beyond the numbers' capacity
// fails too. verbose prints one "." per rejected candidate and a line end.
int BnGeneratePrime(int length, BigNum& prime, int verbose);

}  // namespace DOCDRV
