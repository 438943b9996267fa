#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarvoni {

// Text encoding and measurement for one of the 14 standard fonts: maps the
// 8-bit codes of the font's code page, or UTF-16 text, to glyphs and sums
// their advances with character spacing, word spacing, horizontal scaling
// and, on request, the fonts' pair kerning.
class CStdFontText {
 public:
  // Loads font index 0..13 for a code page (cp1252, cpSymbol, cpUnicode,
  // cpMacRoman, cpAdobeStd or cpPDFDoc). 0, or -(E_VALUE_ERROR | 163) for
  // another code page, -(E_VALUE_ERROR | 8) for a bad index; a failed load
  // leaves the object unchanged.
  std::int32_t Load(std::uint32_t index, std::uint32_t codePage) noexcept;

  std::int32_t StdIndex() const noexcept { return m_Index; }
  std::uint32_t CodePage() const noexcept { return m_CodePage; }
  std::uint32_t EncodingCodePage() const noexcept { return m_EncodingCodePage; }
  bool IsSymbolic() const noexcept { return m_Index >= 12; }

  // Font size in text space units; widths are returned in text space.
  void SetFontSize(double size) noexcept { m_Scale = size * 0.001; }
  double Scale() const noexcept { return m_Scale; }

  std::uint16_t CodeToUnicode(std::uint8_t code) const noexcept { return m_CodeToUnicode[code]; }
  std::uint16_t CodeGlyph(std::uint8_t code) const noexcept { return m_CodeGlyph[code]; }
  std::uint16_t CodeWidth(std::uint8_t code) const noexcept { return m_CodeWidth[code]; }
  std::uint16_t GlyphWidth(std::uint16_t glyph) const noexcept;

  // The code of a Unicode value: values up to 0xFF are their own code; else
  // the upper half of the table is searched; a value of the symbol range
  // U+F000..U+F8FF is returned as is (its low byte is the code); anything
  // else gives '?' and counts as missing.
  std::uint32_t UnicodeToCode(std::uint32_t unicode) const noexcept;
  // The same search without the fallbacks: 0 when not found.
  std::uint8_t FindCode(std::uint32_t unicode) const noexcept;

  // Width of 8-bit text in the font's code page, and of UTF-16 text. With n
  // characters and s spaces: (sum * Scale + s * ws + (n - 1) * cs) * hs / 100;
  // 0 for empty text. With kerning the pair values of neighbouring glyphs
  // are added to the sum.
  double GetTextWidthA(const char* text, std::size_t length, double cs, double ws, double hs,
                       bool kerning = false) const noexcept;
  double GetTextWidthW(const std::uint16_t* text, std::size_t length, double cs, double ws, double hs,
                       bool kerning = false) const noexcept;
  // Width of codes as written into a string: every code carries the
  // character spacing. (n * cs + sum * Scale + s * ws) * hs / 100.
  double GetCodeStringWidth(const std::uint8_t* codes, std::size_t length, double cs, double ws,
                            double hs) const noexcept;

  // Kerning of two codes in font units (0 without a pair).
  std::int32_t CodeKerning(std::uint8_t left, std::uint8_t right) const noexcept;

 private:
  double Finish(std::uint64_t sum, std::int64_t kern, std::size_t n, std::size_t spaces, double cs, double ws,
                double hs) const noexcept;

  std::int32_t m_Index{-1};
  std::uint32_t m_CodePage{0};
  std::uint32_t m_EncodingCodePage{0};
  double m_Scale{0.001};
  std::uint8_t m_SpaceCode{32};
  std::uint16_t m_CodeToUnicode[256] = {};
  std::uint16_t m_CodeGlyph[256] = {};
  std::uint16_t m_CodeWidth[256] = {};
};

} // namespace Tarvoni
