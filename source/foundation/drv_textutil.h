#pragma once

#include <cstdint>

namespace DOCDRV {

class CString;

// Font style bits found in a name's style suffix.
constexpr std::uint32_t fsItalic = 0x00000001;
constexpr std::uint32_t fsBold = 0x2BC00000;  // weight 700 in bits 20-31

// Drops a subset prefix ("ABCDEF+") and reads a ",Bold", ",Italic" or
// ",BoldItalic" suffix into *style; the plain name goes to out (which holds
// 128 bytes). Returns 1 when a suffix was found or the name has a space.
int ParseFontStyleSuffix(const char* name, std::uint32_t length, char* out, std::uint32_t* style) noexcept;

// The character that follows the backslash when a byte is escaped in a PDF
// literal string (backspace, tab, line feed, form feed, carriage return,
// parentheses, backslash), or 0 for a byte that stands as it is.
inline char LiteralStringEscape(std::uint8_t byte) noexcept {
  switch (byte) {
    case 0x08: return 'b';
    case 0x09: return 't';
    case 0x0A: return 'n';
    case 0x0C: return 'f';
    case 0x0D: return 'r';
    case '(': return '(';
    case ')': return ')';
    case '\\': return '\\';
    default: return 0;
  }
}

// Escapes bytes for a PDF literal string into a new malloc'd, terminated
// buffer (optionally in parentheses); *count becomes the output length.
// Null when memory runs out.
char* EscapeLiteralString(const void* bytes, std::uint32_t* count, bool parentheses) noexcept;

// Writes value right-aligned into a 10-character field, zero-padded to at
// least minDigits digits; returns the number of significant digits.
int FormatDecimal(char* field, std::uint32_t value, int minDigits) noexcept;

// Converts one TrueType name-table string to UTF-16 (big-endian UTF-16 for
// Windows records and texts starting with a 0 byte, else Latin-1), drops
// font-subset prefixes, and stores it in target. Returns 0 or the
// out-of-memory code; a failure on the UTF-16 path throws it.
std::int32_t DecodeFontNameString(std::uint16_t languageId, const std::uint8_t* bytes, std::uint32_t count,
                                  CString& target);

// A colour value (1, 3 or 4 components from 0 to 1) as a packed colour of
// the target model (0 RGB, 1 CMYK, 2 gray); 0 for another count or target.
std::uint32_t ColorValueToPacked(const double* components, std::int32_t count, std::int32_t target) noexcept;
// Each of the four bytes lowered by amount, stopping at 0.
std::uint32_t DarkenPackedColor(std::uint32_t color, std::uint32_t amount) noexcept;

} // namespace DOCDRV
