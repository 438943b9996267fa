/*
 * Fills three 256-entry tables (Unicode value, glyph, advance) for a built-in font and measures
 * text by adding up advances from them. Load has to succeed first: until then m_Index is -1 and
 * the width functions return 0. Bytes index the tables directly, while UTF-16 text is first turned
 * into codes by UnicodeToCode. Sums stay in integer font units and are scaled once at the end, by
 * Finish for text and by GetCodeStringWidth for written codes.
 */
#include "tarvoni/pdf_std_font_text.h"

#include <algorithm>

#include "foundation/drv_exception.h"
#include "tarvoni/pdf_code_pages.h"
#include "tarvoni/pdf_std_font_data.h"

namespace Tarvoni {

std::int32_t CStdFontText::Load(std::uint32_t index, std::uint32_t codePage) noexcept {
  if (index >= kStdFontCount) return DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 8);
  switch (codePage) {
    case cp1252: case cpSymbol: case cpUnicode: case cpMacRoman: case cpAdobeStd: case cpPDFDoc: break;
    default: return DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 163);  // "Unicode is not supported with Type1 fonts!"
  }
  const bool symbolic = index >= kStdSymbol;
  // A cpUnicode request is encoded through cp1252, yet m_CodePage keeps the requested value, so
  // the two getters can differ.
  std::uint32_t encoding = codePage == cpUnicode ? static_cast<std::uint32_t>(cp1252) : codePage;
  std::uint16_t base = 0xF000;
  if (symbolic) {
    // A symbolic font overrides the accepted code page with its own symbol encoding and keeps the
    // 0xF000 base.
    encoding = cpSymbol;
  } else if (encoding == cpSymbol) {
    base = 0;  // a text font asked for the symbol code page uses its codes as Unicode
  }
  FillCodePageTable(encoding, base, m_CodeToUnicode);
  // The no-break space of these code pages has no glyph of its own.
  if (encoding == cp1252) m_CodeToUnicode[160] = 0x20;
  if (encoding == cpMacRoman) m_CodeToUnicode[202] = 0x20;

  const TStdFontData& font = kStdFontData[index];
  for (std::uint32_t c = 0; c < 256; ++c) {
    const std::uint16_t u = m_CodeToUnicode[c];
    int glyph = StdFontGlyphOf(index, u);
    // A code without a glyph shows the bullet only in a text font encoded as cp1252, and only
    // above U+0020; otherwise it falls back to glyph 0.
    if (glyph < 0) glyph = (!symbolic && encoding == cp1252 && u > 32) ? kStdBulletGlyph : 0;
    m_CodeGlyph[c] = static_cast<std::uint16_t>(glyph);
    m_CodeWidth[c] = font.Widths[glyph];
  }
  // m_Scale is not touched, so a font size set before Load stays in force.
  m_Index = static_cast<std::int32_t>(index);
  m_CodePage = codePage;
  m_EncodingCodePage = encoding;
  m_SpaceCode = 32;
  return 0;
}

std::uint16_t CStdFontText::GlyphWidth(std::uint16_t glyph) const noexcept {
  if (m_Index < 0) return 0;
  const TStdFontData& font = kStdFontData[m_Index];
  return glyph < font.GlyphCount ? font.Widths[glyph] : font.Widths[0];
}

std::uint8_t CStdFontText::FindCode(std::uint32_t unicode) const noexcept {
  if (unicode <= 0xFF) return static_cast<std::uint8_t>(unicode);
  // Upper half from both ends toward the middle, the low end first.
  for (std::uint32_t step = 0; step < 64; ++step) {
    // Step 0 tests 0x80 and 0xFF, step 63 tests 0xBF and 0xC0, so 64 steps cover all 128 codes.
    const std::uint32_t low = 0x80 + step, high = 0xFF - step;
    if (m_CodeToUnicode[low] == unicode) return static_cast<std::uint8_t>(low);
    if (m_CodeToUnicode[high] == unicode) return static_cast<std::uint8_t>(high);
  }
  return 0;
}

std::uint32_t CStdFontText::UnicodeToCode(std::uint32_t unicode) const noexcept {
  const std::uint8_t code = FindCode(unicode);
  // FindCode returns 0 both for U+0000 and for a failed search; the second test keeps the real
  // zero from becoming '?'.
  if (code != 0 || unicode == 0) return code;
  if (unicode >= 0xF000 && unicode <= 0xF8FF) return unicode;
  return '?';
}

std::int32_t CStdFontText::CodeKerning(std::uint8_t left, std::uint8_t right) const noexcept {
  if (m_Index < 0) return 0;
  return StdFontKerning(static_cast<std::uint32_t>(m_Index), m_CodeGlyph[left], m_CodeGlyph[right]);
}

double CStdFontText::Finish(std::uint64_t sum, std::int64_t kern, std::size_t n, std::size_t spaces, double cs,
                            double ws, double hs) const noexcept {
  // Besides giving empty text no width, this keeps the unsigned n - 1 below from wrapping.
  if (n == 0) return 0.0;
  // Both parts are converted before adding, so negative kerning cannot wrap the unsigned sum. With
  // sum 1500, kern -50, scale 0.01, one space, ws 2, n 3, cs 1 and hs 100 the width is 14.5 + 2 +
  // 2 = 18.5.
  const double units = static_cast<double>(sum) + static_cast<double>(kern);
  return (units * m_Scale + static_cast<double>(spaces) * ws + static_cast<double>(n - 1) * cs) * hs * 0.01;
}

double CStdFontText::GetTextWidthA(const char* text, std::size_t length, double cs, double ws, double hs,
                                   bool kerning) const noexcept {
  if (!text || m_Index < 0) return 0.0;
  std::uint64_t sum = 0;
  std::int64_t kern = 0;
  std::size_t spaces = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const auto code = static_cast<std::uint8_t>(text[i]);
    sum += m_CodeWidth[code];
    if (code == m_SpaceCode) ++spaces;
    if (kerning && i + 1 < length) kern += CodeKerning(code, static_cast<std::uint8_t>(text[i + 1]));
  }
  return Finish(sum, kern, length, spaces, cs, ws, hs);
}

double CStdFontText::GetTextWidthW(const std::uint16_t* text, std::size_t length, double cs, double ws,
                                   double hs, bool kerning) const noexcept {
  if (!text || m_Index < 0) return 0.0;
  std::uint64_t sum = 0;
  std::int64_t kern = 0;
  std::size_t spaces = 0;
  // -1 marks that no code precedes, so the first one is not kerned.
  int previous = -1;
  for (std::size_t i = 0; i < length; ++i) {
    // The symbol range addresses codes directly through its low byte.
    const auto code = static_cast<std::uint8_t>(UnicodeToCode(text[i]) & 0xFF);
    sum += m_CodeWidth[code];
    if (code == m_SpaceCode) ++spaces;
    if (kerning && previous >= 0) kern += CodeKerning(static_cast<std::uint8_t>(previous), code);
    previous = code;
  }
  return Finish(sum, kern, length, spaces, cs, ws, hs);
}

double CStdFontText::GetCodeStringWidth(const std::uint8_t* codes, std::size_t length, double cs, double ws,
                                        double hs) const noexcept {
  if (!codes || length == 0 || m_Index < 0) return 0.0;
  std::uint64_t sum = 0;
  std::size_t spaces = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // Three codes with cs 1 get 3 units of character spacing here, where Finish gives 2.
    sum += m_CodeWidth[codes[i]];
    if (codes[i] == 0x20) ++spaces;
  }
  return (static_cast<double>(length) * cs + static_cast<double>(sum) * m_Scale +
          static_cast<double>(spaces) * ws) * hs * 0.01;
}

} // namespace Tarvoni
