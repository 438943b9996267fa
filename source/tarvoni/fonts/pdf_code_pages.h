#pragma once

#include <cstdint>

namespace Tarvoni {

// Engine code pages of the single-byte fonts.
enum TStdCodePage : std::uint32_t {
  cp1252 = 2,
  cpSymbol = 22,
  cpUnicode = 39,
  cpMacRoman = 62,
  cpAdobeStd = 63,
  cpGlyphIndexes = 65,
  cpPDFDoc = 66,
  cpDingbats = 68,
};

// Fills table[c] with the Unicode value of code c in the code page. Symbolic
// code pages (cpSymbol, cpDingbats) give base + c. False for a code page
// without a built-in 8-bit table (the table is left unchanged).
bool FillCodePageTable(std::uint32_t codePage, std::uint16_t base, std::uint16_t table[256]) noexcept;

// Windows-1252 code of a Unicode value; '?' when the code page lacks it.
std::uint8_t UnicodeToWinAnsi(std::uint32_t unicode) noexcept;

} // namespace Tarvoni
