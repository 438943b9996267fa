/*
 * Translates single text bytes between WinAnsi and PDFDocEncoding by way of a 16-bit Unicode
 * value, and narrows Unicode to WinAnsi by searching the same high-half table in reverse; a value
 * with no byte in the target becomes '?'.
 */
#pragma once

// Interim byte translations for the formatted output until the engine's code
// tables are merged; this file goes away then.

#include <cstdint>

namespace DOCDRV {
namespace interim {

inline const std::uint16_t* WinAnsiHighHalf() {
  // WinAnsiEncoding 0x80 to 0x9F; undefined codes give the bullet.
  static const std::uint16_t t[32] = {
      0x20AC, 0x2022, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x2022, 0x017D, 0x2022, 0x2022, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x2022, 0x017E, 0x0178};
  return t;
}

inline std::uint16_t WinAnsiToUnicode(std::uint8_t b) {
  if (b == 0x7F) return 0x2022;
  if (b >= 0x80 && b < 0xA0) return WinAnsiHighHalf()[b - 0x80];
  return b;
}

inline std::uint8_t UnicodeToPDFDocByte(std::uint16_t u) {
  static const std::uint16_t low[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  static const std::uint16_t high[33] = {
      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
      0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
      0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};
  // The no-break space becomes a plain space. 0xAD is kept out of the identity range below and
  // stands in neither table, so it ends as '?'.
  if (u == 0xA0) return 0x20;
  if (u < 0x80 || (u > 0xA0 && u <= 0xFF && u != 0xAD)) return static_cast<std::uint8_t>(u);
  for (int k = 0; k < 8; ++k)
    if (low[k] == u) return static_cast<std::uint8_t>(0x18 + k);
  // Index 32 maps to byte 0xA0, one past the 0x80 to 0x9F block. The zero entry cannot match,
  // because u = 0 has already returned above.
  for (int k = 0; k < 33; ++k)
    if (high[k] == u) return static_cast<std::uint8_t>(0x80 + k);
  return '?';
}

inline std::uint8_t WinAnsiToPDFDoc(std::uint8_t b) { return UnicodeToPDFDocByte(WinAnsiToUnicode(b)); }

inline std::uint8_t UnicodeToWinAnsiByte(std::uint32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<std::uint8_t>(u);
  // The bullet also fills the undefined slots, so only index 0x15 may match it: 0x2022 gives 0x95,
  // not 0x81.
  for (int k = 0; k < 32; ++k)
    if (WinAnsiHighHalf()[k] == u && !(u == 0x2022 && k != 0x15)) return static_cast<std::uint8_t>(0x80 + k);
  return '?';
}

} // namespace interim
} // namespace DOCDRV
