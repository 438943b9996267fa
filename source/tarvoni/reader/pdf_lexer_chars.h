#pragma once

// Character classes of PDF syntax as the reader sees them.

#include <cstdint>

namespace Tarvoni {

inline bool IsWhiteByte(std::uint8_t c) { return c <= 32; }
inline bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// White space or one of % ( ) / < > [ ] { }: the bytes that end a token.
inline bool IsDelimiter(std::uint8_t c) {
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return c <= 32;
  }
}

inline int HexDigitValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline bool CanStartNumber(int c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

} // namespace Tarvoni
