/*
 * Reverses byte order, turns numbers into tagged strings and back, and supplies memory, C-string,
 * rectangle and byte-scanning helpers with fixed edge-case rules. Whole values are reversed
 * through swapBytes, while loads and stores at raw addresses go through nstorebytes.
 * Four-character codes combine the big-endian reader and writer with ConvertEncoding. Number
 * formatters fill a stack buffer and hand it to AsciiText, which makes the tagged string.
 * Comparisons that take lengths meet in CompareUnequalLengths when the lengths differ. The only
 * state kept here is a private locale and the byte scanner, both created on first use.
 */
#include "shell/sdk/byte_utils.h"

#include <locale.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace shellsdk {

// Indexed with an unsigned char by utoupper and the folding comparison, so all 256 entries must be
// present and no bounds check is needed.
const unsigned char kMacRomanUpper[256] = {
#include "shell/sdk/mac_roman_upper.inc"
};

// ---- byte order ---------------------------------------------------------

void swapBytes(void* bytes, size_t n) {
  unsigned char* p = static_cast<unsigned char*>(bytes);
  // j is one past the upper byte, so the test also holds for n = 0 without underflow. With n = 5,
  // bytes 0 and 4 swap, then 1 and 3, and the loop stops with the middle byte in place.
  for (size_t i = 0, j = n; i + 1 < j; ++i, --j) {
    const unsigned char t = p[i];
    p[i] = p[j - 1];
    p[j - 1] = t;
  }
}

namespace {
// Works on its own by-value copy, so the caller's variable keeps its order. Reversing twice
// restores the value, which is why one function serves both directions: 0x0A0B0C0D becomes
// 0x0D0C0B0A and back.
template <typename T>
T Reversed(T v) {
  swapBytes(&v, sizeof v);
  return v;
}
}  // namespace

uint32_t uhtonl(uint32_t v) { return Reversed(v); }
int32_t SwapEndianLong(int32_t v) { return Reversed(v); }
uint32_t SwapEndianULong(uint32_t v) { return Reversed(v); }
uint16_t uhtons(uint16_t v) { return Reversed(v); }
int16_t SwapEndianShort(int16_t v) { return Reversed(v); }
int64_t SwapEndianLongLong(int64_t v) { return Reversed(v); }
double SwapEndianDouble(double d) { return Reversed(d); }
double uhtond(double d) { return Reversed(d); }

// Copies and reverses in one pass. The two ranges must not overlap: reversing in place would
// overwrite source bytes before they are read, which is the job of swapBytes instead.
void nstorebytes(void* dst, const void* src, size_t n) {
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  for (size_t i = 0; i < n; ++i) d[i] = s[n - 1 - i];
}

void nstorelong(void* dst, uint32_t v) { nstorebytes(dst, &v, 4); }
void nstoreshort(void* dst, uint16_t v) { nstorebytes(dst, &v, 2); }

// Goes byte by byte, so p may have any alignment. The bytes 01 02 03 04 load as 0x01020304 on a
// little-endian processor.
uint32_t nloadlong(const void* p) {
  uint32_t v;
  nstorebytes(&v, p, 4);
  return v;
}
void nloadlong(uint32_t* out, const void* p) { *out = nloadlong(p); }

uint16_t nloadshort(const void* p) {
  uint16_t v;
  nstorebytes(&v, p, 2);
  return v;
}
void nloadshort(uint16_t* out, const void* p) { *out = nloadshort(p); }

void hstoredouble8(void* p, double d) { std::memcpy(p, &d, 8); }

double hloaddouble8(const void* p) {
  double d;
  nstorebytes(&d, p, 8);
  return d;
}

uint32_t ReadLongAsBits(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  // Each byte is widened to 32 bits before its shift, since shifting a promoted int by 24 could
  // reach the sign bit. Shifts make the result independent of processor order: 12 34 56 78 gives
  // 0x12345678.
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

uint32_t ReadShortAsBits(const void* p) { return *static_cast<const unsigned char*>(p); }

string WriteLongAsBits(uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  return MakeString(b, 4, kEncodingASCII);
}

string WriteShortAsBits(uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  return MakeString(b, 2, kEncodingASCII);
}

uint32_t StringToFourCharCode(const string& s) {
  const string roman = ConvertEncoding(s, kEncodingMacRoman);
  if (roman.Length() != 4) return 0x3F3F3F3F;
  return ReadLongAsBits(roman.CString());
}

string FourCharCodeToString(uint32_t v) {
  string s = WriteLongAsBits(v);
  // Changes only the tag and leaves the four bytes alone; 0x61626364 reads "abcd". WriteLongAsBits
  // tags its result ASCII, which would not cover bytes above 0x7F.
  s.SetEncoding(kEncodingMacRoman);
  return s;
}

// ---- numbers to text ----------------------------------------------------

namespace {
string AsciiText(const char* text) { return MakeString(text, std::strlen(text), kEncodingASCII); }
}  // namespace

// Takes a signed value, so -5 gives "-5". The longest result, "-2147483648", needs 12 bytes with
// its terminator.
string ultoa(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(v));
  return AsciiText(buf);
}

string uulltoa(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
  return AsciiText(buf);
}

string ulltoa(int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  return AsciiText(buf);
}

string ultohexa(uint32_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buf[9];
  // Fills from the right, one hex digit for each low nibble, and always writes eight digits:
  // 0x1A2B gives "00001A2B".
  for (int i = 7; i >= 0; --i) {
    buf[i] = kDigits[v & 0xF];
    v >>= 4;
  }
  buf[8] = 0;
  return AsciiText(buf);
}

string udtoa(double d, bool exponentForm) {
  char buf[512];
  std::snprintf(buf, sizeof buf, exponentForm ? "%e" : "%g", d);
  return AsciiText(buf);
}

// ---- text to numbers ----------------------------------------------------

int64_t uatoll(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  // At most one sign is accepted, and digits must follow it directly: " -42x" gives -42, while "-
  // 5" gives 0. Parsing stops at the first other character without reporting it.
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint64_t value = 0;  // unsigned: wraps instead of overflowing
  while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<uint64_t>(*p++ - '0');
  return static_cast<int64_t>(negative ? 0 - value : value);
}

// Keeps the low 32 bits of the 64-bit result, so "4294967297" gives 1 rather than a clamped value.
int32_t uatol(const char* text) { return static_cast<int32_t>(uatoll(text)); }

int32_t uatol(const char* text, size_t n) {
  if (!text) return 0;
  size_t i = 0;
  while (text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // A sign with no digit after it, or a sign that uses up the whole length, counts as no number
  // and gives 0.
  if (i >= n || text[i] < '0' || text[i] > '9') return 0;
  uint32_t value = 0;
  // The index is tested before the byte is read, so digits need no terminator: "12345" with n = 3
  // gives 123.
  while (i < n && text[i] >= '0' && text[i] <= '9')
    value = value * 10 + static_cast<uint32_t>(text[i++] - '0');
  return static_cast<int32_t>(negative ? 0 - value : value);
}

double uatod(const char* text) {
  if (!text) return 0.0;
  // A private "C" locale: the decimal point is always '.', and the process
  // locale, which belongs to the host, is left alone.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // If the private locale cannot be created, parsing falls back to the process locale and its
  // decimal point. The locale object is made once and kept.
  if (!cLocale) return std::strtod(text, nullptr);
  return strtod_l(text, nullptr, cLocale);
}

// ---- memory and C strings -----------------------------------------------

void umemcpy(void* dst, const void* src, size_t n) {
  // memmove allows overlapping ranges. The length test keeps null pointers away from the library
  // when there is nothing to copy.
  if (n) std::memmove(dst, src, n);
}
void umemset(void* p, int c, size_t n) {
  if (n) std::memset(p, c, n);
}
void umemzero(void* p, size_t n) {
  if (n) std::memset(p, 0, n);
}

void pstrcpy(unsigned char* dst, const unsigned char* src) {
  // The first byte is the text length, so length + 1 bytes are copied: 3 'a' 'b' 'c' moves four.
  // The destination may need up to 256 bytes.
  std::memmove(dst, src, static_cast<size_t>(src[0]) + 1);
}

long umemcmp(const void* haystack, const void* needle, size_t needleLength,
             size_t haystackLength) {
  // An empty needle is found at the start.
  if (needleLength == 0) return 0;
  const unsigned char* h = static_cast<const unsigned char*>(haystack);
  const unsigned char* n = static_cast<const unsigned char*>(needle);
  size_t matched = 0;
  for (size_t i = 0; i < haystackLength; ++i) {
    if (h[i] == n[matched]) {
      if (++matched == needleLength) return static_cast<long>(i + 1 - needleLength);
    } else {
      matched = 0;
    }
  }
  return -1;
}

size_t ustrlen(const char* s) { return std::strlen(s); }
char* ustrcpy(char* dst, const char* src) { return std::strcpy(dst, src); }
int ustrcmp(const char* a, const char* b) { return std::strcmp(a, b); }

void ustrcat(char** dst, const char* src) {
  char* end = *dst + std::strlen(*dst);
  // Measured before anything moves, because appending a string to itself overwrites its
  // terminator. *dst is neither reallocated nor changed, so the buffer must already have room for
  // both texts and the final zero.
  const size_t n = std::strlen(src);
  std::memmove(end, src, n);
  end[n] = 0;
}

namespace {
// The rules shared by the length-aware comparisons when the lengths differ.
int CompareUnequalLengths(const char* a, size_t aLength, const char* b, size_t bLength,
                          bool fold) {
  // An empty text sorts before any other. Both checks come before the loop, so the pointer of an
  // empty side is not read.
  if (bLength == 0) return aLength ? 1 : 0;
  if (aLength == 0) return -1;
  const size_t n = aLength < bLength ? aLength : bLength;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (fold) {
      x = kMacRomanUpper[x];
      y = kMacRomanUpper[y];
    }
    // Bytes are ordered as signed values, so 0x80 (-128) sorts before 'A' (65).
    const signed char sx = static_cast<signed char>(x);
    const signed char sy = static_cast<signed char>(y);
    if (sx != sy) return sx > sy ? 1 : -1;
  }
  // Reached when the shorter text is a prefix of the longer one; the longer sorts after, so "ab"
  // against "abc" gives -1.
  return aLength > bLength ? 1 : -1;
}
}  // namespace

int ustrcmp(const char* a, size_t aLength, const char* b, size_t bLength) {
  if (aLength == bLength) return aLength ? std::strncmp(a, b, aLength) : 0;
  return CompareUnequalLengths(a, aLength, b, bLength, false);
}

int ustrcmpi(const char* a, const char* b) {
  // Two null pointers are equal, and null sorts before any text, even an empty one.
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  return strcasecmp(a, b);
}

int ustrcmpi(const char* a, size_t aLength, const char* b, size_t bLength) {
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  if (aLength == bLength) return aLength ? strncasecmp(a, b, aLength) : 0;
  return CompareUnequalLengths(a, aLength, b, bLength, true);
}

unsigned char utoupper(unsigned char byte) { return kMacRomanUpper[byte]; }

// ---- rectangles ---------------------------------------------------------

bool InRect(const ZJ::Rect& a, const ZJ::Rect& b) {
  // Shared edges count as inside, so a rectangle lies in itself.
  return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

bool SmallerRect(const ZJ::Rect& a, const ZJ::Rect& b) {
  // Both width and height must be strictly smaller: 10 by 10 against 10 by 20 is false. A false
  // answer therefore does not mean that b is the smaller one.
  return (a.right - a.left) < (b.right - b.left) && (a.bottom - a.top) < (b.bottom - b.top);
}

// ---- byte scanning ------------------------------------------------------

bool VectorStuffScalarImp::ContainsOnlyLowBytes(const unsigned char* bytes, size_t count) const {
  // Stops at the first byte of 0x80 or above. An empty range answers true.
  for (size_t i = 0; i < count; ++i)
    if (bytes[i] & 0x80) return false;
  return true;
}

const VectorStuffImp* VectorStuff() {
  // Created on first use and never deleted, so it stays usable while other statics are destroyed
  // at exit. Callers must not delete it.
  static const VectorStuffScalarImp* gVectorStuff = new VectorStuffScalarImp;
  return gVectorStuff;
}

}  // namespace shellsdk
