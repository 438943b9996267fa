/*
 * Encodes code points and UTF-16 text as UTF-8, into a caller's buffer or a string. The length
 * function decides the size of each character, and the encoder and the limit check both depend on
 * it. The buffer version encodes an unpaired surrogate as it is, while the string version replaces
 * it.
 */
#include "foundation/drv_utf8.h"

namespace DOCDRV {

std::uint32_t UTF8CharLength(std::uint32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  if (c < 0x200000) return 4;
  if (c < 0x4000000) return 5;
  if (c < 0x80000000) return 6;
  return 0;
}

std::uint32_t UTF8EncodeChar(std::uint8_t* out, std::uint32_t c) {
  static const std::uint8_t kLead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  std::uint32_t n = UTF8CharLength(c);
  // No UTF-8 form exists for these code points: write nothing rather than
  // letting the countdown below start at n - 1 and run far past the buffer.
  if (n == 0) return 0;
  if (n == 1) {
    out[0] = static_cast<std::uint8_t>(c);
    return 1;
  }
  // Fills from the last byte backwards: U+20AC writes AC, then 82, and the remaining 2 goes into
  // the lead E2.
  for (std::uint32_t k = n - 1; k > 0; --k) {
    out[k] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  out[0] = static_cast<std::uint8_t>(kLead[n] | c);
  return n;
}

std::uint32_t UTF16ToUTF8Limited(const std::uint16_t* text, std::uint8_t* out, std::uint32_t limit) {
  std::uint32_t n = 0;
  for (const std::uint16_t* p = text; *p; ++p) {
    std::uint32_t c = *p;
    // Reading p[1] stays within the text, since at worst it is the terminator.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00u);
      ++p;
    }
    std::uint32_t len = UTF8CharLength(c);
    // Only whole characters are written, and no terminator follows them.
    if (n + len > limit) break;
    n += UTF8EncodeChar(out + n, c);
  }
  return n;
}

std::string UTF16ToUTF8String(const std::uint16_t* units, std::size_t count) {
  std::string out;
  out.reserve(count);
  // Four bytes suffice, because UTF-16 cannot express more than U+10FFFF.
  std::uint8_t bytes[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out.append(reinterpret_cast<const char*>(bytes), UTF8EncodeChar(bytes, c));
  }
  return out;
}

std::string UTF16ToUTF8String(const std::uint16_t* text) {
  std::size_t count = 0;
  if (text)
    while (text[count]) ++count;
  return UTF16ToUTF8String(text, count);
}

} // namespace DOCDRV
