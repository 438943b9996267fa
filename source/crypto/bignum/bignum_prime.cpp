/*
 * Draws random big numbers and finds primes among them. BnGeneratePrime draws fresh bytes for each
 * attempt and lets BnIsProbablePrime decide, which runs cheap trial division before the costly
 * Miller-Rabin rounds. BnPrimeCandidate instead draws once and steps upward past small factors,
 * leaving the real primality test to its caller. Failures are passed up as -1, which callers must
 * keep apart from the verdicts 0 and 1.
 */
#include "crypto/bignum/bignum_prime.h"

#include <cstdio>
#include <vector>

#include "crypto/error/crypto_error.h"
#include "crypto/random/rand_bytes.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocBnRandom = 0xA0, kLocBnPrime = 0xB0;

// Odd primes below 2000 for trial division of candidates.
const std::vector<std::uint32_t>& SmallPrimes() {
  static const std::vector<std::uint32_t> primes = [] {
    std::vector<std::uint32_t> out;
    for (std::uint32_t c = 3; c < 2000; c += 2) {
      bool prime = true;
      for (std::uint32_t p : out) {
        // A composite c has a prime factor no larger than its square root, so no larger p needs
        // trying.
        if (p * p > c) break;
        if (c % p == 0) {
          prime = false;
          break;
        }
      }
      if (prime) out.push_back(c);
    }
    return out;
  }();
  return primes;
}

// Miller-Rabin rounds for a candidate of this many bits (FIPS 186-4 table
// C.2 for error below 2^-100), at least the caller's.
int RoundsFor(int bits, int asked) {
  // The caller can raise the count but not lower it: 1024 bits with 0 asked gives 5 rounds, with
  // 10 asked gives 10.
  const int table = bits >= 1024 ? 5 : bits >= 512 ? 8 : bits >= 256 ? 16 : 40;
  return asked > table ? asked : table;
}

// The first 2000 odd primes, 3 to 17393, the sieve of prime candidates.
const std::vector<std::uint32_t>& SievePrimes() {
  static const std::vector<std::uint32_t> primes = [] {
    constexpr std::uint32_t kLimit = 17394;
    std::vector<bool> composite(kLimit, false);
    std::vector<std::uint32_t> out;
    for (std::uint32_t c = 3; c < kLimit; c += 2) {
      if (composite[c]) continue;
      out.push_back(c);
      // Smaller multiples of c were already marked by smaller primes, and a step of 2c skips the
      // even ones. The largest square, 17393 squared, still fits 32 bits.
      for (std::uint32_t m = c * c; m < kLimit; m += 2 * c) composite[m] = true;
    }
    return out;
  }();
  return primes;
}

}  // namespace

int BnPrimeCandidate(int bytes, BigNum& candidate) {
  if (bytes < 1 || bytes > 4 * kBnWords) {
    CryptoSetError(kErrBadParameter, kModBigNum, kLocBnPrime, 0);
    return -1;
  }
  if (BnRandom(candidate, bytes) != 0) return -1;
  const int top = bytes - 1;
  // For 128 bytes, top is 127, so this sets the two high bits of word 31. The words are changed
  // directly, hence the recount below.
  candidate.words[static_cast<std::size_t>(top / 4)] |= 0xC0u << (8 * (top % 4));
  candidate.words[0] |= 1;
  BnRecount(candidate);
  const std::vector<std::uint32_t>& primes = SievePrimes();
  std::vector<std::uint32_t> residues(primes.size());
  for (std::size_t i = 0; i < primes.size(); ++i)
    if (BnModWord(candidate, primes[i], &residues[i]) != 0) return -1;
  // Step the residues along with an even offset until none is zero; the
  // offset stays far below 16 bits for any candidate.
  for (std::uint32_t offset = 0; offset <= 0xFFFF; offset += 2) {
    bool divisible = false;
    // Only the small residues move, so no big division is repeated. With residue 1 modulo 3,
    // offset 2 is rejected (3 % 3 = 0) and offset 4 passes (5 % 3 = 2). A candidate equal to a
    // sieve prime also has residue 0 and is stepped over.
    for (std::size_t i = 0; i < primes.size() && !divisible; ++i)
      divisible = (residues[i] + offset) % primes[i] == 0;
    if (!divisible) return offset ? BnAddWord(candidate, offset) : 0;
  }
  CryptoSetError(kErrBadState, kModBigNum, kLocBnPrime, 0);
  return -1;
}

int BnFermatTest(const BigNum& n, int trials, int verbose) {
  BigNum exponent = n;
  // Clearing the low bit gives n - 1 only for odd n, so n has to be odd.
  exponent.words[0] &= ~1u;
  BnRecount(exponent);
  std::uint32_t base = (n.used ? n.words[0] & 0x7F : 0) + 1;
  for (int trial = 0; trial < trials; ++trial, ++base) {
    if (verbose && trial % 5 == 0) {
      std::putchar('o');
      std::fflush(stdout);
    }
    BigNum b, r;
    BnSetWord(b, base);
    if (BnModExp(b, exponent, n, r) != 0) return -1;
    if (r.used != 1 || r.words[0] != 1) return 1;
  }
  return 0;
}

// When a equals r modulo n the division is exact and n * nPrime is -1 modulo r. For n = 13 and a =
// r = 16, x is 9 and nPrime is (144 - 1) / 13 = 11.
int BnMontgomeryConstant(const BigNum& a, const BigNum& n, const BigNum& r, BigNum& nPrime) {
  BigNum x, product, remainder;
  if (BnModInverse(a, n, x) != 0 || BnMul(r, x, product) != 0 || BnSubWord(product, 1) != 0) return -1;
  BnRecount(product);
  return BnDivide(product, n, nPrime, remainder);
}

int BnRandom(BigNum& n, int bytes) {
  if (bytes < 0 || bytes > 4 * kBnWords) {
    CryptoSetError(kErrBadParameter, kModBigNum, kLocBnRandom, 0);
    return -1;
  }
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes));
  if (RandBytes(buffer.data(), buffer.size()) != 0) {
    CryptoSetErrorLocation(kModBigNum, kLocBnRandom);
    return -1;
  }
  const int result = BnFromBytes(n, buffer.size(), buffer.data());
  // The volatile writes keep the compiler from dropping the wipe of a buffer about to be freed.
  // The result is held back so that a failed conversion is wiped too.
  for (std::uint8_t& b : buffer) *static_cast<volatile std::uint8_t*>(&b) = 0;
  return result;
}

int BnIsProbablePrime(const BigNum& n, int rounds) {
  if (n.negative || n.IsZero()) return 0;
  if (n.used == 1 && n.words[0] < 4) return n.words[0] >= 2 ? 1 : 0;
  if (!BnTestBit(n, 1)) return 0;
  for (std::uint32_t p : SmallPrimes()) {
    std::uint32_t r = 0;
    if (BnModWord(n, p, &r) != 0) return -1;
    // A zero remainder means composite unless n is that small prime itself.
    if (r == 0) return n.used == 1 && n.words[0] == p ? 1 : 0;
  }
  // n - 1 = d * 2^s with d odd.
  BigNum nm1 = n, d, a, x, one, nm3;
  if (BnSubWord(nm1, 1) != 0) return -1;
  d = nm1;
  int s = 0;
  // Ends because n - 1 is not zero; 2016 = 63 * 2^5 gives s = 5.
  while (!BnTestBit(d, 1)) {
    if (BnShiftRight(d, 1, d) != 0) return -1;
    ++s;
  }
  BnSetWord(one, 1);
  nm3 = n;
  if (BnSubWord(nm3, 3) != 0) return -1;
  const int bytes = BnByteLength(n);
  const int total = RoundsFor(BnBitLength(n), rounds);
  for (int round = 0; round < total; ++round) {
    // A base uniform enough in [2, n - 2]: a random number of n's length
    // reduced modulo n - 3, plus 2.
    if (BnRandom(a, bytes + 8 <= 4 * kBnWords ? bytes + 8 : bytes) != 0 || BnMod(a, nm3, a) != 0 ||
        BnAddWord(a, 2) != 0 || BnModExp(a, d, n, x) != 0)
      return -1;
    if (BnCompare(x, one) == 0 || BnCompare(x, nm1) == 0) continue;
    bool witness = true;
    for (int i = 1; i < s && witness; ++i) {
      if (BnModSquare(x, n, x) != 0) return -1;
      if (BnCompare(x, nm1) == 0) witness = false;
      // Once x is 1, further squaring stays at 1 and cannot reach n - 1, so n is composite.
      if (BnCompare(x, one) == 0) break;
    }
    if (witness) return 0;
  }
  return 1;
}

int BnGeneratePrime(int length, BigNum& prime, int verbose) {
  if (length < 1 || length > 680) {
    CryptoSetError(kErrBadParameter, kModBigNum, kLocBnPrime + 1, 0);
    return -1;
  }
  // With 129 words to a number, lengths 513 to 680 end here with the overflow error, and longer
  // ones above with the parameter error.
  if (length > 4 * (kBnWords - 1)) {
    CryptoSetError(kErrOverflow, kModBigNum, kLocBnPrime + 1, 0);
    return -1;
  }
  std::vector<std::uint8_t> candidate(static_cast<std::size_t>(length));
  BigNum n;
  for (;;) {
    if (RandBytes(candidate.data(), candidate.size()) != 0) {
      CryptoSetErrorLocation(kModBigNum, kLocBnPrime + 1);
      return -1;
    }
    candidate[0] |= length > 1 ? 0xC0 : 0x80;
    candidate.back() |= 1;
    if (BnFromBytes(n, candidate.size(), candidate.data()) != 0) return -1;
    // Passing 0 leaves the number of rounds to RoundsFor.
    const int verdict = BnIsProbablePrime(n, 0);
    if (verdict < 0) return -1;
    if (verdict == 1) break;
    if (verbose) {
      std::fputc('.', stdout);
      std::fflush(stdout);
    }
  }
  for (std::uint8_t& b : candidate) *static_cast<volatile std::uint8_t*>(&b) = 0;
  if (verbose) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  prime = n;
  BnWipe(n);
  return 0;
}

}  // namespace DOCDRV
