// Reading back the codes that new text of a CID font wrote: the renderer,
// the text hook and text extraction take each code of a content string
// with its width, Unicode value and program glyph. Two-byte codes are the
// glyphs' places in the subset, found in the glyph records; text of a font
// that is bound to a CMap and not embedded keeps the CMap's codes.
#include "font/drv_glyph_manager.h"
#include "tarvoni/fonts/pdf_font_base.h"

namespace Tarvoni {

using namespace DRV_FONT;

bool CPDFFontBase::KeepsCMapCodes() const noexcept { return m_TextMode == tmExtCMap && !Embedded(); }

std::int32_t CPDFFontBase::MeasureChar(const std::uint8_t* code, std::uint32_t length, double& width,
                                       std::uint32_t& unicode, std::uint32_t& used, std::uint32_t& characters,
                                       double charSpacing, double wordSpacing, double hScale) {
  if (!IsCIDFont() || !code || length == 0 || !m_Glyphs)
    return IFont::MeasureChar(code, length, width, unicode, used, characters, charSpacing, wordSpacing, hScale);
  characters = 1;
  unicode = 0;
  std::uint32_t w = 0;
  bool found = false;
  if (KeepsCMapCodes()) {
    const TExtCode c = DecodeExt(code, nullptr, length, false);
    used = c.Consumed;
    unicode = c.Unicode;
    if (const TGlyph* record = m_Glyphs->FindByCode(static_cast<std::uint16_t>(c.CID))) {
      w = record->Width;
      found = true;
    }
  } else if (length < 2) {
    used = length;
  } else {
    used = 2;
    if (const TGlyph* record = m_Glyphs->FindByGlyph(static_cast<std::uint16_t>(code[0] << 8 | code[1]))) {
      w = record->Width;
      unicode = record->Unicode;
      found = true;
    }
  }
  // Word spacing applies to the single-byte code 32 only.
  width = (w * static_cast<double>(m_Scale) + charSpacing) * hScale * 0.01;
  return found ? 1 : 0;
}

std::int32_t CPDFFontBase::MeasureText(const std::uint8_t* codes, std::uint32_t length, double& width,
                                       std::vector<std::uint16_t>& unicode, bool& complete, double charSpacing,
                                       double wordSpacing, double hScale) {
  if (!IsCIDFont() || !m_Glyphs)
    return IFont::MeasureText(codes, length, width, unicode, complete, charSpacing, wordSpacing, hScale);
  double sum = 0;
  std::uint32_t bytes = 0;
  complete = true;
  for (std::uint32_t i = 0; codes && i < length;) {
    double w = 0;
    std::uint32_t value = 0, used = 0, characters = 0;
    if (MeasureChar(codes + i, length - i, w, value, used, characters, 0.0, wordSpacing, hScale) <= 0)
      complete = false;
    try {
      if (value > 0xFFFF) {
        value -= 0x10000;
        unicode.push_back(static_cast<std::uint16_t>(0xD800 | (value >> 10)));
        unicode.push_back(static_cast<std::uint16_t>(0xDC00 | (value & 0x3FF)));
      } else {
        unicode.push_back(static_cast<std::uint16_t>(value));
      }
    } catch (...) {
      return DOCDRV::E_OUT_OF_MEMORY;
    }
    sum += w;
    bytes += used;
    i += used ? used : 1;
  }
  // The character spacing follows every byte of the codes, as the text
  // width counts it; the codes of a CMap that a font not embedded keeps as
  // they are take none.
  const bool cmapCodes = m_TextMode == DRV_FONT::tmExtCMap && !Embedded();
  width = sum + (cmapCodes ? 0.0 : bytes * charSpacing * hScale * 0.01);
  return 1;
}

double CPDFFontBase::GetCodeStringWidth(const std::uint8_t* codes, std::uint32_t length, double charSpacing,
                                        double wordSpacing, double hScale) const {
  if (!IsCIDFont() || !m_Glyphs)
    return IFont::GetCodeStringWidth(codes, length, charSpacing, wordSpacing, hScale);
  if (!codes || length == 0) return 0.0;
  // Two-byte codes count no spaces; a glyph without record adds nothing.
  // The character spacing goes with every byte.
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i + 1 < length; i += 2)
    if (const TGlyph* record = m_Glyphs->FindByGlyph(static_cast<std::uint16_t>(codes[i] << 8 | codes[i + 1])))
      sum += record->Width;
  return (static_cast<double>(sum) * m_Scale + length * charSpacing) * hScale * 0.01;
}

bool CPDFFontBase::ProgramGlyphOfCode(const std::uint8_t* code, std::uint32_t length, std::uint16_t& glyph) {
  if (!code || !m_Glyphs) return false;
  if (KeepsCMapCodes()) {
    const TExtCode c = DecodeExt(code, nullptr, length, false);
    const TGlyph* record = m_Glyphs->FindByCode(static_cast<std::uint16_t>(c.CID));
    if (!record) return false;
    glyph = record->OrgGlyphID ? record->OrgGlyphID : record->GlyphID;
    return true;
  }
  if (length < 2) return false;
  // The code is the glyph's place in the subset; its record keeps the
  // program's glyph (as the code of 16-bit text, as OrgGlyphID of CMap text).
  const std::uint16_t subset = static_cast<std::uint16_t>(code[0] << 8 | code[1]);
  const TGlyph* record = m_Glyphs->FindByGlyph(subset);
  if (!record) return false;
  glyph = m_TextMode == tmExtCMap ? record->OrgGlyphID : record->Code;
  return true;
}

} // namespace Tarvoni
