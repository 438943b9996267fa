/*
 * Keeps the fixed descriptor values of the standard fonts and answers two questions about their
 * glyphs: which glyph shows a Unicode value, and how far a glyph pair is kerned. Both lookups take
 * a font number, pick its entry in kStdFontData and run a binary search, so they depend on those
 * tables staying sorted. They only read constant data and report a miss through their return
 * value, never by throwing.
 */
#include <algorithm>

#include "tarvoni/fonts/pdf_std_font_data.h"

namespace Tarvoni {

// The row position is the font number, so rows must not be reordered. BaseStyle carries its own
// weight: 0x19000000 >> 20 is 400 and 0x2BC00000 >> 20 is 700, while the Weight column of the
// regular fonts holds 500.
const TStdFontRow kStdFontRows[kStdFontCount] = {
    {"Courier", "Courier", "Courier", 0x19000000, "/Cour", 2, 500, 629, -157, 562, 0, 281, {-6, -249, 639, 803}},
    {"Courier-Bold", "Courier Bold", "Courier", 0x2BC00000, "/CoBo", 2, 700, 629, -157, 562, 0, 281, {-88, -249, 697, 811}},
    {"Courier-Oblique", "Courier Oblique", "Courier", 0x19000001, "/CoOb", 2, 500, 629, -157, 562, -12, 281, {-6, -249, 639, 803}},
    {"Courier-BoldOblique", "Courier Bold Oblique", "Courier", 0x2BC00001, "/CoBO", 2, 700, 629, -157, 562, -12, 281, {-88, -249, 697, 811}},
    {"Helvetica", "Helvetica", "Helvetica", 0x19000000, "/Helv", 2, 500, 718, -207, 718, 0, 259, {-166, -225, 1000, 931}},
    {"Helvetica-Bold", "Helvetica Bold", "Helvetica", 0x2BC00000, "/HeBo", 2, 700, 718, -207, 718, 0, 259, {-170, -228, 1003, 962}},
    {"Helvetica-Oblique", "Helvetica Oblique", "Helvetica", 0x19000001, "/HeOb", 2, 500, 718, -207, 718, -12, 259, {-166, -225, 1000, 931}},
    {"Helvetica-BoldOblique", "Helvetica Bold Oblique", "Helvetica", 0x2BC00001, "/HeBO", 2, 700, 718, -207, 718, -12, 259, {-170, -228, 1003, 962}},
    {"Times-Roman", "Times Roman", "Times", 0x19000000, "/TiRo", 2, 500, 683, -217, 662, 0, 231, {-168, -218, 1000, 898}},
    {"Times-Bold", "Times Bold", "Times", 0x2BC00000, "/TiBo", 2, 700, 683, -217, 676, 0, 238, {-168, -218, 1000, 935}},
    {"Times-Italic", "Times Italic", "Times", 0x19000001, "/TiIt", 2, 500, 683, -217, 653, -12, 226, {-169, -217, 1010, 883}},
    {"Times-BoldItalic", "Times Bold Italic", "Times", 0x2BC00001, "/TiBI", 2, 700, 683, -217, 669, -12, 234, {-200, -218, 996, 921}},
    {"Symbol", "Symbol", "Symbol", 0x19000000, "/Symb", 22, 500, 1010, -293, 717, 0, 258, {-180, -293, 1090, 1010}},
    {"ZapfDingbats", "ITC Zapf Dingbats", "ZapfDingbats", 0x19000000, "/ZaDb", 22, 500, 820, -143, 677, 0, 338, {-1, -143, 981, 820}},
};

int StdFontGlyphOf(std::uint32_t fontIndex, std::uint32_t unicode) noexcept {
  if (fontIndex >= kStdFontCount) return -1;
  const TStdFontData& font = kStdFontData[fontIndex];
  const std::uint16_t* end = font.GlyphUnicodes + font.GlyphCount;
  // The comparison is done in 32 bits, so a value above 0xFFFF runs to the end and yields -1
  // instead of matching its low half.
  const std::uint16_t* it = std::lower_bound(font.GlyphUnicodes, end, unicode);
  if (it == end || *it != unicode) return -1;
  return static_cast<int>(it - font.GlyphUnicodes);
}

std::int32_t StdFontKerning(std::uint32_t fontIndex, std::uint16_t left, std::uint16_t right) noexcept {
  // Must come before the narrowing casts below: glyph 261 would otherwise turn into 5 and pick up
  // that glyph's kerning.
  if (fontIndex >= kStdFontCount || left > 0xFF || right > 0xFF) return 0;
  const TStdFontData& font = kStdFontData[fontIndex];
  const TStdKernPair* end = font.Kerning + font.KernCount;
  const TStdKernPair* it = std::lower_bound(
      font.Kerning, end, TStdKernPair{static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right), 0},
      [](const TStdKernPair& a, const TStdKernPair& b) {
        // Has to be the same order the table is sorted by, left glyph first.
        return a.Left != b.Left ? a.Left < b.Left : a.Right < b.Right;
      });
  if (it == end || it->Left != left || it->Right != right) return 0;
  return it->Value;
}

} // namespace Tarvoni
