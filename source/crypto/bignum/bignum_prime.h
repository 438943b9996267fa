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
// Candidates are tested by Miller-Rabin, not by Fermat tests alone:
// Carmichael numbers pass a Fermat test for every base prime to them, and
// an RSA key made with one is not secure.
// A random prime of exactly `length` bytes whose two top bits are set (so
// that the product of two has 2 * length bytes). length 1..680, else "bad
// parameter" at "LNM:LNMPRIME(1)"; a length beyond the numbers' capacity
// fails too. verbose prints one "." per rejected candidate and a line end.
int BnGeneratePrime(int length, BigNum& prime, int verbose);

// A prime candidate of `bytes` random bytes (1..516, else "bad parameter"):
// the two top bits and the low bit set, then moved up by the smallest even
// offset that leaves it without a factor among the first 2000 odd primes
// (3 to 17393). A one-byte start always ends at 17401.
int BnPrimeCandidate(int bytes, BigNum& candidate);
// Fermat test of n with `trials` bases, the first (n's low 7 bits) + 1 and
// each further one more: 1 when a base shows n composite, 0 when all pass,
// -1 on failure. verbose writes "o" before every fifth trial.
int BnFermatTest(const BigNum& n, int trials, int verbose);
// N' = (R * x - 1) / n for the inverse x of a modulo n (zero when there is
// none); the remainder is dropped.
int BnMontgomeryConstant(const BigNum& a, const BigNum& n, const BigNum& r, BigNum& nPrime);

}  // namespace DOCDRV
