#pragma once
// Fixed-capacity signed integers of the toolkit: up to 129 32-bit words
// (4128 bits) of magnitude and a sign. Arithmetic never grows a number; a
// result that does not fit fails with "buffer over flow". Every failure sets
// the toolkit error word (module 1) and returns -1.
//
// Outputs may be the same objects as inputs: every operation builds its
// result aside and stores it at the end.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DOCDRV {

constexpr int kBnWords = 129;

struct BigNum {
  BigNum() : words(kBnWords, 0) {}
  // Magnitude, least significant word first (words[0]); the external word
  // order of BnToWords and BnFromWords is most significant first.
  std::vector<std::uint32_t> words;
  std::int32_t used = 0;      // significant words; 0 for zero
  std::int32_t negative = 0;  // 1 for a negative value
  std::int32_t Allocated() const { return static_cast<std::int32_t>(words.size()); }
  bool IsZero() const { return used == 0; }
};

// Overwrites the whole word storage with zeros (for private values).
void BnWipe(BigNum& n);
void BnClear(BigNum& n);
int BnResize(BigNum& n, int count);
void BnRecount(BigNum& n);

int BnFromBytes(BigNum& n, std::size_t length, const std::uint8_t* bytes);
// Exactly length bytes: the low bytes of the magnitude, big-endian.
int BnToBytes(const BigNum& n, std::size_t length, std::uint8_t* out);
int BnFromWords(BigNum& n, int count, const std::uint32_t* words);
int BnToWords(const BigNum& n, int count, std::uint32_t* out);
int BnFromHalfwords(BigNum& n, int count, const std::uint16_t* units);
void BnSetWord(BigNum& n, std::uint32_t value);

int BnByteLength(const BigNum& n);
int BnBitLength(const BigNum& n);
// Non-zero when bit (bit - 1) is set, bits counted from 1.
int BnTestBit(const BigNum& n, int bit);
int BnCompare(const BigNum& a, const BigNum& b);
int BnCompareMagnitude(const BigNum& a, const BigNum& b);

int BnAddMagnitude(const BigNum& a, const BigNum& b, BigNum& result);
int BnSubMagnitude(const BigNum& a, const BigNum& b, BigNum& result);
int BnAdd(const BigNum& a, const BigNum& b, BigNum& result);
int BnSub(const BigNum& a, const BigNum& b, BigNum& result);
int BnAddWord(BigNum& n, std::uint32_t value);
int BnSubWord(BigNum& n, std::uint32_t value);
int BnModWord(const BigNum& n, std::uint32_t divisor, std::uint32_t* remainder);
// a times a word, keeping a's sign; "buffer over flow" when the product
// needs more words than a number holds.
int BnMulWord(const BigNum& a, std::uint32_t factor, BigNum& result);
// a divided by a word, truncated, keeping a's sign; "divide by zero" for 0.
int BnDivWord(const BigNum& a, std::uint32_t divisor, BigNum& result);
int BnMul(const BigNum& a, const BigNum& b, BigNum& result);
// result = a^2 (sign 0): the schoolbook method up to 11 words, halving
// (Karatsuba) above; more than 64 words fail with "buffer over flow".
int BnSquare(const BigNum& a, BigNum& result);
// The schoolbook squaring: each cross product once, doubled.
int BnSquareSchoolbook(const BigNum& a, BigNum& result);
int BnShiftLeft(const BigNum& n, int bits, BigNum& result);
int BnShiftRight(const BigNum& n, int bits, BigNum& result);
// Truncating division: |a| = |q|.|d| + |r|, q signed by both signs, r by a's.
int BnDivide(const BigNum& a, const BigNum& d, BigNum& quotient, BigNum& remainder);
int BnMod(const BigNum& a, const BigNum& d, BigNum& remainder);
int BnQuotient(const BigNum& a, const BigNum& d, BigNum& quotient);

// Modular arithmetic for non-negative operands below m.
int BnModAdd(const BigNum& a, const BigNum& b, const BigNum& m, BigNum& result);
int BnModSub(const BigNum& a, const BigNum& b, const BigNum& m, BigNum& result);
int BnModMul(const BigNum& a, const BigNum& b, const BigNum& m, BigNum& result);
int BnModSquare(const BigNum& a, const BigNum& m, BigNum& result);
// base^exponent mod m for any non-negative base; odd moduli of up to 128
// words take the Montgomery path, whose products never leave the modulus's
// size, so 3072- and 4096-bit keys work within the 129-word capacity.
int BnModExp(const BigNum& base, const BigNum& exponent, const BigNum& m, BigNum& result);
// a^-1 mod m; zero (and 0) when a shares a factor with m, -1 only when a
// step fails.
int BnModInverse(const BigNum& a, const BigNum& m, BigNum& result);
// The same for callers that cannot go on without an inverse: -1 ("bad
// parameter") when there is none, and the result is left as it was.
int BnModInverseOrFail(const BigNum& a, const BigNum& m, BigNum& result);

}  // namespace DOCDRV
