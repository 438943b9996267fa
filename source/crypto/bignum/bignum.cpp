/*
 * Does signed multi-word integer arithmetic on 32-bit words, including division, squaring and
 * modular inverses. Raw-word helpers compute into local arrays, and Store then copies a magnitude
 * into the BigNum, zeroes the words above it and sets its sign. Every caller relies on used
 * counting no leading zero words, because comparisons, lengths and loop bounds all read it. Signed
 * addition and subtraction meet in SignedSum, and the modular functions are built from the plain
 * operations followed by BnDivide or a single correction step.
 */
#include "crypto/bignum/bignum.h"

#include <algorithm>
#include <new>

#include "crypto/error/crypto_error.h"

namespace DOCDRV {
namespace {

// Failure locations (module 1).
enum : std::uint32_t {
  // BnModInverse and BnModInverseOrFail report kLocDiv + 2, so 0x42 is taken although it has no
  // name here.
  kLocAdd = 0x10,
  kLocSub = 0x20,
  kLocMul = 0x30,
  kLocDiv = 0x40,
  kLocSquare = 0x50,
  kLocShiftRight = 0x60,
  kLocShiftLeft = 0x61,
  kLocFromWords = 0x70,
  kLocToWords = 0x71,
  kLocFromBytes = 0x72,
  kLocToBytes = 0x73,
  kLocFromHalfwords = 0x74,
  kLocResize = 0x76,
  kLocAddWord = 0x80,
  kLocSubWord = 0x81,
  kLocMulWord = 0x82,
  kLocModWord = 0x83,
};

// Records the reason and place, then gives -1 so that callers can fail in a single return
// statement.
int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModBigNum, location, 0);
  return -1;
}

// Drops zero words from the top, so {5, 0, 0} with count 3 gives 1 and an all-zero array gives 0.
int Used(const std::uint32_t* w, int count) {
  while (count > 0 && w[count - 1] == 0) --count;
  return count;
}

// Comparing the counts first is valid only when neither number has leading zero words; the words
// themselves are then compared from the top down.
int CompareWords(const std::uint32_t* a, int na, const std::uint32_t* b, int nb) {
  if (na != nb) return na > nb ? 1 : -1;
  for (int i = na - 1; i >= 0; --i)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

// r = a - b over n words (a >= b, b has nb <= n words); returns the borrow.
std::uint32_t SubWords(std::uint32_t* r, const std::uint32_t* a, int n, const std::uint32_t* b,
                       int nb) {
  std::uint64_t borrow = 0;
  for (int i = 0; i < n; ++i) {
    // The 64-bit difference wraps below zero, which sets bit 32: 0 - 1 leaves the word 0xFFFFFFFF
    // and a borrow of 1. Each a[i] is read before r[i] is written, so r may be the same array as
    // a, as in SquareWords.
    const std::uint64_t d = static_cast<std::uint64_t>(a[i]) - (i < nb ? b[i] : 0) - borrow;
    r[i] = static_cast<std::uint32_t>(d);
    borrow = (d >> 32) & 1;
  }
  return static_cast<std::uint32_t>(borrow);
}

// Stores count words (least significant first) as the magnitude of n.
// False, with n untouched, when the significant words do not fit n's array
// (a number resized below the standard capacity).
bool Store(BigNum& n, const std::uint32_t* w, int count, int negative) {
  // The array w must lie outside n.words, since n is zeroed before the copy. The zeroing matters
  // because BnToBytes, BnToWords and BnTestBit read words above used. Zero is stored with sign 0
  // whatever sign was passed.
  const int used = Used(w, count);
  if (used > n.Allocated()) return false;
  std::fill(n.words.begin(), n.words.end(), 0u);
  std::copy(w, w + used, n.words.begin());
  n.used = used;
  n.negative = used ? negative : 0;
  return true;
}

// The operations below work in arrays of the standard capacity; a number
// resized above it may hold more significant words than they can take.
bool WithinCapacity(const BigNum& n) { return n.used <= kBnWords; }

// Words needed for the magnitude of a big-endian digit string, leading zero
// digits not counted.
template <typename Digit>
int SignificantWords(const Digit* digits, std::size_t count) {
  // Skipping the leading zeros lets a long, padded input fit a small array. Five octets with a
  // non-zero first one make 40 bits, which rounds up to 2 words.
  std::size_t first = 0;
  while (first < count && digits[first] == 0) ++first;
  const std::size_t bits = 8 * sizeof(Digit) * (count - first);
  return static_cast<int>((bits + 31) / 32);
}

// Knuth's algorithm D (Hacker's Delight, divmnu): u has nu words, v has nv
// >= 1 words with a non-zero top word and nu >= nv. q gets nu - nv + 1
// words, r gets nv words.
void DivideWords(const std::uint32_t* u, int nu, const std::uint32_t* v, int nv, std::uint32_t* q,
                 std::uint32_t* r) {
  // A one-word divisor has no second word for the estimate below to test, so it takes plain long
  // division. The remainder stays below v[0], which keeps each quotient digit within 32 bits.
  if (nv == 1) {
    std::uint64_t rem = 0;
    for (int i = nu - 1; i >= 0; --i) {
      const std::uint64_t cur = rem << 32 | u[i];
      q[i] = static_cast<std::uint32_t>(cur / v[0]);
      rem = cur % v[0];
    }
    r[0] = static_cast<std::uint32_t>(rem);
    return;
  }
  // Shifts both numbers left until the divisor's top bit is set, which keeps the digit estimates
  // close; the quotient does not change. A top word of 3 gives s = 30 and becomes 0xC0000000.
  int s = 0;
  while (!(v[nv - 1] & (0x80000000u >> s))) ++s;
  std::uint32_t vn[kBnWords + 1];
  std::uint32_t un[kBnWords + 2];
  // With s = 0 the neighbour's part is left out, because shifting a 32-bit word by 32 is
  // undefined.
  for (int i = nv - 1; i > 0; --i) vn[i] = (v[i] << s) | (s ? v[i - 1] >> (32 - s) : 0);
  vn[0] = v[0] << s;
  // The bits shifted out of the top of u need one word more, so un holds nu + 1 words.
  un[nu] = s ? u[nu - 1] >> (32 - s) : 0;
  for (int i = nu - 1; i > 0; --i) un[i] = (u[i] << s) | (s ? u[i - 1] >> (32 - s) : 0);
  un[0] = u[0] << s;
  const std::uint64_t base = 1ull << 32;
  for (int j = nu - nv; j >= 0; --j) {
    // Estimates a quotient digit from the top two remaining words over the divisor's top word. The
    // estimate is never too small.
    const std::uint64_t num = static_cast<std::uint64_t>(un[j + nv]) << 32 | un[j + nv - 1];
    std::uint64_t qhat = num / vn[nv - 1];
    std::uint64_t rhat = num % vn[nv - 1];
    // Lowers the estimate using the divisor's second word. Once rhat reaches 2^32 the test could
    // not succeed again, and rhat << 32 would lose its top bits, so the loop stops. Afterwards the
    // digit is at most one too large.
    while (qhat >= base || qhat * vn[nv - 2] > (rhat << 32 | un[j + nv - 2])) {
      --qhat;
      rhat += vn[nv - 1];
      if (rhat >= base) break;
    }
    // Subtracts qhat times the divisor from the current window of un in one pass. The borrow
    // carries both the product's high half and the sign of the last difference.
    std::int64_t borrow = 0;
    for (int i = 0; i < nv; ++i) {
      const std::uint64_t p = qhat * vn[i];
      const std::int64_t t = static_cast<std::int64_t>(un[i + j]) - borrow -
                             static_cast<std::int64_t>(p & 0xFFFFFFFFu);
      un[i + j] = static_cast<std::uint32_t>(t);
      borrow = static_cast<std::int64_t>(p >> 32) - (t >> 32);
    }
    const std::int64_t t = static_cast<std::int64_t>(un[j + nv]) - borrow;
    un[j + nv] = static_cast<std::uint32_t>(t);
    if (t < 0) {
      // The estimate was one too large: add the divisor back.
      --qhat;
      std::uint64_t carry = 0;
      for (int i = 0; i < nv; ++i) {
        const std::uint64_t sum = static_cast<std::uint64_t>(un[i + j]) + vn[i] + carry;
        un[i + j] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
      }
      // The carry from adding back cancels the borrow that made the top word negative, so its
      // wrap-around is intended.
      un[j + nv] += static_cast<std::uint32_t>(carry);
    }
    q[j] = static_cast<std::uint32_t>(qhat);
  }
  // What is left in un is the shifted remainder, so it is moved back by s. The last step reads
  // un[nv] for its upper bits.
  for (int i = 0; i < nv; ++i) r[i] = (un[i] >> s) | (s ? un[i + 1] << (32 - s) : 0);
}

}  // namespace

// Writing through a volatile pointer keeps the compiler from dropping the stores when the number
// is not read again, which it may do with the plain fill in BnClear. The array keeps its size.
void BnWipe(BigNum& n) {
  volatile std::uint32_t* p = n.words.data();
  for (std::size_t i = 0; i < n.words.size(); ++i) p[i] = 0;
  n.used = 0;
  n.negative = 0;
}

void BnClear(BigNum& n) {
  std::fill(n.words.begin(), n.words.end(), 0u);
  n.used = 0;
  n.negative = 0;
}

// Restores the used invariant after words have been written directly, scanning the whole array,
// and takes the sign off a zero.
void BnRecount(BigNum& n) {
  n.used = Used(n.words.data(), n.Allocated());
  if (!n.used) n.negative = 0;
}

int BnResize(BigNum& n, int count) {
  if (count <= 0) return Fail(kErrBadParameter, kLocResize);
  // The new array is built aside, so a failed allocation leaves the number
  // as it was; the toolkit reports failures and never throws.
  std::vector<std::uint32_t> words;
  try {
    words.assign(static_cast<std::size_t>(count), 0u);
  } catch (const std::bad_alloc&) {
    return Fail(kErrMemory, kLocResize);
  }
  // Growing pads with zero words at the top; shrinking cuts off the top words, so the value is
  // reduced modulo 2^(32 * count). The sign is dropped in both cases.
  const std::size_t keep = std::min(words.size(), n.words.size());
  std::copy(n.words.begin(), n.words.begin() + static_cast<std::ptrdiff_t>(keep), words.begin());
  n.words.swap(words);
  n.negative = 0;
  BnRecount(n);
  return 0;
}

int BnFromBytes(BigNum& n, std::size_t length, const std::uint8_t* bytes) {
  if (length > 4 * kBnWords) return Fail(kErrBadParameter, kLocFromBytes);
  // Checked before the number is cleared, so input that is too large leaves n as it was.
  if (SignificantWords(bytes, length) > n.Allocated()) return Fail(kErrOverflow, kLocFromBytes);
  BnClear(n);
  for (std::size_t i = 0; i < length; ++i) {
    if (!bytes[i]) continue;  // leading zeros may lie beyond a small array
    // The last byte is the lowest. For 01 02 03 04 05 the first byte has bit 32 and goes to
    // words[1], and the other four make words[0] = 0x02030405.
    const std::size_t bit = 8 * (length - 1 - i);
    n.words[bit / 32] |= static_cast<std::uint32_t>(bytes[i]) << (bit % 32);
  }
  BnRecount(n);
  return 0;
}

int BnToBytes(const BigNum& n, std::size_t length, std::uint8_t* out) {
  if (length > 4 * kBnWords - 1) return Fail(kErrBadParameter, kLocToBytes);
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t bit = 8 * (length - 1 - i);
    // Positions beyond the array give zero bytes, so a short number is padded in front. Higher
    // bytes that do not fit in length are left out without an error, and the sign is not written.
    const std::size_t word = bit / 32;
    out[i] = word < n.words.size() ? static_cast<std::uint8_t>(n.words[word] >> (bit % 32)) : 0;
  }
  return 0;
}

int BnFromWords(BigNum& n, int count, const std::uint32_t* words) {
  if (count < 0 || count > kBnWords) return Fail(kErrBadParameter, kLocFromWords);
  if (SignificantWords(words, static_cast<std::size_t>(count)) > n.Allocated())
    return Fail(kErrOverflow, kLocFromWords);
  BnClear(n);
  // The input has its most significant word first, so the index is reversed. Zero words are
  // skipped because leading ones may point past a small array.
  for (int i = 0; i < count; ++i)
    if (words[i]) n.words[static_cast<std::size_t>(count - 1 - i)] = words[i];
  BnRecount(n);
  return 0;
}

int BnToWords(const BigNum& n, int count, std::uint32_t* out) {
  if (count < 0 || count > kBnWords) return Fail(kErrBadParameter, kLocToWords);
  for (int i = 0; i < count; ++i) {
    // Reverses the order again: out[count - 1] receives words[0], and places above the array
    // become zero.
    const int word = count - 1 - i;
    out[i] = word < n.Allocated() ? n.words[static_cast<std::size_t>(word)] : 0;
  }
  return 0;
}

int BnFromHalfwords(BigNum& n, int count, const std::uint16_t* units) {
  if (count < 0 || count > 2 * kBnWords - 1) return Fail(kErrBadParameter, kLocFromHalfwords);
  if (SignificantWords(units, static_cast<std::size_t>(count)) > n.Allocated())
    return Fail(kErrOverflow, kLocFromHalfwords);
  BnClear(n);
  for (int i = 0; i < count; ++i) {
    if (!units[i]) continue;
    // Two units share a word: {1, 2, 3} have bits 32, 16 and 0, giving words[1] = 1 and words[0] =
    // 0x00020003.
    const int bit = 16 * (count - 1 - i);
    n.words[static_cast<std::size_t>(bit / 32)] |= static_cast<std::uint32_t>(units[i])
                                                   << (bit % 32);
  }
  BnRecount(n);
  return 0;
}

// Needs at least one word in the array, which BnResize keeps by refusing counts below one.
void BnSetWord(BigNum& n, std::uint32_t value) {
  BnClear(n);
  n.words[0] = value;
  n.used = value ? 1 : 0;
}

int BnByteLength(const BigNum& n) { return (BnBitLength(n) + 7) / 8; }

// Counts full words below the top one and then the top word's own bits: two used words with a top
// word of 5 give 32 + 3 = 35. The result is right only if the top used word is non-zero.
int BnBitLength(const BigNum& n) {
  if (!n.used) return 0;
  std::uint32_t top = n.words[static_cast<std::size_t>(n.used - 1)];
  int bits = 32 * (n.used - 1);
  while (top) {
    ++bits;
    top >>= 1;
  }
  return bits;
}

int BnTestBit(const BigNum& n, int bit) {
  // Bits outside the array read as 0. Bit 33 becomes b = 32, the lowest bit of words[1].
  if (bit < 1 || bit > 32 * n.Allocated()) return 0;
  const int b = bit - 1;
  return (n.words[static_cast<std::size_t>(b / 32)] >> (b % 32)) & 1;
}

int BnCompareMagnitude(const BigNum& a, const BigNum& b) {
  return CompareWords(a.words.data(), a.used, b.words.data(), b.used);
}

int BnCompare(const BigNum& a, const BigNum& b) {
  // A zero that still carries a sign counts as non-negative, so it compares equal to plain zero.
  const bool na = a.negative && a.used, nb = b.negative && b.used;
  if (na != nb) return na ? -1 : 1;
  const int m = BnCompareMagnitude(a, b);
  return na ? -m : m;
}

// Leaves result's sign as it is; SignedSum sets it afterwards.
int BnAddMagnitude(const BigNum& a, const BigNum& b, BigNum& result) {
  if (!WithinCapacity(a) || !WithinCapacity(b)) return -1;
  const int n = std::max(a.used, b.used);
  std::uint32_t sum[kBnWords + 1] = {};
  std::uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t s = carry + (i < a.used ? a.words[static_cast<std::size_t>(i)] : 0) +
                            (i < b.used ? b.words[static_cast<std::size_t>(i)] : 0);
    sum[i] = static_cast<std::uint32_t>(s);
    carry = s >> 32;
  }
  // The carry takes a word of its own, which is why sum has one word above the capacity. Store
  // then refuses a sum that does not fit the result's array.
  sum[n] = static_cast<std::uint32_t>(carry);
  return Store(result, sum, n + 1, result.negative) ? 0 : -1;
}

// Requires |a| >= |b|, since the final borrow is ignored; SignedSum compares first and swaps the
// operands if needed. The result's sign is left alone.
int BnSubMagnitude(const BigNum& a, const BigNum& b, BigNum& result) {
  if (!WithinCapacity(a)) return Fail(kErrOverflow, kLocSub);
  std::uint32_t diff[kBnWords] = {};
  if (a.used) SubWords(diff, a.words.data(), a.used, b.words.data(), b.used);
  if (!Store(result, diff, a.used, result.negative)) return Fail(kErrOverflow, kLocSub);
  return 0;
}

namespace {

// Signed sum of a and (flip ? -b : b).
int SignedSum(const BigNum& a, const BigNum& b, bool flip, BigNum& result, std::uint32_t location) {
  // Equal signs add the magnitudes; otherwise the smaller is taken from the larger, whose sign
  // wins. For 5 - 8, sa is 0 and sb is 1, so 8 - 5 = 3 is stored as -3. A zero b never counts as
  // negative, even when flipped.
  const int sa = a.negative && a.used;
  const int sb = (b.negative && b.used) != flip && b.used;
  BigNum r;
  if (sa == sb) {
    if (BnAddMagnitude(a, b, r) != 0) return Fail(kErrOverflow, location);
    r.negative = sa;
  } else if (BnCompareMagnitude(a, b) >= 0) {
    if (BnSubMagnitude(a, b, r) != 0) return Fail(kErrOverflow, location);
    r.negative = sa;
  } else {
    if (BnSubMagnitude(b, a, r) != 0) return Fail(kErrOverflow, location);
    r.negative = sb;
  }
  if (!r.used) r.negative = 0;
  result = r;
  return 0;
}

}  // namespace

int BnAdd(const BigNum& a, const BigNum& b, BigNum& result) {
  return SignedSum(a, b, false, result, kLocAdd);
}

int BnSub(const BigNum& a, const BigNum& b, BigNum& result) {
  return SignedSum(a, b, true, result, kLocSub);
}

// The word is unsigned but n may be negative: -3 plus 5 compares 3 with 5 and gives 2.
int BnAddWord(BigNum& n, std::uint32_t value) {
  BigNum w;
  BnSetWord(w, value);
  return SignedSum(n, w, false, n, kLocAddWord);
}

// The result is recounted like every other: `used` never counts leading
// zero words, since IsZero, the comparisons and the byte lengths read it,
// and a zero left with one used word would compare above zero.
int BnSubWord(BigNum& n, std::uint32_t value) {
  BigNum w;
  BnSetWord(w, value);
  return SignedSum(n, w, true, n, kLocSubWord);
}

// Works on the magnitude only: for -7 and 3 the remainder is 1, not -1.
int BnModWord(const BigNum& n, std::uint32_t divisor, std::uint32_t* remainder) {
  if (!divisor) return Fail(kErrDivideByZero, kLocModWord);
  std::uint64_t rem = 0;
  for (int i = n.used - 1; i >= 0; --i)
    rem = (rem << 32 | n.words[static_cast<std::size_t>(i)]) % divisor;
  *remainder = static_cast<std::uint32_t>(rem);
  return 0;
}

int BnMulWord(const BigNum& a, std::uint32_t factor, BigNum& result) {
  std::uint32_t prod[kBnWords] = {};
  std::uint64_t carry = 0;
  for (int i = 0; i < a.used; ++i) {
    // The largest product plus the largest carry is below 2^64, so the sum cannot overflow and the
    // new carry fits in one word.
    const std::uint64_t t = static_cast<std::uint64_t>(a.words[static_cast<std::size_t>(i)]) * factor + carry;
    prod[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  int count = a.used;
  if (carry) {
    if (count >= kBnWords) return Fail(kErrOverflow, kLocMulWord);
    prod[count++] = static_cast<std::uint32_t>(carry);
  }
  Store(result, prod, count, a.negative);
  return 0;
}

int BnDivWord(const BigNum& a, std::uint32_t divisor, BigNum& result) {
  if (!divisor) return Fail(kErrDivideByZero, kLocModWord);
  std::uint32_t quot[kBnWords] = {};
  std::uint64_t rem = 0;
  // Long division from the top word down. The remainder stays below the divisor, so each quotient
  // word fits in 32 bits.
  for (int i = a.used - 1; i >= 0; --i) {
    const std::uint64_t t = rem << 32 | a.words[static_cast<std::size_t>(i)];
    quot[i] = static_cast<std::uint32_t>(t / divisor);
    rem = t % divisor;
  }
  Store(result, quot, a.used, a.negative);
  return 0;
}

int BnMul(const BigNum& a, const BigNum& b, BigNum& result) {
  // The used counts may add up to 128 at most, such as two 64-word factors, and the product needs
  // no more words than that sum.
  if (a.used + b.used > kBnWords - 1) return Fail(kErrOverflow, kLocMul);
  std::uint32_t prod[kBnWords] = {};
  for (int i = 0; i < a.used; ++i) {
    std::uint64_t carry = 0;
    const std::uint64_t x = a.words[static_cast<std::size_t>(i)];
    for (int j = 0; j < b.used; ++j) {
      // Product, earlier column and carry together reach at most 2^64 - 1, so 64 bits suffice.
      const std::uint64_t t = x * b.words[static_cast<std::size_t>(j)] + prod[i + j] + carry;
      prod[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    prod[i + b.used] = static_cast<std::uint32_t>(carry);
  }
  if (!Store(result, prod, a.used + b.used, (a.negative != b.negative) ? 1 : 0))
    return Fail(kErrOverflow, kLocMul);
  return 0;
}

namespace {

// Squares of up to this many words use the schoolbook method; longer ones
// split in halves (Karatsuba), three half-size squares instead of four.
constexpr int kSchoolbookSquareWords = 11;
constexpr int kMaxSquareWords = kBnWords / 2 + 2;  // 64 words, plus a sum's carry word

// r (2n words) = a (n words) squared: each cross product once, doubled,
// then the squares on the diagonal.
void SquareSchoolbookWords(const std::uint32_t* a, int n, std::uint32_t* r) {
  // The output is cleared first, so r must not overlap a. For words {3, 2} the cross product 6
  // doubles to 12 in r[1], and the diagonal adds 9 to r[0] and 4 to r[2].
  std::fill(r, r + 2 * n, 0u);
  for (int i = 0; i < n; ++i) {
    std::uint64_t carry = 0;
    const std::uint64_t x = a[i];
    for (int j = i + 1; j < n; ++j) {
      const std::uint64_t t = x * a[j] + r[i + j] + carry;
      r[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    // A plain assignment is enough, because earlier rows reach no higher than r[i + n - 1].
    r[i + n] = static_cast<std::uint32_t>(carry);
  }
  std::uint32_t top = 0;
  // Doubling loses no bit at the top, as twice the cross products is never more than the full
  // square.
  for (int i = 0; i < 2 * n; ++i) {
    const std::uint32_t next = r[i] >> 31;
    r[i] = r[i] << 1 | top;
    top = next;
  }
  std::uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t x = a[i];
    const std::uint64_t t = x * x;
    const std::uint64_t lo = static_cast<std::uint64_t>(r[2 * i]) + (t & 0xFFFFFFFFu) + carry;
    r[2 * i] = static_cast<std::uint32_t>(lo);
    const std::uint64_t hi = static_cast<std::uint64_t>(r[2 * i + 1]) + (t >> 32) + (lo >> 32);
    r[2 * i + 1] = static_cast<std::uint32_t>(hi);
    carry = hi >> 32;
  }
}

// r[0..n) += a[0..na); returns the carry out of r's top word.
std::uint32_t AddInto(std::uint32_t* r, int n, const std::uint32_t* a, int na) {
  std::uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t t = static_cast<std::uint64_t>(r[i]) + (i < na ? a[i] : 0) + carry;
    r[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
    // Once a is used up and no carry is left, the remaining words of r cannot change.
    if (i >= na && !carry) break;
  }
  return static_cast<std::uint32_t>(carry);
}

// r (2n words) = a (n <= kMaxSquareWords words) squared. With a = hi.B^h +
// lo: a^2 = hi^2.B^2h + ((lo + hi)^2 - lo^2 - hi^2).B^h + lo^2.
void SquareWords(const std::uint32_t* a, int n, std::uint32_t* r) {
  if (n <= kSchoolbookSquareWords) {
    SquareSchoolbookWords(a, n, r);
    return;
  }
  // For an odd n the upper half gets the extra word: n = 13 gives h = 6 and nh = 7. The sum of the
  // halves may carry, hence m = nh + 1.
  const int h = n / 2, nh = n - h, m = nh + 1;
  std::uint32_t sum[kMaxSquareWords] = {};
  std::copy(a + h, a + n, sum);
  sum[nh] = AddInto(sum, nh, a, h);
  // The square of the sum needs its own buffer, because lo^2 and hi^2 fill all of r and must be
  // subtracted before the middle is added in. With lo = 3 and hi = 2 this is 25 - 9 - 4 = 12,
  // twice their product.
  std::uint32_t middle[2 * kMaxSquareWords];
  SquareWords(sum, m, middle);
  SquareWords(a, h, r);               // lo^2 in r[0, 2h)
  SquareWords(a + h, nh, r + 2 * h);  // hi^2 in r[2h, 2n)
  SubWords(middle, middle, 2 * m, r, 2 * h);
  SubWords(middle, middle, 2 * m, r + 2 * h, 2 * nh);
  // The middle term 2.lo.hi has at most n + 1 significant words.
  AddInto(r + h, 2 * n - h, middle, std::min(2 * m, 2 * n - h));
}

}  // namespace

int BnSquareSchoolbook(const BigNum& a, BigNum& result) {
  // Limits the input to 64 words, so the square has at most 128.
  if (2 * a.used > kBnWords) return Fail(kErrOverflow, kLocSquare);
  std::uint32_t sq[kBnWords + 1] = {};
  SquareSchoolbookWords(a.words.data(), a.used, sq);
  if (!Store(result, sq, 2 * a.used, 0)) return Fail(kErrOverflow, kLocSquare);
  return 0;
}

int BnSquare(const BigNum& a, BigNum& result) {
  if (2 * a.used > kBnWords) return Fail(kErrOverflow, kLocSquare);
  // Small inputs go to the schoolbook routine here as well, which avoids the larger buffer.
  if (a.used <= kSchoolbookSquareWords) return BnSquareSchoolbook(a, result);
  std::uint32_t sq[2 * kMaxSquareWords] = {};
  SquareWords(a.words.data(), a.used, sq);
  if (!Store(result, sq, 2 * a.used, 0)) return Fail(kErrOverflow, kLocSquare);
  return 0;
}

int BnShiftLeft(const BigNum& n, int bits, BigNum& result) {
  if (bits < 0 || bits > 32) return Fail(kErrBadParameter, kLocShiftLeft);
  if (!WithinCapacity(n)) return Fail(kErrOverflow, kLocShiftLeft);
  std::uint32_t out[kBnWords + 2] = {};
  for (int i = 0; i < n.used; ++i) {
    // Widening to 64 bits makes a shift by 32 valid: the whole word then moves into the next
    // higher one.
    const std::uint64_t w = static_cast<std::uint64_t>(n.words[static_cast<std::size_t>(i)])
                            << bits;
    out[i] |= static_cast<std::uint32_t>(w);
    out[i + 1] |= static_cast<std::uint32_t>(w >> 32);
  }
  const int used = Used(out, n.used + 1);
  // A word above the capacity is accepted only if it is zero, so a shift fails only when
  // significant bits would be lost.
  if (used > kBnWords || !Store(result, out, used, n.negative))
    return Fail(kErrOverflow, kLocShiftLeft);
  return 0;
}

int BnShiftRight(const BigNum& n, int bits, BigNum& result) {
  if (bits < 0 || bits > 32) return Fail(kErrBadParameter, kLocShiftRight);
  if (!WithinCapacity(n)) return Fail(kErrOverflow, kLocShiftRight);
  std::uint32_t out[kBnWords] = {};
  for (int i = 0; i < n.used; ++i) {
    // Joins each word with the one above, so a shift by 32 simply picks the upper word. Only the
    // magnitude is shifted, so -5 shifted by 1 gives -2, rounded towards zero.
    const std::uint64_t pair =
        static_cast<std::uint64_t>(i + 1 < n.used ? n.words[static_cast<std::size_t>(i + 1)] : 0)
            << 32 |
        n.words[static_cast<std::size_t>(i)];
    out[i] = static_cast<std::uint32_t>(pair >> bits);
  }
  if (!Store(result, out, n.used, n.negative)) return Fail(kErrOverflow, kLocShiftRight);
  return 0;
}

int BnDivide(const BigNum& a, const BigNum& d, BigNum& quotient, BigNum& remainder) {
  // A failed division leaves no stale quotient behind.
  if (!WithinCapacity(a) || !WithinCapacity(d) || d.IsZero()) {
    // Decided before the quotient is cleared, since the quotient may be the same object as a or d.
    const bool zero = WithinCapacity(a) && WithinCapacity(d);
    BnClear(quotient);
    return zero ? Fail(kErrDivideByZero, kLocDiv) : Fail(kErrOverflow, kLocDiv);
  }
  const int sign = (a.negative && a.used) != (d.negative && d.used) ? 1 : 0;
  const int cmp = BnCompareMagnitude(a, d);
  if (cmp < 0) {
    // With |a| < |d| the remainder is a itself. The copy is needed because clearing the quotient
    // would destroy a when the two are the same object.
    const BigNum keep = a;
    BnClear(quotient);
    remainder = keep;
    return 0;
  }
  if (cmp == 0) {
    BnSetWord(quotient, 1);
    quotient.negative = sign;
    BnClear(remainder);
    return 0;
  }
  std::uint32_t q[kBnWords] = {};
  std::uint32_t r[kBnWords] = {};
  DivideWords(a.words.data(), a.used, d.words.data(), d.used, q, r);
  // The sign of a is saved first, because storing the quotient may overwrite a.
  const int aneg = a.negative;
  if (!Store(quotient, q, a.used - d.used + 1, sign) || !Store(remainder, r, d.used, aneg))
    return Fail(kErrOverflow, kLocDiv);
  return 0;
}

// The remainder keeps the sign of a, so -7 by 5 gives -2; a caller that wants a value from 0 to d
// - 1 must add d, as BnModInverse does.
int BnMod(const BigNum& a, const BigNum& d, BigNum& remainder) {
  BigNum q;
  return BnDivide(a, d, q, remainder);
}

int BnQuotient(const BigNum& a, const BigNum& d, BigNum& quotient) {
  BigNum r;
  return BnDivide(a, d, quotient, r);
}

int BnModAdd(const BigNum& a, const BigNum& b, const BigNum& m, BigNum& result) {
  BigNum s;
  if (BnAdd(a, b, s) != 0) return -1;
  // With both operands below m the sum is below 2m, so one subtraction is enough: 5 + 6 modulo 7
  // is 11 - 7 = 4.
  if (BnCompare(s, m) >= 0 && BnSub(s, m, s) != 0) return -1;
  result = s;
  return 0;
}

int BnModSub(const BigNum& a, const BigNum& b, const BigNum& m, BigNum& result) {
  BigNum s;
  if (BnSub(a, b, s) != 0) return -1;
  // The difference lies above -m, so one addition brings it into range: 2 - 5 modulo 7 is -3 + 7 =
  // 4.
  if (s.negative && BnAdd(s, m, s) != 0) return -1;
  result = s;
  return 0;
}

// The full product is formed before the reduction, so BnMul's limit applies to the operands:
// together they may use no more than 128 words.
int BnModMul(const BigNum& a, const BigNum& b, const BigNum& m, BigNum& result) {
  BigNum p;
  if (BnMul(a, b, p) != 0) return -1;
  return BnMod(p, m, result);
}

// The square comes first, so a is limited to 64 words whatever the size of m.
int BnModSquare(const BigNum& a, const BigNum& m, BigNum& result) {
  BigNum p;
  if (BnSquare(a, p) != 0) return -1;
  return BnMod(p, m, result);
}

int BnModInverse(const BigNum& a, const BigNum& m, BigNum& result) {
  if (m.IsZero() || m.negative) return Fail(kErrBadParameter, kLocDiv + 2);
  // Extended Euclid: t0.a = r0 (mod m) throughout.
  BigNum r0 = m, r1, t0, t1, q, tmp, prod;
  if (BnMod(a, m, r1) != 0) return -1;
  // BnMod may leave a negative remainder; after this step r1 is at least 0 and below m.
  if (r1.negative && BnAdd(r1, m, r1) != 0) return -1;
  BnSetWord(t1, 1);
  while (!r1.IsZero()) {
    // For a = 3 and m = 7 the quotients are 2 and 3, t1 goes 1, -2, 7, and the loop ends with r0 =
    // 1 and t0 = -2. Adding m gives 5, and 3 * 5 = 15 is 1 modulo 7.
    if (BnDivide(r0, r1, q, tmp) != 0) return -1;
    r0 = r1;
    // The remainder must leave tmp here, because the next line reuses tmp for the new coefficient.
    r1 = tmp;
    if (BnMul(q, t1, prod) != 0 || BnSub(t0, prod, tmp) != 0) return -1;
    t0 = t1;
    t1 = tmp;
  }
  // Without a common factor of one there is no inverse: the answer is zero.
  if (r0.used != 1 || r0.words[0] != 1) {
    BnClear(result);
    return 0;
  }
  if (t0.negative && BnAdd(t0, m, t0) != 0) return -1;
  result = t0;
  return 0;
}

// Works on a local number, so result changes only on success. A zero from BnModInverse, which
// returns 0 with it, is turned into an error here.
int BnModInverseOrFail(const BigNum& a, const BigNum& m, BigNum& result) {
  BigNum inverse;
  if (BnModInverse(a, m, inverse) != 0) return -1;
  if (inverse.IsZero()) return Fail(kErrBadParameter, kLocDiv + 2);
  result = inverse;
  return 0;
}

}  // namespace DOCDRV
