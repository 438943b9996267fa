#pragma once

// Small scanners over the PostScript text of Type 1 programs. Every one stops
// at the end pointer; nested structures are skipped with a bounded depth so
// hostile programs cannot recurse.

#include <cstdint>
#include <cstring>

namespace DRV_FONT {
namespace Type1Text {

inline bool IsWhite(std::uint8_t c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0 || c == 8 || c == 0xA0;
}
inline bool IsDelim(std::uint8_t c) noexcept {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}
inline bool IsDigit(std::uint8_t c) noexcept { return c >= '0' && c <= '9'; }
inline int HexValue(std::uint8_t c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline void SkipWhite(const std::uint8_t*& p, const std::uint8_t* end) noexcept {
  while (p < end && IsWhite(*p)) ++p;
}
// A name or keyword token.
inline void SkipName(const std::uint8_t*& p, const std::uint8_t* end) noexcept {
  while (p < end && !IsWhite(*p) && !IsDelim(*p)) ++p;
}
inline void SkipComment(const std::uint8_t*& p, const std::uint8_t* end) noexcept {
  while (p < end && *p != '\r' && *p != '\n') ++p;
}
// A literal string from its '(' with nested parentheses and escapes.
inline void SkipString(const std::uint8_t*& p, const std::uint8_t* end) noexcept {
  int depth = 0;
  while (p < end) {
    const std::uint8_t c = *p++;
    if (c == '\\') {
      if (p < end) ++p;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return;
    }
  }
}
inline void SkipHexString(const std::uint8_t*& p, const std::uint8_t* end) noexcept {
  while (p < end && *p != '>') ++p;
  if (p < end) ++p;
}
// A procedure or array from its opening '{' or '[' to the matching close;
// strings and comments inside are skipped whole.
inline void SkipNested(const std::uint8_t*& p, const std::uint8_t* end) noexcept {
  long depth = 0;
  while (p < end) {
    const std::uint8_t c = *p;
    if (c == '(') {
      SkipString(p, end);
      continue;
    }
    if (c == '%') {
      SkipComment(p, end);
      continue;
    }
    ++p;
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth <= 0) return;
    }
  }
}
// A dictionary from its "<<" to the matching ">>"; strings, hexadecimal
// strings and comments inside are skipped whole.
inline void SkipDictionary(const std::uint8_t*& p, const std::uint8_t* end) noexcept {
  long depth = 0;
  while (p < end) {
    const std::uint8_t c = *p;
    if (c == '(') {
      SkipString(p, end);
    } else if (c == '%') {
      SkipComment(p, end);
    } else if (c == '<' && end - p >= 2 && p[1] == '<') {
      p += 2;
      ++depth;
    } else if (c == '<') {
      SkipHexString(p, end);
    } else if (c == '>' && end - p >= 2 && p[1] == '>') {
      p += 2;
      if (--depth <= 0) return;
    } else {
      ++p;
    }
  }
}
// The end of the separator after the eexec keyword (p is the byte after
// it): blanks that close the keyword's line together with the line end (CR
// LF, a lone CR or LF); without a line end, the one white-space byte that
// ends the keyword.
inline const std::uint8_t* SkipEexecSeparator(const std::uint8_t* p, const std::uint8_t* end) noexcept {
  const std::uint8_t* q = p;
  while (q < end && (*q == ' ' || *q == '\t')) ++q;
  if (q < end && *q == '\r') return q + 1 < end && q[1] == '\n' ? q + 2 : q + 1;
  if (q < end && *q == '\n') return q + 1;
  return p < end && IsWhite(*p) ? p + 1 : p;
}
// The keyword at p as a whole word.
inline bool IsKeyword(const std::uint8_t* p, const std::uint8_t* end, const char* word) noexcept {
  const std::size_t n = std::strlen(word);
  if (static_cast<std::size_t>(end - p) < n || std::memcmp(p, word, n) != 0) return false;
  return p + n == end || IsWhite(p[n]) || IsDelim(p[n]);
}

} // namespace Type1Text
} // namespace DRV_FONT
