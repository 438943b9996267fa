// Lucas sequences, integer square roots, random numbers and primes of the
// big-number library: published small cases, a table checked by python3
// (math.isqrt and the Lucas matrix power), and primes that `openssl prime`
// confirms.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include "bignum/bignum_python.h"
#include "crypto/bignum/bignum.h"
#include "crypto/bignum/bignum_prime.h"
#include "crypto/bignum/bignum_sqrt.h"
#include "crypto/bignum/bignum_text.h"
#include "crypto/error/crypto_error.h"
#include "crypto_test_util.h"

namespace number_theory_test {

namespace {

using namespace DOCDRV;
using crypto_test::BnFromHexText;
using crypto_test::BnPythonText;

// Checks big-number arithmetic along three routes: constants with known answers, a Python script
// that is written while the library computes, and the openssl command for generated primes. Small
// builds operands from 64-bit literals by setting the high word, shifting it up 32 bits and adding
// the low word. The random test makes its operands from byte strings instead. Functions report
// failure as -1 and leave a packed code behind, which the tests read straight after the failing
// call.
BigNum Small(std::uint64_t v) {
  BigNum n;
  BnSetWord(n, static_cast<std::uint32_t>(v >> 32));
  BnShiftLeft(n, 32, n);
  BnAddWord(n, static_cast<std::uint32_t>(v));
  return n;
}

TEST(NumberTheoryTest, SmallPublishedCases) {
  BigNum v, q;
  // With P = 5 and Q = 7 the recurrence V(n) = 5 V(n-1) - 7 V(n-2) runs 2, 5, 11, 20, 23, -25. The
  // last output is Q to the power k / 2 rounded down, so k = 5 gives the exponent 2.
  ASSERT_EQ(BnLucasSequence(Small(101), Small(5), Small(7), Small(5), v, q), 0);
  EXPECT_EQ(BnCompare(v, Small(76)), 0);  // V_5 = -25 mod 101
  EXPECT_EQ(BnCompare(q, Small(49)), 0);  // 7^2
  struct Root {
    std::uint64_t n, root;
  } roots[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4},
               {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFull}, {0xFFFFFFFE00000001ull, 0xFFFFFFFFull}};
  // The two 64-bit rows sit at the edges of one root: 0xFFFFFFFE00000001 is exactly 0xFFFFFFFF
  // squared, and 0xFFFFFFFFFFFFFFFF is one less than the square of 2^32. A root rounded up instead
  // of down fails on the second.
  for (const Root& r : roots) {
    BigNum root;
    ASSERT_EQ(BnIntSqrt(Small(r.n), root), 0) << r.n;
    EXPECT_EQ(BnCompare(root, Small(r.root)), 0) << r.n;
  }
  BigNum negative = Small(4), root;
  // Small only builds non-negative values, so the sign is set on the field directly.
  negative.negative = 1;
  EXPECT_EQ(BnIntSqrt(negative, root), -1);
}

// Random operands up to the full 129 words; python3 checks every result.
TEST(NumberTheoryTest, AgreesWithPythonIntegers) {
  // The fixed seed makes every run test the same operands, so a reported mismatch can be
  // reproduced.
  std::mt19937_64 rng(41);
  auto random = [&rng](int bytes) {
    Bytes b(static_cast<std::size_t>(bytes));
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    // About a third of the longer operands get four 0xFF bytes at the front, a pattern that plain
    // random bytes would hardly ever produce.
    if (bytes > 8 && rng() % 3 == 0) std::fill(b.begin(), b.begin() + 4, 0xFF);
    BigNum n;
    BnFromBytes(n, b.size(), b.data());
    return n;
  };
  const std::string dir = crypto_test::TestDir();
  std::ofstream script(dir + "/check.py");
  // The script counts mismatches in bad and goes on after one, so a single run lists them all. In
  // lucas the bottom row of the matrix power yields V(k); for k = 0 the matrix stays the identity
  // and the result is 2 mod p.
  script << "import math, sys\nbad = 0\n"
            "def check(what, got, want):\n"
            "    global bad\n"
            "    if got != want:\n"
            "        bad += 1\n"
            "        print(what, hex(got), hex(want))\n"
            "def lucas(p, P, Q, k):\n"
            "    # [[V(n+1)], [V(n)]] = [[P, -Q], [1, 0]]^n [[P], [2]]\n"
            "    def mul(a, b):\n"
            "        return [[(a[0][0]*b[0][0] + a[0][1]*b[1][0]) % p, (a[0][0]*b[0][1] + a[0][1]*b[1][1]) % p],\n"
            "                [(a[1][0]*b[0][0] + a[1][1]*b[1][0]) % p, (a[1][0]*b[0][1] + a[1][1]*b[1][1]) % p]]\n"
            "    r, m = [[1, 0], [0, 1]], [[P % p, (-Q) % p], [1, 0]]\n"
            "    while k:\n"
            "        if k & 1: r = mul(r, m)\n"
            "        m, k = mul(m, m), k >> 1\n"
            "    return (r[1][0] * P + r[1][1] * 2) % p\n";
  int checks = 0;
  // The sizes cluster around 4-byte word boundaries, such as 63, 64 and 65, and end at 516 bytes,
  // which is 129 words.
  for (int bytes : {1, 3, 4, 5, 8, 9, 16, 63, 64, 65, 128, 255, 256, 257, 500, 512, 515, 516}) {
    for (int round = 0; round < 3; ++round) {
      const BigNum n = random(bytes);
      BigNum root;
      ASSERT_EQ(BnIntSqrt(n, root), 0) << bytes;
      script << "check('isqrt', " << BnPythonText(root) << ", math.isqrt(" << BnPythonText(n) << "))\n";
      ++checks;
    }
  }
  for (int bytes : {1, 4, 5, 8, 32, 48, 64, 128}) {
    for (int round = 0; round < 2; ++round) {
      BigNum p = random(bytes), P, Q, k = random(bytes + 1), v, q;
      // Setting the low bit makes the modulus odd and nonzero. That can still leave 1 or 3, which
      // have fewer than three bits, and the next line replaces those with 101.
      p.words[0] |= 1;
      if (BnBitLength(p) < 3) BnSetWord(p, 101);
      BnMod(random(bytes), p, P);
      BnMod(random(bytes), p, Q);
      ASSERT_EQ(BnLucasSequence(p, P, Q, k, v, q), 0) << bytes;
      const std::string args = BnPythonText(p) + ", " + BnPythonText(P) + ", " + BnPythonText(Q) + ", " +
                               BnPythonText(k);
      // Both outputs are checked: V(k) against the matrix power, and q against Q^(k // 2) mod p.
      script << "check('lucas', " << BnPythonText(v) << ", lucas(" << args << "))\n"
             << "check('lucas q', " << BnPythonText(q) << ", pow(" << BnPythonText(Q) << ", " << BnPythonText(k)
             << " // 2, " << BnPythonText(p) << "))\n";
      checks += 2;
    }
  }
  script << "print('checked', bad)\nsys.exit(1 if bad else 0)\n";
  // Closing flushes the buffered text; without it python3 could read a truncated script.
  script.close();
  int status = 0;
  const std::string out = test_tools::RunTool("/usr/bin/python3 " + dir + "/check.py", &status);
  EXPECT_EQ(status, 0) << out;
  // The number printed after "checked" is the count of mismatches, not of checks, so 0 means that
  // all agreed. Finding it also proves that the script ran to its end.
  EXPECT_NE(out.find("checked 0"), std::string::npos) << out;
  // The loops add 18 * 3 = 54 root checks and 8 * 2 * 2 = 32 Lucas checks, 86 in all. The bound
  // catches a size list that is shortened by accident.
  EXPECT_GT(checks, 80);
}

TEST(NumberTheoryTest, PrimalityOfKnownNumbers) {
  struct Case {
    const char* hex;
    int prime;
  } cases[] = {
      {"2", 1}, {"3", 1}, {"4", 0}, {"1", 0}, {"0", 0}, {"7CF", 1} /* 1999 */, {"7D3", 1} /* 2003 */,
      {"231", 0} /* 561, Carmichael */, {"BFA1F1D7", 0} /* 3215031751, strong pseudoprime to 2, 3, 5, 7 */,
      {"1FFFFFFFFFFFFFFF", 1} /* 2^61 - 1 */, {"7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 1} /* 2^127 - 1 */,
      {"7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD", 0},
      // p-256's field prime and the odd number below it
      {"FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF", 1},
      {"FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFD", 0},
  };
  // The return value must be exactly 1 or 0, so an error code such as -1 fails the case as well.
  for (const Case& c : cases) EXPECT_EQ(BnIsProbablePrime(BnFromHexText(c.hex), 0), c.prime) << c.hex;
}

TEST(NumberTheoryTest, GeneratedPrimesHaveTheirLengthAndOpenSslAgrees) {
  for (int length : {1, 2, 8, 64, 128}) {
    BigNum prime;
    ASSERT_EQ(BnGeneratePrime(length, prime, 0), 0) << length;
    EXPECT_EQ(BnByteLength(prime), length);
    // Lengths are in bytes and bit numbers start at 1, so bit 8 * length is the topmost. With the
    // bit below it also set, a two-byte prime is at least 0xC000.
    EXPECT_TRUE(BnTestBit(prime, 8 * length)) << length;
    if (length > 1) {
      EXPECT_TRUE(BnTestBit(prime, 8 * length - 1)) << length;
    }
    // The text starts with "0x", which is cut off because openssl takes bare hex digits.
    const std::string hex = BnPythonText(prime).substr(2);
    const std::string out = crypto_test::OpenSsl("prime -hex " + hex);
    // For a composite openssl prints "is not prime", which does not contain the text searched for.
    EXPECT_NE(out.find("is prime"), std::string::npos) << out;
  }
  BigNum prime;
  for (int bad : {0, -1, 681}) {
    EXPECT_EQ(BnGeneratePrime(bad, prime, 0), -1);
    // The upper 16 bits of the error code give the location and the code itself gives the reason.
    EXPECT_STREQ(CryptoLocationName(CryptoGetError() >> 16), "LNM:LNMPRIME(1)");
    EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "bad parameter");
  }
  EXPECT_EQ(BnGeneratePrime(600, prime, 0), -1);  // beyond the numbers' capacity
}

// Prime candidates leave the sieve of the first 2000 odd primes with
// their top bits set; from one byte they always end at 17401.
TEST(NumberTheoryTest, PrimeCandidatesPassTheSieve) {
  for (int round = 0; round < 8; ++round) {
    BigNum c;
    ASSERT_EQ(BnPrimeCandidate(1, c), 0);
    // A number above 1 and below 17401 has a prime factor among the sieve's primes, the last of
    // which is 17393, and a small prime is rejected because it divides itself. So 17401 is the
    // first survivor, although it needs two bytes.
    EXPECT_EQ(BnPythonText(c), "0x43f9");  // 17401
  }
  for (int bytes : {8, 64}) {
    BigNum c;
    ASSERT_EQ(BnPrimeCandidate(bytes, c), 0) << bytes;
    EXPECT_TRUE(BnTestBit(c, 8 * bytes) && BnTestBit(c, 8 * bytes - 1) && BnTestBit(c, 1)) << bytes;
    for (std::uint32_t p : {3u, 5u, 7u, 11u, 101u, 17393u}) {
      std::uint32_t r = 0;
      ASSERT_EQ(BnModWord(c, p, &r), 0);
      EXPECT_NE(r, 0u) << p;
    }
  }
  BigNum c;
  for (int bad : {0, 517}) {
    EXPECT_EQ(BnPrimeCandidate(bad, c), -1);
    EXPECT_EQ(CryptoGetError(), kErrBadParameter | 1u << 16 | 176u << 24);
  }
}

// Fermat trials, word products and quotients, the Montgomery constant and
// the word-list printer, on values whose answers are known.
TEST(NumberTheoryTest, WordOperationsFermatAndMontgomery) {
  // The result is the reverse of BnIsProbablePrime: 0 means that the number passed, 1 that it is
  // composite.
  EXPECT_EQ(BnFermatTest(BnFromHexText("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), 5, 0), 0);  // 2^127 - 1
  EXPECT_EQ(BnFermatTest(BnFromHexText("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD"), 5, 0), 1);
  BigNum r;
  ASSERT_EQ(BnMulWord(BnFromHexText("FFFFFFFFFFFFFFFF", true), 0x10000, r), 0);
  EXPECT_EQ(BnPythonText(r), "-0xffffffffffffffff0000");
  ASSERT_EQ(BnDivWord(BnFromHexText("123456789ABCDEF0", true), 0x1000, r), 0);
  // Dividing by 0x1000 drops the last three hex digits, EF0. The quotient is cut toward zero;
  // rounding down would give -0x123456789abce.
  EXPECT_EQ(BnPythonText(r), "-0x123456789abcd");
  EXPECT_EQ(BnDivWord(r, 0, r), -1);
  EXPECT_EQ(CryptoGetError(), kErrDivideByZero | 1u << 16 | 131u << 24);
  Bytes full(4 * kBnWords, 0xFF);
  BigNum big;
  ASSERT_EQ(BnFromBytes(big, full.size(), full.data()), 0);
  // All 129 words are ones, which is 4128 bits, so doubling needs a 4129th bit.
  EXPECT_EQ(BnMulWord(big, 2, r), -1);
  EXPECT_EQ(CryptoGetError(), kErrOverflow | 1u << 16 | 130u << 24);
  // n = 7, R = 16: 3 * 5 = 15 = 1 (mod 7), so N' = (16 * 5 - 1) / 7 = 11.
  ASSERT_EQ(BnMontgomeryConstant(BnFromHexText("3"), BnFromHexText("7"), BnFromHexText("10"), r), 0);
  EXPECT_EQ(BnPythonText(r), "0xb");
  EXPECT_EQ(BnWordListText(BnFromHexText("100000002")), "0x00000001,0x00000002,, t=2\n");
}

TEST(NumberTheoryTest, RandomNumbersHaveTheirLength) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    BigNum n;
    ASSERT_EQ(BnRandom(n, 16), 0);
    // Leading zero bytes can make a number shorter than requested, so 16 is only an upper bound.
    EXPECT_LE(BnByteLength(n), 16);
    EXPECT_TRUE(seen.insert(BnPythonText(n)).second);
  }
  BigNum n;
  ASSERT_EQ(BnRandom(n, 0), 0);
  EXPECT_TRUE(n.IsZero());
  EXPECT_EQ(BnRandom(n, 517), -1);
}

}  // namespace

}  // namespace number_theory_test
