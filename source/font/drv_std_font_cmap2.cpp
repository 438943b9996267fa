/*
 * Maps Unicode values to glyph indexes of a standard font through segments built from its code
 * records; SetGlyphRecords must run first, since lookups and LoadGlyphs depend on the glyph count
 * and segments it sets.
 */
#include "font/drv_std_font_cmap2.h"

namespace DRV_FONT {

std::int32_t CStdFontCMAP2::SetGlyphRecords(const TGlyph* records, std::uint16_t count) {
  m_Source = records;
  m_NumGlyphs = count;
  return m_Segments.Build(*this, records, count);
}

std::uint16_t CStdFontCMAP2::GetGlyph(std::uint32_t value) {
  return m_Segments.Lookup(value, m_NumGlyphs, m_DefaultGlyph);
}

std::uint32_t CStdFontCMAP2::GetCodeOfGlyph(std::uint16_t glyph) { return m_Segments.ValueOf(glyph); }

void CStdFontCMAP2::LoadGlyphs(ICMap*) {
  Reserve(m_NumGlyphs);
  m_Segments.ForEach([&](std::uint32_t value, std::uint16_t glyph) {
    if (glyph >= m_NumGlyphs || FindByGlyph(glyph)) return;
    Add(value, glyph, GetGlyphWidth(glyph), glyph);
  });
}

}  // namespace DRV_FONT
