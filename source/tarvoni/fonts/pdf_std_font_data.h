#pragma once

#include <cstdint>

namespace Tarvoni {

// The 14 standard fonts, numbered Courier 0..3, Helvetica 4..7, Times 8..11
// (regular, bold, oblique/italic, bold oblique/italic), Symbol 12 and
// ZapfDingbats 13. Their metrics are built in so documents can use them
// without a font file.
constexpr std::uint32_t kStdFontCount = 14;
constexpr std::uint32_t kStdHelvetica = 4;
constexpr std::uint32_t kStdSymbol = 12;
constexpr std::uint32_t kStdZapfDingbats = 13;
constexpr std::uint16_t kStdBulletGlyph = 219;  // bullet in the text glyph set

// One row of the font table; lengths in 1/1000 of the font size.
struct TStdFontRow {
  const char* FontName;
  const char* FullName;
  const char* Family;
  std::uint32_t BaseStyle;   // weight << 20, bit value 1 italic
  const char* FormResName;   // resource name of a form-field font
  std::uint32_t CodePage;    // code page of the built-in encoding
  std::int32_t Weight;
  std::int32_t Ascent;
  std::int32_t Descent;
  std::int32_t CapHeight;
  std::int32_t ItalicAngle;
  std::int32_t StrikeoutPosition;
  std::int32_t FontBBox[4];  // left, bottom, right, top
};

// A kerning pair between two glyph indices; the value is added to the
// advance of the left glyph (negative brings the glyphs closer).
struct TStdKernPair {
  std::uint8_t Left;
  std::uint8_t Right;
  std::int16_t Value;
};

// Generated glyph data of one font: tables indexed by glyph index. The text
// fonts share one glyph set sorted by Unicode value; Symbol and ZapfDingbats
// have glyph i at code 32 + i and Unicode U+F020 + i.
struct TStdFontData {
  const std::uint16_t* Widths;
  const char* const* GlyphNames;
  const std::uint16_t* GlyphUnicodes;  // ascending
  std::uint16_t GlyphCount;
  const TStdKernPair* Kerning;         // sorted by (Left, Right)
  std::uint32_t KernCount;
};

extern const TStdFontRow kStdFontRows[kStdFontCount];
extern const TStdFontData kStdFontData[kStdFontCount];

constexpr std::int32_t kStdUnderlinePosition = -100;
constexpr std::int32_t kStdUnderlineThickness = 50;
constexpr std::int32_t kStdStrikeoutThickness = 50;

// Glyph index of a Unicode value in a font's glyph set, or -1.
int StdFontGlyphOf(std::uint32_t fontIndex, std::uint32_t unicode) noexcept;

// Kerning value of a glyph pair in font units, 0 when the pair has none.
std::int32_t StdFontKerning(std::uint32_t fontIndex, std::uint16_t left, std::uint16_t right) noexcept;

} // namespace Tarvoni
