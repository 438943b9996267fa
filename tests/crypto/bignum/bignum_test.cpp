// Big-number arithmetic against Python's integers on random and edge values,
// and the conversions and failures of the fixed 129-word capacity.
#include "crypto/bignum/bignum.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "crypto/bignum/bignum_der.h"
#include "crypto/bignum/bignum_text.h"
#include "crypto/error/crypto_error.h"
#include "bignum/bignum_python.h"
#include "crypto_test_util.h"

namespace bignum_test {

namespace {

using namespace DOCDRV;
using crypto_test::Hex;
using crypto_test::ToHex;

// An odd digit count is padded with a leading zero, so "7" reads as the byte 07. The sign is
// dropped when the value is zero.
BigNum FromHex(const std::string& hex, bool negative = false) {
  return crypto_test::BnFromHexText(hex, negative);
}

// Goes through every used word, so a number of the full 129 words can be printed too. Zero comes
// out as "0x0" whatever its sign field holds.
std::string Text(const BigNum& n) { return crypto_test::BnPythonText(n); }

// Keeps only the low 16 bits of the error word, the reason. The module and the location sit above
// them, so tests using this do not pin where the error arose.
std::uint32_t Reason() { return CryptoGetError() & 0xFFFFu; }

// Byte, halfword and word arrays all hold the most significant unit first. An output shorter than
// the number receives its low end, and a longer one is filled with zeros in front.
TEST(BigNumTest, ByteAndWordConversions) {
  const BigNum n = FromHex("0102030405");
  Bytes out(3);
  ASSERT_EQ(BnToBytes(n, 3, out.data()), 0);
  EXPECT_EQ(ToHex(out), "030405");
  out.resize(7);
  ASSERT_EQ(BnToBytes(n, 7, out.data()), 0);
  EXPECT_EQ(ToHex(out), "00000102030405");
  Bytes big(516, 0xFF);
  Bytes wide(516);
  EXPECT_EQ(BnToBytes(n, 515, wide.data()), 0);
  // Reading and writing have different limits: 515 bytes is the most that can be written, while
  // 516 bytes, exactly 129 words, can still be read below.
  EXPECT_EQ(BnToBytes(n, 516, wide.data()), -1);
  EXPECT_EQ(Reason(), kErrBadParameter);
  BigNum full;
  ASSERT_EQ(BnFromBytes(full, 516, big.data()), 0);
  EXPECT_EQ(full.used, 129);
  Bytes more(517, 1);
  EXPECT_EQ(BnFromBytes(full, 517, more.data()), -1);
  EXPECT_EQ(Reason(), kErrBadParameter);
  // A length of zero is valid input and gives the number zero, replacing the 129 words held
  // before.
  ASSERT_EQ(BnFromBytes(full, 0, more.data()), 0);
  EXPECT_EQ(full.used, 0);

  // With an odd count the first halfword stands alone in the top word: 0001, 0002, 0003 become the
  // words 00000001 and 00020003.
  const std::uint16_t units[] = {0x0001, 0x0002, 0x0003};
  BigNum h;
  ASSERT_EQ(BnFromHalfwords(h, 3, units), 0);
  EXPECT_EQ(h.used, 2);
  std::uint32_t words[2] = {};
  ASSERT_EQ(BnToWords(h, 2, words), 0);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 0x00020003u);
  BigNum w;
  ASSERT_EQ(BnFromWords(w, 2, words), 0);
  EXPECT_EQ(BnCompare(w, h), 0);
  // The count alone decides here: 130 words are refused even though all of them are zero.
  std::uint32_t many[130] = {};
  EXPECT_EQ(BnFromWords(w, 130, many), -1);
}

// Division truncates towards zero and the remainder takes the sign of the dividend: -7 / 5 gives
// -1 and -2, since -1 * 5 - 2 = -7.
TEST(BigNumTest, SignedEdgeCases) {
  struct DivCase {
    const char *a, *d;
    bool an, dn;
    const char *q, *r;
  } cases[] = {{"7", "5", true, false, "-0x1", "-0x2"},
               {"5", "7", false, false, "0x0", "0x5"},
               {"3039", "3039", true, false, "-0x1", "0x0"},
               {"a", "5", true, false, "-0x2", "0x0"},
               {"123456789abcdef0123", "100000001", false, false, "0x12345678888", "0x8887789b"}};
  for (const DivCase& c : cases) {
    BigNum q, r;
    ASSERT_EQ(BnDivide(FromHex(c.a, c.an), FromHex(c.d, c.dn), q, r), 0);
    EXPECT_EQ(Text(q), c.q) << c.a << "/" << c.d;
    EXPECT_EQ(Text(r), c.r) << c.a << "/" << c.d;
  }
  BigNum q, r;
  // The quotient starts out nonzero so that the check after the failed division can tell a cleared
  // result from an untouched one.
  BnSetWord(q, 42);
  EXPECT_EQ(BnDivide(FromHex("5"), BigNum(), q, r), -1);
  EXPECT_EQ(Reason(), kErrDivideByZero);
  EXPECT_TRUE(q.IsZero());  // no stale quotient

  struct SubCase {
    const char* a;
    bool an;
    const char* b;
    bool bn;
    const char* result;
  } subs[] = {{"3", true, "5", true, "0x2"},
              {"5", true, "5", true, "0x0"},
              {"3", false, "5", true, "0x8"},
              {"3", true, "5", false, "-0x8"}};
  for (const SubCase& c : subs) {
    BigNum s;
    ASSERT_EQ(BnSub(FromHex(c.a, c.an), FromHex(c.b, c.bn), s), 0);
    EXPECT_EQ(Text(s), c.result);
    // The sign field is checked by itself because the text of zero shows no sign: -5 - (-5) must
    // leave it at 0, which "0x0" alone would not prove.
    EXPECT_EQ(s.negative, c.result[0] == '-' ? 1 : 0);
  }
}

// The capacity is 129 words. Squaring doubles the length, so 64 words (256 bytes) give 128 and
// fit, while 65 words (260 bytes) would need 130.
TEST(BigNumTest, CapacityLimits) {
  BigNum a, s;
  Bytes b64(256, 0xFF);
  ASSERT_EQ(BnFromBytes(a, b64.size(), b64.data()), 0);
  ASSERT_EQ(BnSquare(a, s), 0);
  EXPECT_EQ(s.used, 128);
  Bytes b65(260, 0xFF);
  ASSERT_EQ(BnFromBytes(a, b65.size(), b65.data()), 0);
  // A known value goes in first, to show that a square that overflows leaves its output as it was.
  BnSetWord(s, 7);
  EXPECT_EQ(BnSquare(a, s), -1);
  EXPECT_EQ(Reason(), kErrOverflow);
  EXPECT_EQ(Text(s), "0x7");
  BigNum full, sum;
  // All 129 words are ones, so adding 1 carries out of the top word and would need a 130th. The
  // sum into another number and the addition in place must both refuse it.
  Bytes b129(516, 0xFF);
  ASSERT_EQ(BnFromBytes(full, b129.size(), b129.data()), 0);
  BigNum one;
  BnSetWord(one, 1);
  EXPECT_EQ(BnAdd(full, one, sum), -1);
  EXPECT_EQ(Reason(), kErrOverflow);
  EXPECT_EQ(BnAddWord(full, 1), -1);
}

// A number sharing a factor with the modulus has no inverse: the answer is
// zero, and that is no failure; the strict form used by the key code fails.
TEST(BigNumTest, ModInverseWithoutInverseIsZero) {
  // 6 and 15 share the factor 3, 10 and 20 share 10, and 0 has no inverse. For 3 mod 11 the answer
  // is 4, since 3 * 4 = 12 = 11 + 1.
  const struct {
    const char *a, *m, *inverse;
  } cases[] = {{"6", "f", "0x0"}, {"3", "b", "0x4"}, {"0", "7", "0x0"}, {"a", "14", "0x0"}};
  for (const auto& c : cases) {
    // Starting from 0x55 shows that the zero answer is really stored. The strict form below must
    // instead leave its 0x55 in place when it fails.
    BigNum r = FromHex("55");
    EXPECT_EQ(BnModInverse(FromHex(c.a), FromHex(c.m), r), 0) << c.a << " mod " << c.m;
    EXPECT_EQ(Text(r), c.inverse) << c.a << " mod " << c.m;
    EXPECT_EQ(r.used, r.IsZero() ? 0 : 1);
  }
  BigNum r = FromHex("55");
  EXPECT_EQ(BnModInverseOrFail(FromHex("6"), FromHex("f"), r), -1);
  EXPECT_EQ(Reason(), kErrBadParameter);
  EXPECT_EQ(Text(r), "0x55");
}

// Builds the complete error word for a big-number failure: reason in the low 16 bits, module from
// bit 16, location from bit 24. Comparing all of it also pins the step that failed.
std::uint32_t ErrorWord(std::uint32_t reason, std::uint32_t location) {
  return reason | kModBigNum << 16 | location << 24;
}

// A resize whose array cannot be allocated reports "memory alloc" and leaves
// the number as it was. Run in a child whose address space is capped, so the
// allocation fails at once instead of taking the machine's memory.
TEST(BigNumTest, ResizeThatCannotAllocateFailsAndKeepsTheNumber) {
  // The test objects are shared by the plain and the sanitized programs, so
  // the sanitizer is looked for at run time: its runtime is linked in.
  if (dlsym(RTLD_DEFAULT, "__asan_init") != nullptr)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
  // The cap on address space cannot be confined to one call, so it is set in a forked child and
  // the test process keeps its own limits. The child reports only through its exit status.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The cap is 2 GiB. The resize below asks for 0x7FFFFFFF words of four bytes, nearly 8 GiB, so
    // it cannot succeed.
    const rlim_t limit = rlim_t{1} << 31;
    const rlimit cap{limit, limit};
    // The child leaves through _exit, which skips the exit handlers and stream flushing inherited
    // from the parent. Status 2 means the cap could not be set, 1 a wrong result, 3 an escaped
    // exception and 0 success.
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(2);
    try {
      BigNum n;
      BnSetWord(n, 5);
      const int result = BnResize(n, 0x7FFFFFFF);
      // Keeping the number means all three parts: the allocated size, the used count and the word
      // itself.
      const bool kept = n.Allocated() == kBnWords && n.used == 1 && n.words[0] == 5;
      _exit(result == -1 && CryptoGetError() == ErrorWord(kErrMemory, 0x76) && kept ? 0 : 1);
    } catch (...) {
      _exit(3);  // the failure escaped as an exception
    }
  }
  int status = 0;
  // The exit status has meaning only if the child ended normally, so a death by signal is ruled
  // out before it is read.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Numbers resized below or above the standard 129 words: every operation
// either fits its result or reports "buffer over flow", never writing or
// reading past an array.
TEST(BigNumTest, ResizedNumbersStayWithinTheirArrays) {
  // With only two words of room, all three readers must check against this array and not the
  // standard 129 words. Each input below fills 129 words, and each reader reports its own
  // location.
  BigNum small;
  ASSERT_EQ(BnResize(small, 2), 0);
  BnSetWord(small, 9);
  const Bytes ff(516, 0xFF);
  const std::vector<std::uint32_t> words(129, 0xFFFFFFFFu);
  const std::vector<std::uint16_t> units(257, 0xFFFFu);
  EXPECT_EQ(BnFromBytes(small, ff.size(), ff.data()), -1);
  EXPECT_EQ(CryptoGetError(), ErrorWord(kErrOverflow, 0x72));
  EXPECT_EQ(BnFromWords(small, 129, words.data()), -1);
  EXPECT_EQ(CryptoGetError(), ErrorWord(kErrOverflow, 0x70));
  EXPECT_EQ(BnFromHalfwords(small, 257, units.data()), -1);
  EXPECT_EQ(CryptoGetError(), ErrorWord(kErrOverflow, 0x74));
  // After three refused reads the number still holds the 9 set at the start.
  EXPECT_EQ(Text(small), "0x9");
  // Leading zeros are not significant: an 8-byte number fits two words.
  const Bytes padded = Hex("000000000000000102030405060708");
  ASSERT_EQ(BnFromBytes(small, padded.size(), padded.data()), 0);
  EXPECT_EQ(Text(small), "0x102030405060708");
  std::vector<std::uint32_t> low(129);
  // Asked for 129 words, the two-word number lands at the end of the array, in words 127 and 128.
  ASSERT_EQ(BnToWords(small, 129, low.data()), 0);
  EXPECT_EQ(low[127], 0x01020304u);
  EXPECT_EQ(low[128], 0x05060708u);
  BigNum full;
  // 64 bytes of ones are 16 words, so the product needs 32 and cannot go into the two-word result.
  ASSERT_EQ(BnFromBytes(full, 64, ff.data()), 0);
  EXPECT_EQ(BnMul(full, full, small), -1);
  EXPECT_EQ(CryptoGetError(), ErrorWord(kErrOverflow, 0x30));

  BigNum large, d, q, r;
  ASSERT_EQ(BnResize(large, 200), 0);
  // Words are stored least significant first, so this makes the number 2^4800. Writing a word
  // directly does not update the used count, so BnRecount has to follow before the number is used.
  large.words[150] = 1;
  BnRecount(large);
  BnSetWord(d, 3);
  // The results have the standard size, but 2^4800 / 3 still needs 150 words. The same holds for
  // the sum, the difference and both shifts; even halving leaves 2^4799, which is 150 words long.
  EXPECT_EQ(BnDivide(large, d, q, r), -1);
  EXPECT_EQ(CryptoGetError(), ErrorWord(kErrOverflow, 0x40));
  EXPECT_EQ(BnAdd(large, d, r), -1);
  EXPECT_EQ(CryptoGetError(), ErrorWord(kErrOverflow, 0x10));
  EXPECT_EQ(BnSub(large, d, r), -1);
  EXPECT_EQ(CryptoGetError(), ErrorWord(kErrOverflow, 0x20));
  EXPECT_EQ(BnShiftLeft(large, 1, r), -1);
  EXPECT_EQ(CryptoGetError(), ErrorWord(kErrOverflow, 0x61));
  EXPECT_EQ(BnShiftRight(large, 1, r), -1);
  EXPECT_EQ(CryptoGetError(), ErrorWord(kErrOverflow, 0x60));
}

// The printed form of a number: its significant words, every byte followed
// by a colon, five words to a line.
TEST(BigNumTest, BytesTextPrintsWholeWordsFiveToALine) {
  // 38 bytes make nine and a half words, so the top word is padded with two zero bytes. The first
  // line then holds those two and bytes 1 to 18, the second bytes 19 to 38.
  std::vector<std::uint8_t> bytes(38);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  BigNum long38;
  BnFromBytes(long38, bytes.size(), bytes.data());
  std::string want = "  00:00:";
  for (int i = 1; i <= 18; ++i) want += crypto_test::ToHex(bytes.data() + i - 1, 1) + ":";
  want += "\n  ";
  for (int i = 19; i <= 38; ++i) want += crypto_test::ToHex(bytes.data() + i - 1, 1) + ":";
  want += "\n";
  const struct {
    std::uint32_t value;
    const char* text;
  } small[] = {{65537, "  00:01:00:01:\n"}, {0, "  00:00:00:00:\n"}, {0xFFFFFFFF, "  ff:ff:ff:ff:\n"}};
  // At least one whole word is printed, so zero gives four zero bytes and not an empty line.
  for (const auto& c : small) {
    BigNum n;
    BnSetWord(n, c.value);
    EXPECT_EQ(BnBytesText(n), c.text) << c.value;
  }
  EXPECT_EQ(BnBytesText(long38), want);
  // Lines begin with the indent asked for.
  BigNum n;
  BnSetWord(n, 65537);
  EXPECT_EQ(BnBytesText(n, 4), "    00:01:00:01:\n");
  EXPECT_EQ(BnBytesText(n, 0), "00:01:00:01:\n");
  EXPECT_EQ(BnBytesText(long38, 1).substr(0, 10), " 00:00:01:");
  // Byte 19 is hexadecimal 13 and opens the second line, which shows that the indent applies to
  // later lines as well as the first.
  EXPECT_NE(BnBytesText(long38, 1).find("\n 13:"), std::string::npos);
}

TEST(BigNumTest, IntegerEncoding) {
  // A leading zero octet is added when the top bit is set, since DER would otherwise read the
  // value as negative: 80 becomes 00 80, while 7f stays one octet. Zero still takes one content
  // octet.
  const std::pair<const char*, const char*> cases[] = {
      {"80", "02020080"}, {"7f", "02017f"}, {"0", "020100"}, {"ff00", "020300ff00"}};
  for (const auto& c : cases) {
    Bytes out;
    ASSERT_EQ(BnEncodeInteger(FromHex(c.first), out), 0);
    EXPECT_EQ(ToHex(out), c.second);
  }
  // Decoding ignores the DER sign: the content ff reads as 255, not -1. The total counts the tag
  // and length octets too, hence 3.
  const Bytes ff = Hex("0201ff");
  BigNum n;
  std::int32_t total = 0;
  ASSERT_EQ(BnDecodeInteger(ff.data(), ff.data() + ff.size(), n, &total), 0);
  EXPECT_EQ(Text(n), "0xff");
  EXPECT_EQ(total, 3);
  // The length is in long form: 82 announces two length octets, 02 05, which is 517 and one more
  // than the limit.
  Bytes huge = {0x02, 0x82, 0x02, 0x05};
  huge.resize(huge.size() + 0x205, 0x7F);
  EXPECT_EQ(BnDecodeInteger(huge.data(), huge.data() + huge.size(), n, &total), -1);
  EXPECT_EQ(Reason(), kErrBadParameter);
}

// The 516-octet limit counts the whole content: leading zero octets that
// would push it past the limit do not make a malformed element acceptable.
TEST(BigNumTest, DecodedIntegerContentIsLimitedWithItsLeadingZeros) {
  BigNum n;
  std::int32_t total = 0;
  // Two zeros and 0x203 = 515 further octets make 517. The significant part alone would fit in 129
  // words, but the element is still refused, with an error of the ASN.1 module.
  Bytes padded = {0x02, 0x82, 0x02, 0x05, 0x00, 0x00};
  padded.resize(padded.size() + 0x203, 0x11);
  EXPECT_EQ(BnDecodeInteger(padded.data(), padded.data() + padded.size(), n, &total), -1);
  EXPECT_EQ(CryptoGetError(), kErrBadParameter | kModAsn1 << 16 | 0x91u << 24);
  // One zero fewer gives exactly 516 content octets. With the four header octets the total is 520,
  // or 0x208.
  Bytes fits = {0x02, 0x82, 0x02, 0x04, 0x00};
  fits.resize(fits.size() + 0x203, 0x11);
  ASSERT_EQ(BnDecodeInteger(fits.data(), fits.data() + fits.size(), n, &total), 0);
  EXPECT_EQ(total, 0x208);
  EXPECT_EQ(n.used, 129);
}

// Squares of every length up to 64 words, random and all-ones words (the
// longest carries): the halving method above 11 words agrees with the
// schoolbook squaring and with the product.
TEST(BigNumTest, SquaringAgreesAcrossMethods) {
  // The fixed seed gives the same operands on every run, so a failure can be repeated.
  std::mt19937 rng(20261217);
  for (int words = 1; words <= 64; ++words) {
    for (bool ones : {false, true}) {
      SCOPED_TRACE(std::to_string(words) + (ones ? " all ones" : " random"));
      Bytes bytes(static_cast<std::size_t>(4 * words));
      for (std::uint8_t& b : bytes) b = ones ? 0xFF : static_cast<std::uint8_t>(rng());
      // With the top bit set the square has exactly twice as many words; a smaller top word could
      // make it one word shorter and break the length check below.
      bytes[0] |= 0x80;
      BigNum a, square, schoolbook, product;
      ASSERT_EQ(BnFromBytes(a, bytes.size(), bytes.data()), 0);
      // A negative operand shows that the square comes out positive.
      a.negative = 1;
      ASSERT_EQ(BnSquare(a, square), 0);
      ASSERT_EQ(BnSquareSchoolbook(a, schoolbook), 0);
      ASSERT_EQ(BnMul(a, a, product), 0);
      EXPECT_EQ(square.negative, 0);
      EXPECT_EQ(square.used, 2 * words);
      EXPECT_EQ(BnCompare(square, schoolbook), 0);
      EXPECT_EQ(BnCompare(square, product), 0);
    }
  }
  BigNum a = FromHex(std::string(128, 'f')), square;
  ASSERT_EQ(BnSquare(a, square), 0);
  // (2^512 - 1)^2 = 2^1024 - 2^513 + 1
  EXPECT_EQ(Text(square), "0x" + std::string(127, 'f') + "e" + std::string(127, '0') + "1");
}

// Random and edge operands; every result is checked by python3.
TEST(BigNumTest, AgreesWithPythonIntegers) {
  std::mt19937_64 rng(20261213);
  auto random = [&rng](int bytes, bool allowNegative) {
    Bytes b(static_cast<std::size_t>(bytes));
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    // Words of all ones or all zeros exercise carries and borrows.
    if (bytes > 8 && rng() % 3 == 0) std::fill(b.begin() + 1, b.begin() + 5, 0xFF);
    // Clears four bytes just above the lowest one, which keeps its random value.
    if (bytes > 8 && rng() % 3 == 0) std::fill(b.end() - 5, b.end() - 1, 0x00);
    BigNum n;
    BnFromBytes(n, b.size(), b.data());
    // Zero never gets a minus sign, matching the numbers built from text.
    n.negative = allowNegative && n.used && (rng() & 1) ? 1 : 0;
    return n;
  };
  // Lengths cluster around word boundaries (3, 4, 5 and 31, 32, 33 bytes) and around the sizes
  // where products stop fitting, up to the full 516 bytes.
  const int sizes[] = {0, 1, 3, 4, 5, 8, 9, 31, 32, 33, 64, 100, 128, 255, 256, 257, 512, 516};
  const std::string dir = crypto_test::TestDir();
  std::ofstream script(dir + "/check.py");
  // Each result becomes a line of a Python script that does the same sum again. A mismatch is
  // counted and printed without stopping, so one run shows all of them. The three-argument pow
  // with exponent -1 needs Python 3.8 or later.
  script << "import math, sys\nbad = 0\n"
            "def inverse_or_zero(a, m):\n"
            "    return pow(a, -1, m) if m > 1 and math.gcd(a, m) == 1 else 0\n"
            "def check(what, got, want):\n"
            "    global bad\n"
            "    if got != want:\n"
            "        bad += 1\n"
            "        print(what, hex(got), hex(want))\n";
  int lines = 0;
  for (int sa : sizes)
    for (int sb : sizes) {
      const BigNum a = random(sa, true), b = random(sb, true);
      BigNum r;
      const std::string A = Text(a), B = Text(b);
      // A result that does not fit is a legitimate failure for the larger sizes, so a check is
      // written only when the operation succeeds.
      if (BnAdd(a, b, r) == 0)
        script << "check('add', " << Text(r) << ", " << A << " + " << B << ")\n";
      if (BnSub(a, b, r) == 0)
        script << "check('sub', " << Text(r) << ", " << A << " - " << B << ")\n";
      if (BnMul(a, b, r) == 0)
        script << "check('mul', " << Text(r) << ", " << A << " * " << B << ")\n";
      BigNum q, rem;
      // Python's // rounds down, giving -2 for -7 // 5, so the script divides the absolute values
      // and then sets the sign: 1 becomes -1, and the remainder is -7 + 5 = -2.
      if (!b.IsZero() && BnDivide(a, b, q, rem) == 0) {
        // Truncating division: the quotient rounds towards zero.
        script << "a, b = " << A << ", " << B << "\n"
               << "q = abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)\n"
               << "check('div', " << Text(q) << ", q)\n"
               << "check('rem', " << Text(rem) << ", a - q * b)\n";
      }
      if (BnSquare(a, r) == 0) script << "check('sqr', " << Text(r) << ", (" << A << ") ** 2)\n";
      lines += 5;
    }
  for (int sm : {1, 4, 8, 64, 128, 256, 384, 512}) {
    for (int round = 0; round < 3; ++round) {
      // The base is three bytes longer than the modulus, so it usually has to be reduced first.
      // The exponent has sm % 64 + 1 bytes, which keeps it to a single byte for moduli of 64 bytes
      // and its multiples.
      BigNum m = random(sm, false), base = random(sm + 3, false), e = random(sm % 64 + 1, false);
      if (m.IsZero()) continue;
      if (round == 0) m.words[0] |= 1;    // Montgomery path
      if (round == 1) m.words[0] &= ~1u;  // division path (small enough moduli only)
      BnRecount(m);
      BigNum r;
      // A failure is accepted only for moduli longer than 256 bytes; any shorter one must produce
      // a result.
      if (BnModExp(base, e, m, r) == 0)
        script << "check('modexp', " << Text(r) << ", pow(" << Text(base) << ", " << Text(e) << ", "
               << Text(m) << "))\n";
      else
        EXPECT_GT(sm, 256) << "modexp of " << sm << " bytes failed";
      BigNum inv, small;
      // The base is reduced below the modulus before it is inverted. Where the two share a factor,
      // both sides answer zero, so those cases are compared as well.
      if (BnMod(base, m, small) == 0 && BnModInverse(small, m, inv) == 0)
        script << "check('inv', " << Text(inv) << ", inverse_or_zero(" << Text(small) << ", " << Text(m)
               << "))\n";
      ++lines;
    }
  }
  script << "print('checked', bad)\nsys.exit(1 if bad else 0)\n";
  // Closing the stream writes out what is still buffered; Python would otherwise read a script cut
  // short.
  script.close();
  int status = 0;
  const std::string out = test_tools::RunTool("/usr/bin/python3 " + dir + "/check.py", &status);
  EXPECT_EQ(status, 0) << out;
  // The closing line must report zero mismatches, which also shows that the script ran to its end.
  EXPECT_NE(out.find("checked 0"), std::string::npos) << out;
  // The 18 by 18 size pairs count five each, 1620 in all, so a shortened size list would be
  // noticed here.
  EXPECT_GT(lines, 1000);
}

}  // namespace

}  // namespace bignum_test
