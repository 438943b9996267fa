/*
 * Scans PDF syntax in byte buffers, with 16-bit variants of some routines, and converts between
 * text and numbers in both directions. Forward scans move a cursor toward an exclusive end
 * pointer, and the larger skippers are built from the smaller ones for names, strings and
 * comments. Array and dictionary skipping call each other under a shared depth limit and jump over
 * literal strings and comments, so brackets inside those are not counted. The byte and 16-bit
 * parsers share templates in which U() turns either kind of unit into an unsigned code. CBitReader
 * carries the unread bits of its last byte from call to call.
 */
#include "foundation/drv_scan.h"

#include <cstdlib>
#include <cstring>

#include "foundation/drv_string.h"

namespace DOCDRV {

namespace {

// Arrays and dictionaries nest inside each other through mutual calls; a
// deeper nesting than this is treated as unclosed (the scan runs to the end)
// so that hostile input cannot exhaust the stack.
constexpr int kMaxNesting = 256;

// Every control code counts as white space, the zero byte included, not just blank, tab and line
// breaks.
inline bool IsSpace(std::uint32_t c) noexcept { return c <= 32; }
inline bool IsDelimiter(std::uint32_t c) noexcept {
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}
inline bool IsTokenEnd(std::uint32_t c) noexcept { return IsSpace(c) || IsDelimiter(c); }
inline bool IsDigit(std::uint32_t c) noexcept { return c >= '0' && c <= '9'; }
// 0xAD is the soft hyphen in Latin-1 and Unicode; it is accepted as a minus.
inline bool IsMinus(std::uint32_t c) noexcept { return c == '-' || c == 0xAD; }
inline bool IsSign(std::uint32_t c) noexcept { return c == '+' || IsMinus(c); }
inline int HexValue(std::uint32_t c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}
// A fixed set for hex text, narrower than IsSpace among the control codes but with 160, the
// no-break space, added. HexToBin stops at a character that is neither in this set nor a hex
// digit.
inline bool IsHexSpace(std::uint32_t c) noexcept {
  return c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 160;
}
// Goes through unsigned char because plain char may be signed: byte 0xAD would otherwise widen to
// 0xFFFFFFAD and match none of the tests above. The 16-bit overload lets the templates below serve
// both kinds of text.
inline std::uint32_t U(char c) noexcept { return static_cast<unsigned char>(c); }
inline std::uint32_t U(std::uint16_t c) noexcept { return c; }

const char* SkipArrayAt(const char* pos, const char* end, int depth) noexcept;
const char* SkipDictAt(const char* pos, const char* end, int depth) noexcept;

const char* SkipCommentAt(const char* p, const char* end) noexcept {
  while (p < end && *p != '\n' && *p != '\r') ++p;
  // The line break itself is left unread; the callers take it as ordinary white space.
  return p;
}

// Returns the position after the matching "]", pos itself if no "[" stands there, or end if the
// array is unclosed. Nested arrays are counted in level within this loop, and only dictionaries
// recurse. Strings are passed whole, so in "[1 [2] (])] x" the bracket in parentheses does not
// count and the result points at the blank before x.
const char* SkipArrayAt(const char* pos, const char* end, int depth) noexcept {
  if (!pos || pos >= end || *pos != '[') return pos;
  if (depth > kMaxNesting) return end;
  int level = 0;
  const char* p = pos;
  while (p < end) {
    char c = *p;
    if (c == '[') {
      if (++level > kMaxNesting) return end;
      ++p;
    } else if (c == ']') {
      ++p;
      if (--level == 0) return p;
    } else if (c == '(') {
      p = SkipPDFString(p, end);
    } else if (c == '<') {
      // A double "<" opens a dictionary, a single one a hex string. Passing depth + 1 is what
      // bounds the recursion when arrays and dictionaries alternate.
      p = (p + 1 < end && p[1] == '<') ? SkipDictAt(p, end, depth + 1) : SkipPDFString(p, end);
    } else if (c == '%') {
      p = SkipCommentAt(p, end);
    } else {
      ++p;
    }
  }
  return end;
}

// Counts single angle brackets rather than pairs: "<<" raises level to 2 and ">>" brings it back
// to 0. A hex string inside goes up and down by one, so it needs no case of its own: in
// "<</A<41>>>" level runs 1, 2, 3, 2, 1, 0. Nested dictionaries stay in this loop; arrays recurse
// through SkipArrayAt.
const char* SkipDictAt(const char* pos, const char* end, int depth) noexcept {
  if (!pos || pos >= end || *pos != '<') return pos;
  if (depth > kMaxNesting) return end;
  int level = 0;
  const char* p = pos;
  while (p < end) {
    char c = *p;
    if (c == '<') {
      ++level;
      ++p;
    } else if (c == '>') {
      ++p;
      if (--level == 0) return p;
    } else if (c == '/') {
      SkipName(p, end);
    } else if (c == '(') {
      p = SkipPDFString(p, end);
    } else if (c == '[') {
      p = SkipArrayAt(p, end, depth + 1);
    } else if (c == '%') {
      p = SkipCommentAt(p, end);
    } else {
      ++p;
    }
  }
  return end;
}

// Returns how many digits went into value, which can be fewer than the digits consumed. RealT
// relies on that pairing: for the fraction "98765432109" value stops at 987654321 with count 9, so
// dividing by 1e9 still gives the right scale.
template <class T>
std::uint32_t DigitsT(const T* pos, const T* end, const T*& cursor, std::uint32_t& value, bool limitCount) noexcept {
  value = 0;
  std::uint32_t count = 0;
  const T* p = pos;
  if (!p || !end) {
    cursor = pos;
    return 0;
  }
  while (p < end && IsDigit(U(*p))) {
    // At 429496728 one more digit gives at most 4294967289, which still fits 32 bits, so value
    // cannot wrap. The count limit is needed separately because leading zeros never make value
    // grow, and MakeDecimal has powers only up to 1e10.
    if (value > 429496728u || (limitCount && count >= 10)) {
      ++p;  // digits past the limit are consumed without effect
      continue;
    }
    value = value * 10 + (U(*p) - '0');
    ++count;
    ++p;
  }
  cursor = p;
  return count;
}

// Needs at least one digit; otherwise it returns false with value 0 and cursor at pos. Since pos
// is passed by value, a caller may hand in the same variable as start and cursor, as RealT does.
template <class T>
bool UIntT(const T* pos, const T* end, const T*& cursor, std::uint32_t& value) noexcept {
  cursor = pos;
  value = 0;
  if (!pos || !end || pos >= end || !IsDigit(U(*pos))) return false;
  // Without the count limit, leading zeros do no harm: "000000000012" gives 12.
  DigitsT(pos, end, cursor, value, false);
  return true;
}

// Moves cursor only on success, so a sign with no digit after it leaves cursor at pos.
// ParseIntPrefix differs in this: it consumes a lone sign.
template <class T>
bool IntT(const T* pos, const T* end, const T*& cursor, std::int32_t& value) noexcept {
  cursor = pos;
  value = 0;
  if (!pos || !end || pos >= end) return false;
  const T* p = pos;
  bool negative = false;
  if (IsSign(U(*p))) {
    negative = IsMinus(U(*p));
    ++p;
  }
  if (p >= end || !IsDigit(U(*p))) return false;
  std::uint32_t v = 0;  // wraps like the 32-bit accumulator it models
  while (p < end && IsDigit(U(*p))) v = v * 10 + (U(*p++) - '0');
  // Negating in unsigned arithmetic avoids signed overflow: "-2147483648" holds 2147483648 here
  // and becomes the smallest 32-bit integer.
  if (negative) v = 0u - v;
  value = static_cast<std::int32_t>(v);
  cursor = p;
  return true;
}

// Works on a local p and publishes it to cursor only at the end, so a failed parse leaves cursor
// at pos and value 0. The sum is built in double and narrowed to F once, on return.
template <class T, class F>
bool RealT(const T* pos, const T* end, const T*& cursor, F& value) noexcept {
  cursor = pos;
  value = 0;
  if (!pos || !end || pos >= end) return false;
  const T* p = pos;
  bool negative = false;
  if (IsMinus(U(*p))) {
    negative = true;
    ++p;
  } else if (U(*p) == '+') {
    ++p;
  }
  std::uint32_t integer = 0;
  // A number may begin with its point: "-.5" takes 0 as the integer part and gives -0.5. Without a
  // point, at least one digit is required.
  if (p < end && U(*p) == '.') {
    integer = 0;
  } else if (!UIntT(p, end, p, integer)) {
    return false;
  }
  double result = static_cast<double>(integer);
  if (p < end && U(*p) == '.') {
    ++p;
    std::uint32_t fraction = 0;
    std::uint32_t digits = DigitsT(p, end, p, fraction, true);
    result = MakeDecimal(integer, fraction, digits);
    // This tail is looked for only after a decimal point. "1.5E-3" gives 1.5 with cursor after the
    // 3, while "1e5" gives 1 with cursor on the e.
    if (p < end && (U(*p) == 'E' || U(*p) == 'e' || U(*p) == '-')) {
      // An exponent is read and ignored: PDF numbers have none.
      ++p;
      if (p < end && IsSign(U(*p))) ++p;
      std::uint32_t ignored;
      UIntT(p, end, p, ignored);
    }
  }
  value = static_cast<F>(negative ? -result : result);
  cursor = p;
  return true;
}

// Digits come out lowest first, so they are collected in tmp and copied in reverse. The do-while
// makes zero print as "0". The buffer must hold up to 12 units: a sign, ten digits and the
// terminator, which the returned length leaves out.
template <class T>
std::uint32_t IntToStrT(T* buffer, std::uint32_t magnitude, bool negative) noexcept {
  char tmp[12];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  std::uint32_t w = 0;
  if (negative) buffer[w++] = '-';
  while (n) buffer[w++] = static_cast<T>(tmp[--n]);
  buffer[w] = 0;
  return w;
}

// Subtracts in unsigned arithmetic because negating the smallest 32-bit integer would overflow; it
// yields 2147483648.
inline std::uint32_t Magnitude(std::int32_t v) noexcept {
  return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

// digits is both a minimum width and, below 8, a cut to the low digits: 0x1234 with 3 gives "234",
// 0xA with 4 gives "000A". With 0 nothing is cut or padded. Width is capped at 16, so the buffer
// needs at most 17 bytes.
std::uint32_t IntToHexT(char* buffer, std::uint32_t value, int digits, const char* alphabet) noexcept {
  if (!buffer) return 0;
  if (digits == 2) {
    buffer[0] = alphabet[(value >> 4) & 15];
    buffer[1] = alphabet[value & 15];
    buffer[2] = 0;
    return 2;
  }
  if (digits < 0) digits = 0;
  if (digits > 16) digits = 16;
  // Widths of 8 and more skip the mask: a 32-bit value has no further digits to cut, and a shift
  // by 32 or more would be undefined.
  if (digits > 0 && digits < 8) value &= (1u << (4 * digits)) - 1;
  char tmp[8];
  int n = 0;
  while (value) {
    tmp[n++] = alphabet[value & 15];
    value >>= 4;
  }
  std::uint32_t w = 0;
  for (int pad = n; pad < digits; ++pad) buffer[w++] = '0';
  while (n) buffer[w++] = tmp[--n];
  // Reached only for value 0 with width 0, which prints as "00".
  if (w == 0) {
    buffer[w++] = '0';
    buffer[w++] = '0';
  }
  buffer[w] = 0;
  return w;
}

// Fills the fields in order and returns true at the first missing one, leaving the later ones at
// the values the caller set beforehand. "D:20240131120000+05'30'" gives tm_year 124, tm_mon 0,
// tm_mday 31, tm_hour 12 and an offset of 5 * 3600 + 30 * 60 = 19800.
template <class T>
bool ParseDateT(const T* p, const T* end, std::tm* t, std::int32_t* offset) noexcept {
  // Reads at most width digits and moves p only on success. The limit keeps adjacent fields apart,
  // since the digits of a date run together without separators.
  auto field = [&](int width, std::uint32_t& v) {
    const T* limit = (end - p) > width ? p + width : end;
    const T* next;
    if (!UIntT(p, limit, next, v)) return false;
    p = next;
    return true;
  };
  // More than 15 units means at least 16, exactly the length of "D:" plus the 14 digits down to
  // the seconds.
  if (end - p <= 15 || U(p[0]) != 'D' || U(p[1]) != ':') return false;
  p += 2;
  std::uint32_t v;
  if (!field(4, v)) return false;
  t->tm_year = static_cast<int>(v) - 1900;
  if (!field(2, v)) return true;
  t->tm_mon = static_cast<int>(v) - 1;
  if (!field(2, v)) return true;
  t->tm_mday = static_cast<int>(v);
  if (!field(2, v)) return true;
  t->tm_hour = static_cast<int>(v);
  if (!field(2, v)) return true;
  t->tm_min = static_cast<int>(v);
  if (!field(2, v)) return true;
  t->tm_sec = static_cast<int>(v);
  if (p >= end) return true;
  std::uint32_t c = U(*p);
  if (c == 'Z') return true;
  int sign = 1;
  if (c == '+' || c == '-') {
    sign = c == '-' ? -1 : 1;
    ++p;
  }
  if (!field(2, v)) return true;
  *offset = sign * static_cast<std::int32_t>(v) * 3600;
  if (p < end && U(*p) == '\'') {
    ++p;
    // The sign applies to the minutes too: "-05'30'" is -18000 - 1800 = -19800.
    if (field(2, v)) *offset += sign * static_cast<std::int32_t>(v) * 60;
  }
  return true;
}

} // namespace

// ---------------------------------------------------------------- skipping

void SkipSpaces(const char*& cursor, const char* end) noexcept {
  if (!cursor) return;
  while (cursor < end && IsSpace(U(*cursor))) ++cursor;
}

void SkipSpacesW(const std::uint16_t*& cursor, const std::uint16_t* end) noexcept {
  if (!cursor) return;
  while (cursor < end && *cursor <= 32) ++cursor;
}

// Does not check for "%"; the caller has to stand on a comment. Skips the rest of the line, then
// the line break and following white space.
void SkipComment(const char*& cursor, const char* end) noexcept {
  if (!cursor) return;
  cursor = SkipCommentAt(cursor, end);
  SkipSpaces(cursor, end);
}

// SkipComment ends by skipping white space, so the loop test sees directly whether another comment
// follows.
const char* SkipSpacesAndComments(const char* cursor, const char* end) noexcept {
  if (!cursor) return cursor;
  SkipSpaces(cursor, end);
  while (cursor < end && *cursor == '%') SkipComment(cursor, end);
  return cursor;
}

// The leading slash is optional, so bare words are passed as well. A second slash ends the name:
// "/A/B" stops at "/B".
void SkipName(const char*& cursor, const char* end) noexcept {
  if (!cursor || cursor >= end) return;
  if (*cursor == '/') ++cursor;
  while (cursor < end && !IsTokenEnd(U(*cursor))) ++cursor;
}

// Takes a minus but no plus, and each part is optional; if nothing fits, cursor stays where it
// was.
void SkipNumber(const char*& cursor, const char* end) noexcept {
  if (!cursor || cursor >= end) return;
  if (*cursor == '-') ++cursor;
  while (cursor < end && IsDigit(U(*cursor))) ++cursor;
  if (cursor < end && *cursor == '.') {
    ++cursor;
    while (cursor < end && IsDigit(U(*cursor))) ++cursor;
  }
}

const char* SkipPDFString(const char* pos, const char* end) noexcept {
  if (!pos || pos >= end) return pos;
  // A hex string has no nesting or escapes, so the first ">" closes it.
  if (*pos == '<') {
    const void* close = std::memchr(pos + 1, '>', static_cast<std::size_t>(end - pos - 1));
    return close ? static_cast<const char*>(close) + 1 : end;
  }
  if (*pos != '(') return pos;
  int depth = 0;
  for (const char* p = pos; p < end; ++p) {
    char c = *p;
    // Steps over the escaped byte so that "\(" and "\)" leave depth alone: "(a\)b(c))x" ends at x.
    // One byte is enough for octal escapes too, as their remaining digits are ordinary characters.
    if (c == '\\') {
      if (++p >= end) break;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return p + 1;
    }
  }
  return end;
}

const char* SkipPDFArray(const char* pos, const char* end) noexcept { return SkipArrayAt(pos, end, 0); }
const char* SkipPDFDict(const char* pos, const char* end) noexcept { return SkipDictAt(pos, end, 0); }

// Counts the three bracket kinds in one depth without pairing them by kind. Starting on "{" it
// returns the position after the closer that brings depth back to 0; if the first bracket met is a
// closer, it returns right after that one.
const char* SkipToClosing(const char* pos, const char* end) noexcept {
  if (!pos || pos >= end) return pos;
  int depth = 0;
  const char* p = pos;
  while (p < end) {
    char c = *p;
    if (c == '/') {
      SkipName(p, end);
      continue;
    }
    if (c == '<' || c == '[' || c == '{') {
      ++depth;
      ++p;
      continue;
    }
    if (c == '>' || c == ']' || c == '}') {
      ++p;
      if (--depth <= 0) return p;
      SkipName(p, end);  // the regular characters right after it
      continue;
    }
    ++p;
  }
  return end;
}

// Returns end for a null or exhausted position. A ">" is not passed, so a caller walking a
// dictionary sees where it closes but must notice that the position did not move. Bytes without a
// case of their own are passed singly.
const char* SkipPDFToken(const char* pos, const char* end) noexcept {
  if (!pos || pos >= end) return end;
  const char* p = pos;
  switch (*p) {
    case '/': SkipName(p, end); return p;
    case '<': return (p + 1 < end && p[1] == '<') ? SkipPDFDict(p, end) : SkipPDFString(p, end);
    case '(': return SkipPDFString(p, end);
    case '[': return SkipPDFArray(p, end);
    case '>': return p;
    default: return p + 1;
  }
}

// For "/K (v)/L" the result points at "/L". White space between key and value is skipped, comments
// are not.
const char* SkipKeyAndValue(const char* pos, const char* end) noexcept {
  if (!pos) return pos;
  SkipName(pos, end);
  SkipSpaces(pos, end);
  return SkipPDFToken(pos, end);
}

// Like SkipKeyAndValue, but also passes comments before the value and whole "{" groups. A ">"
// falls into the default case here and is stepped over.
void SkipPDFValue(const char*& cursor, const char* end) noexcept {
  if (!cursor) return;
  SkipName(cursor, end);
  cursor = SkipSpacesAndComments(cursor, end);
  if (cursor >= end) return;
  switch (*cursor) {
    case '/': SkipName(cursor, end); break;
    case '<': cursor = (cursor + 1 < end && cursor[1] == '<') ? SkipPDFDict(cursor, end) : SkipPDFString(cursor, end); break;
    case '(': cursor = SkipPDFString(cursor, end); break;
    case '[': cursor = SkipPDFArray(cursor, end); break;
    case '{': cursor = SkipToClosing(cursor, end); break;
    default: ++cursor; break;
  }
}

// ---------------------------------------------------------------- strings

char* ParsePDFString(const char* pos, const char* end, std::uint32_t* length, int* hex,
                     std::uint32_t* consumed) noexcept {
  // Optional outputs are pointed at locals so that the code below can write them without null
  // tests. length and consumed are zeroed before the first failure return; hex is set only once
  // the opening delimiter is known.
  std::uint32_t dummyLen, dummyConsumed;
  int dummyHex;
  if (!length) length = &dummyLen;
  if (!consumed) consumed = &dummyConsumed;
  if (!hex) hex = &dummyHex;
  *length = 0;
  *consumed = 0;
  if (!pos || !end || pos >= end) return nullptr;
  if (*pos != '<' && *pos != '(') return nullptr;
  std::size_t cap = 128;
  auto* buf = static_cast<char*>(std::malloc(cap));
  if (!buf) return nullptr;
  std::size_t w = 0;
  const char* p = pos + 1;
  auto put = [&](char c) {
    // Growing while two bytes are still spare keeps room for the terminator after the byte being
    // stored.
    if (w + 2 >= cap) {
      // The result goes into a separate pointer because a failed realloc leaves the old block
      // allocated; buf must still be valid for the free below.
      void* grown = std::realloc(buf, cap + 128);
      if (!grown) return false;
      buf = static_cast<char*>(grown);
      cap += 128;
    }
    buf[w++] = c;
    return true;
  };
  bool failed = false;
  if (*pos == '<') {
    *hex = 1;
    while (p < end && *p != '>' && !failed) {
      // A line break and the white space after it are dropped. Other blanks are stored as they
      // are; HexToBin skips them when the text is decoded.
      if (*p == '\r' || *p == '\n') {
        while (p < end && IsHexSpace(U(*p))) ++p;
        continue;
      }
      failed = !put(*p++);
    }
  } else {
    *hex = 0;
    // Starts at 1 for the parenthesis already passed. Balanced inner ones are stored as text; the
    // one that brings depth to 0 is not.
    int depth = 1;
    while (p < end && !failed) {
      char c = *p;
      if (c == '\\') {
        if (p + 1 >= end) {
          ++p;  // a trailing backslash is dropped
          break;
        }
        char e = p[1];
        p += 2;
        switch (e) {
          case 'n': failed = !put('\n'); break;
          case 'r': failed = !put('\r'); break;
          case 't': failed = !put('\t'); break;
          case 'b': failed = !put('\b'); break;
          case 'f': failed = !put('\f'); break;
          // A backslash before a line break joins the lines and stores nothing; CR LF counts as
          // one break.
          case '\n': break;
          case '\r':
            if (p < end && *p == '\n') ++p;
            break;
          default:
            // p already stands after the first digit, so only the extra digits are added to it.
            // "\053" gives (0 * 8 + 5) * 8 + 3 = 43, a plus sign; of a larger value only the low
            // byte is kept.
            if (IsDigit(U(e))) {
              int count = 0;
              std::uint32_t v = ParseOctalEscape(e, p, end, count);
              p += count;
              failed = !put(static_cast<char>(v & 0xFF));
            } else {
              // Other escapes just lose their backslash. Escaped parentheses and backslashes come
              // this way and so never touch depth.
              failed = !put(e);
            }
            break;
        }
        continue;
      }
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) break;
      }
      failed = !put(c);
      ++p;
    }
  }
  if (failed) {
    std::free(buf);
    *consumed = static_cast<std::uint32_t>(p - pos);
    return nullptr;
  }
  *consumed = static_cast<std::uint32_t>(p - pos);
  // p stands on the closing delimiter, not after it: "(ab)" gives consumed 3 and length 2.
  buf[w] = 0;
  // consumed is already set here, so the null for "()" comes with consumed 1, whereas a position
  // that holds no string leaves it 0.
  if (w == 0) {
    std::free(buf);
    return nullptr;
  }
  // With ten or more unused bytes the text moves to a block of exact size; w + 1 carries the
  // terminator along. Either way the caller owns the block and releases it with free.
  if (cap >= w + 11) {
    auto* exact = static_cast<char*>(std::malloc(w + 1));
    if (!exact) {
      std::free(buf);
      return nullptr;
    }
    std::memcpy(exact, buf, w + 1);
    std::free(buf);
    buf = exact;
  }
  *length = static_cast<std::uint32_t>(w);
  return buf;
}

// ---------------------------------------------------------------- keywords

bool IsPDFKeyword(const char* keyword, const char* pos, const char* end) noexcept {
  if (!keyword || !pos || !end || pos > end) return false;
  std::size_t n = std::strlen(keyword);
  if (static_cast<std::size_t>(end - pos) < n || std::memcmp(keyword, pos, n) != 0) return false;
  // The match must end at the end of data or before white space or a delimiter: "obj" matches
  // "obj<<" but not "object".
  return pos + n == end || IsTokenEnd(U(pos[n]));
}

bool IsPDFKeywordNoCase(const char* keyword, const char* pos, const char* end) noexcept {
  if (!keyword || !pos || !end || pos > end) return false;
  std::size_t n = std::strlen(keyword);
  if (static_cast<std::size_t>(end - pos) < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t a = U(keyword[i]), b = U(pos[i]);
    // Folds only ASCII letters, so the result does not depend on the locale.
    if (a >= 'A' && a <= 'Z') a += 32;
    if (b >= 'A' && b <= 'Z') b += 32;
    if (a != b) return false;
  }
  return pos + n == end || IsTokenEnd(U(pos[n]));
}

// On a match cursor lands after the keyword and the white space behind it; otherwise it does not
// move. FindStrInList needs this, since it tries many keywords on one cursor.
bool MatchToken(const char* keyword, const char*& cursor, const char* end) noexcept {
  if (!IsPDFKeyword(keyword, cursor, end)) return false;
  cursor += std::strlen(keyword);
  SkipSpaces(cursor, end);
  return true;
}

// Tests from both ends inward: for four entries the order is 0, 3, 1, 2. If several entries match,
// the first in this order wins, not the lowest index. A count of 0 gives -1.
template <class Test>
static std::int32_t FindBothEnds(std::int32_t count, Test test) noexcept {
  for (std::int32_t i = 0; i <= count - 1 - i; ++i) {
    if (test(i)) return i;
    if (test(count - 1 - i)) return count - 1 - i;
  }
  return -1;
}

std::int32_t FindKeyword(const char* const* table, std::int32_t count, const char* pos, const char* end) noexcept {
  if (!table) return -1;
  return FindBothEnds(count, [&](std::int32_t i) { return IsPDFKeyword(table[i], pos, end); });
}

std::int32_t FindKeywordNoCase(const char* const* table, std::int32_t count, const char* pos, const char* end) noexcept {
  if (!table) return -1;
  return FindBothEnds(count, [&](std::int32_t i) { return IsPDFKeywordNoCase(table[i], pos, end); });
}

// A match leaves cursor at what follows the keyword. A miss, or a null table, skips the key
// together with its value and returns -1, so that cursor does not stay on an unknown key.
std::int32_t FindStrInList(const char* const* table, std::int32_t count, const char*& cursor, const char* end) noexcept {
  if (table) {
    std::int32_t i = FindBothEnds(count, [&](std::int32_t k) { return MatchToken(table[k], cursor, end); });
    if (i >= 0) return i;
  }
  cursor = SkipKeyAndValue(cursor, end);
  return -1;
}

const char* FindTokenBackward(const char* keyword, const char* start, const char* limit) noexcept {
  if (!keyword || !start || !limit || start <= limit) return nullptr;
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(std::strlen(keyword));
  if (n == 0) return nullptr;
  // Looks one byte back for a backslash; the test against limit comes first so that no byte before
  // it is read.
  auto escaped = [&](const char* q) { return q > limit && q[-1] == '\\'; };
  // k is the keyword byte expected next, running from the last to the first as p moves back. k ==
  // n - 1 means no partial match is pending.
  std::ptrdiff_t k = n - 1;
  const char* p = start - 1;
  while (p >= limit) {
    char c = *p;
    // Groups are skipped only when no partial match is pending. Otherwise the mismatch below
    // resets k first and brings the same byte back here.
    if ((c == '>' || c == ']') && !escaped(p) && k == n - 1) {
      // Skip back over the bracketed group this closer ends.
      int depth = 1;
      --p;
      while (depth > 0) {
        // The group's opener lies before limit, so the search has nothing left to look at.
        if (p < limit) return nullptr;
        char d = *p;
        if ((d == '>' || d == ']') && !escaped(p)) {
          if (depth == 20) return nullptr;  // nested deeper than any real file
          ++depth;
        } else if ((d == '<' || d == '[') && !escaped(p)) {
          --depth;
        }
        --p;
      }
      continue;
    }
    if (c == keyword[k]) {
      if (k == 0) {
        // The byte after the keyword must end the token. A keyword that reaches exactly to start
        // is accepted without reading there.
        const char* after = p + n;
        if (after >= start || IsTokenEnd(U(*after))) return after;
        k = n - 1;
      } else {
        --k;
      }
      --p;
      continue;
    }
    if (k != n - 1) {
      k = n - 1;  // test this byte again against the keyword's last byte
      continue;
    }
    --p;
  }
  return nullptr;
}

// ---------------------------------------------------------------- numbers

std::uint32_t ParseDigits(const char* pos, const char* end, const char*& cursor, std::uint32_t& value) noexcept {
  // The limit of ten counted digits makes the result usable as the digits argument of MakeDecimal.
  return DigitsT(pos, end, cursor, value, true);
}
bool ParseUInt(const char* pos, const char* end, const char*& cursor, std::uint32_t& value) noexcept {
  return UIntT(pos, end, cursor, value);
}
bool ParseInt(const char* pos, const char* end, const char*& cursor, std::int32_t& value) noexcept {
  return IntT(pos, end, cursor, value);
}
std::uint32_t ParseDigitsW(const std::uint16_t* pos, const std::uint16_t* end, const std::uint16_t*& cursor,
                           std::uint32_t& value) noexcept {
  return DigitsT(pos, end, cursor, value, true);
}
bool ParseUIntW(const std::uint16_t* pos, const std::uint16_t* end, const std::uint16_t*& cursor,
                std::uint32_t& value) noexcept {
  return UIntT(pos, end, cursor, value);
}
bool ParseIntW(const std::uint16_t* pos, const std::uint16_t* end, const std::uint16_t*& cursor,
               std::int32_t& value) noexcept {
  return IntT(pos, end, cursor, value);
}
bool ParseFloat(const char* pos, const char* end, const char*& cursor, float& value) noexcept {
  return RealT(pos, end, cursor, value);
}
bool ParseDouble(const char* pos, const char* end, const char*& cursor, double& value) noexcept {
  return RealT(pos, end, cursor, value);
}
bool ParseFloatW(const std::uint16_t* pos, const std::uint16_t* end, const std::uint16_t*& cursor,
                 float& value) noexcept {
  return RealT(pos, end, cursor, value);
}

// Has no failure result: without digits it returns 0, and only cursor tells how much was read.
// Long numbers wrap modulo 2^32.
std::int32_t ParseIntPrefix(const char* pos, const char* end, const char*& cursor) noexcept {
  cursor = pos;
  if (!pos || !end || pos >= end) return 0;
  const char* p = pos;
  bool negative = false;
  if (IsSign(U(*p))) {
    negative = IsMinus(U(*p));
    ++p;
  }
  std::uint32_t v = 0;
  while (p < end && IsDigit(U(*p))) v = v * 10 + (U(*p++) - '0');
  cursor = p;
  return static_cast<std::int32_t>(negative ? 0u - v : v);
}

// Without a hex digit the result is 0 and cursor stays at pos. Beyond eight digits the highest are
// shifted out: "123456789" gives 0x23456789.
std::uint32_t ParseHex(const char* pos, const char* end, const char*& cursor) noexcept {
  cursor = pos;
  if (!pos || !end || pos >= end) return 0;
  std::uint32_t v = 0;
  const char* p = pos;
  for (int h; p < end && (h = HexValue(U(*p))) >= 0; ++p) v = (v << 4) | static_cast<std::uint32_t>(h);
  cursor = p;
  return v;
}

// The caller has already consumed firstDigit, which must be a digit. count is the number of
// further digits used, 0 to 2, and tells the caller how far to advance.
std::uint32_t ParseOctalEscape(char firstDigit, const char* pos, const char* end, int& count) noexcept {
  std::uint32_t v = U(firstDigit) - '0';
  count = 0;
  if (pos && pos < end && IsDigit(U(*pos))) {
    v = v * 8 + (U(*pos) - '0');
    count = 1;
    if (pos + 1 < end && IsDigit(U(pos[1]))) {
      v = v * 8 + (U(pos[1]) - '0');
      count = 2;
    }
  }
  return v;
}

// digits carries the leading zeros that fraction has lost: 3, 5 and 2 give 3 + 5 / 100 = 3.05.
// Counts above 10 use the last power in the table.
double MakeDecimal(std::uint32_t integerPart, std::uint32_t fraction, std::uint32_t digits) noexcept {
  static const double kPowers[11] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
  return static_cast<double>(integerPart) + static_cast<double>(fraction) / kPowers[digits < 10 ? digits : 10];
}

// Pairs hex digits into bytes, even across white space, and stops at the first other character. A
// lone last digit writes no byte. The zero written after the data is not counted in the result,
// hence the extra byte of output.
std::uint32_t HexToBin(const char* text, std::uint8_t* output, std::uint32_t length) noexcept {
  if (!output) return 0;
  std::uint32_t w = 0;
  int pending = -1;
  for (std::uint32_t i = 0; text && i < length; ++i) {
    std::uint32_t c = U(text[i]);
    if (IsHexSpace(c)) continue;
    int h = HexValue(c);
    if (h < 0) break;
    if (pending < 0) {
      pending = h;
    } else {
      output[w++] = static_cast<std::uint8_t>(pending << 4 | h);
      pending = -1;
    }
  }
  output[w] = 0;
  return w;
}

bool ParsePDFDate(const CString& date, std::tm* time, std::int32_t* offset) noexcept {
  if (!time || !offset) return false;
  // Defaults for fields the date leaves out. The day is set to 1 because tm_mday counts from 1,
  // unlike tm_mon.
  std::memset(time, 0, sizeof(*time));
  time->tm_mday = 1;
  *offset = 0;
  std::uint32_t n = date.Length();
  if (!date.Data() || n == 0) return false;
  if (date.IsUnicode()) return ParseDateT(date.Units(), date.Units() + n, time, offset);
  return ParseDateT(date.Bytes(), date.Bytes() + n, time, offset);
}

// ---------------------------------------------------------------- numbers to text

std::uint32_t IntToStr(char* buffer, std::int32_t value) noexcept {
  return buffer ? IntToStrT(buffer, Magnitude(value), value < 0) : 0;
}
std::uint32_t IntToStrW(std::uint16_t* buffer, std::int32_t value) noexcept {
  return buffer ? IntToStrT(buffer, Magnitude(value), value < 0) : 0;
}
// Drops the sign: -5 gives "5".
std::uint32_t AbsToStr(char* buffer, std::int32_t value) noexcept {
  return buffer ? IntToStrT(buffer, Magnitude(value), false) : 0;
}
std::uint32_t UIntToStr(char* buffer, std::uint32_t value) noexcept {
  return buffer ? IntToStrT(buffer, value, false) : 0;
}

// Returns the position of the terminator, so a caller can go on appending there. 100250 gives the
// digits 00250 and, after trimming, ".0025". A value outside 100001 to 199999 writes only the
// terminator. Up to 7 bytes are used.
char* FracDigitsToStr(char* buffer, std::int32_t scaled) noexcept {
  if (!buffer) return buffer;
  char* p = buffer;
  if (scaled > 100000 && scaled < 200000) {
    std::int32_t f = scaled - 100000;
    *p++ = '.';
    // Dividing from 10000 down keeps leading zeros. The trimming after it stops before the point
    // because the fraction is not zero, so one digit at least is not "0".
    for (std::int32_t div = 10000; div > 0; div /= 10) *p++ = static_cast<char>('0' + (f / div) % 10);
    while (p[-1] == '0') --p;
  }
  *p = 0;
  return p;
}

std::uint32_t IntToHex(char* buffer, std::uint32_t value, int digits) noexcept {
  return IntToHexT(buffer, value, digits, "0123456789ABCDEF");
}
std::uint32_t IntToHexLower(char* buffer, std::uint32_t value, int digits) noexcept {
  return IntToHexT(buffer, value, digits, "0123456789abcdef");
}

// ---------------------------------------------------------------- bit reader

bool CBitReader::Read(int n, std::uint32_t& value) noexcept {
  // m_Buffer holds the last partly used byte and m_BitsLeft how many of its low bits are unread.
  // With bytes 0xAB 0xCD, reading 4 bits gives 0xA; reading 8 more takes the left-over 0xB and the
  // top half of 0xCD, giving 0xBC.
  value = 0;
  if (n <= 0) return true;
  if (n > 32) n = 32;
  // Shifting a 32-bit value by 32 is undefined, so the full mask is a case of its own.
  auto mask = [](int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; };
  if (m_BitsLeft >= n) {
    m_BitsLeft -= n;
    value = (m_Buffer >> m_BitsLeft) & mask(n);
    return true;
  }
  // The left-over bits become the top of the result; whole bytes and then part of a byte follow
  // below.
  std::uint32_t v = m_Buffer & mask(m_BitsLeft);
  int need = n - m_BitsLeft;
  m_BitsLeft = 0;
  while (need >= 8) {
    // On failure value stays 0, but bits and bytes already taken are not given back, so the same
    // read cannot simply be repeated.
    if (!m_Cursor || m_Cursor >= m_End) return false;
    v = (v << 8) | *m_Cursor++;
    need -= 8;
  }
  if (need > 0) {
    if (!m_Cursor || m_Cursor >= m_End) return false;
    // Keeps the byte whole and only counts down the unread bits; the mask in a later read removes
    // the part used here.
    m_Buffer = *m_Cursor++;
    m_BitsLeft = 8 - need;
    v = (v << need) | (m_Buffer >> m_BitsLeft);
  }
  value = v;
  return true;
}

} // namespace DOCDRV
