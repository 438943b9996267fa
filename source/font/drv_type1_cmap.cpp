#include "font/drv_type1_cmap.h"

#include <algorithm>

#include "font/drv_symbol_page.h"
#include "font/drv_type1.h"

namespace DRV_FONT {

namespace {
// A width for a 16-bit field: a negative advance counts as none, one beyond
// the field as the widest it holds.
std::uint16_t Width16(std::int64_t v) noexcept {
  return static_cast<std::uint16_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(65535, v)));
}
}  // namespace

std::int32_t CType1CMAP::SetFont(CType1* font, std::vector<TGlyph> sorted) {
  m_Font = font;
  m_Sorted = std::move(sorted);
  m_UnitsPerEm = font && font->UnitsPerEm() ? font->UnitsPerEm() : 1000;
  SetNumGlyphs(font ? font->GlyphCount() : 0);
  const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(m_Sorted.size(), 0xFFFF));
  return m_Segments.Build(*this, m_Sorted.data(), count);
}

std::uint16_t CType1CMAP::GetGlyph(std::uint32_t value) {
  return m_Segments.Lookup(value, NumGlyphs(), m_DefaultGlyph);
}

std::uint16_t CType1CMAP::GetRawGlyphWidth(std::uint16_t glyph) {
  if (!m_Font || glyph >= NumGlyphs()) return 0;
  return Width16(m_Font->Glyph(glyph).AdvanceX);
}

std::uint16_t CType1CMAP::GetGlyphWidth(std::uint16_t glyph) {
  if (!m_Font || glyph >= NumGlyphs()) return 0;
  return Width16(static_cast<std::int64_t>(m_Font->Glyph(glyph).AdvanceX) * 1000 / m_UnitsPerEm);
}

void CType1CMAP::LoadGlyphs(ICMap*) {
  Reserve(NumGlyphs());
  m_Segments.ForEach([&](std::uint32_t value, std::uint16_t glyph) {
    if (glyph >= NumGlyphs() || FindByGlyph(glyph)) return;
    Add(value, glyph, GetGlyphWidth(glyph), glyph);
  });
}

bool CType1CMAP::SetGlyphWidth(std::uint16_t glyph, std::uint16_t width) {
  return m_Font && m_Font->SetGlyphWidth(glyph, width);
}

// The symbol test of a TrueType format 4 map, over the segments the sorted
// values form (runs of consecutive values, as the segment form of a glyph
// map has them): a value outside the private-use area U+F000..U+F8FF makes
// the font non-symbolic; otherwise the offset is the page that holds more
// of the values, U+F000 or the first other page met. Unlike format 4, a map
// without values or with values only at 0 is symbolic with offset 0xF000.
bool CType1CMAP::IsSymbolFont(std::uint16_t& codeOffset) {
  codeOffset = 0;
  CSymbolPageTally tally;
  const std::size_t n = std::min<std::size_t>(m_Sorted.size(), 0xFFFF);
  std::size_t i = 0;
  while (i < n) {
    const TGlyph& first = m_Sorted[i];
    if (first.GlyphID == m_DefaultGlyph && first.Unicode == 0) {
      ++i;
      continue;
    }
    const auto start = static_cast<std::uint16_t>(first.Unicode);
    std::uint16_t end = start;
    std::size_t last = i;
    while (last + 1 < n && static_cast<std::uint16_t>(m_Sorted[last + 1].Unicode) == static_cast<std::uint16_t>(end + 1)) {
      ++last;
      end = static_cast<std::uint16_t>(m_Sorted[last].Unicode);
    }
    i = last + 1;
    if (start == 0) continue;
    if (!tally.Add(start, end)) {
      codeOffset = tally.Page();
      return false;
    }
  }
  codeOffset = tally.Empty() ? 0xF000 : tally.Offset();
  return true;
}

} // namespace DRV_FONT
