#include "font/drv_type1_cmap.h"

#include <algorithm>

#include "font/drv_type1.h"

namespace DRV_FONT {

namespace {
// A width for a 16-bit field: a negative advance counts as none, one beyond
// the field as the widest it holds.
std::uint16_t Width16(std::int64_t v) noexcept {
  return static_cast<std::uint16_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(65535, v)));
}
}  // namespace

void CType1CMAP::SetFont(CType1* font, std::vector<TGlyph> sorted) {
  m_Font = font;
  m_Sorted = std::move(sorted);
  m_UnitsPerEm = font && font->UnitsPerEm() ? font->UnitsPerEm() : 1000;
  SetNumGlyphs(font ? font->GlyphCount() : 0);
}

std::uint16_t CType1CMAP::GetGlyph(std::uint32_t value) {
  auto it = std::lower_bound(m_Sorted.begin(), m_Sorted.end(), value,
                             [](const TGlyph& g, std::uint32_t v) { return g.Unicode < v; });
  if (it == m_Sorted.end() || it->Unicode != value || it->GlyphID >= NumGlyphs()) return m_DefaultGlyph;
  return it->GlyphID;
}

std::uint16_t CType1CMAP::GetRawGlyphWidth(std::uint16_t glyph) {
  if (!m_Font || glyph >= NumGlyphs()) return 0;
  return Width16(m_Font->Glyph(glyph).AdvanceX);
}

std::uint16_t CType1CMAP::GetGlyphWidth(std::uint16_t glyph) {
  if (!m_Font || glyph >= NumGlyphs()) return 0;
  return Width16(static_cast<std::int64_t>(m_Font->Glyph(glyph).AdvanceX) * 1000 / m_UnitsPerEm);
}

std::uint32_t CType1CMAP::GetCodeOfGlyph(std::uint16_t glyph) {
  for (const TGlyph& g : m_Sorted)
    if (g.GlyphID == glyph && g.Unicode != 0) return g.Unicode;
  return 0;
}

void CType1CMAP::LoadGlyphs(ICMap*) {
  Reserve(NumGlyphs());
  for (const TGlyph& g : m_Sorted) {
    if (g.Unicode == 0 || g.GlyphID >= NumGlyphs() || FindByGlyph(g.GlyphID)) continue;
    Add(g.Unicode, g.GlyphID, GetGlyphWidth(g.GlyphID), g.GlyphID);
  }
}

bool CType1CMAP::SetGlyphWidth(std::uint16_t glyph, std::uint16_t width) {
  return m_Font && m_Font->SetGlyphWidth(glyph, width);
}

bool CType1CMAP::IsSymbolFont(std::uint16_t& codeOffset) {
  codeOffset = 0xF000;
  for (const TGlyph& g : m_Sorted) {
    if (g.Unicode == 0) continue;
    if (g.Unicode < 0xF000 || g.Unicode > 0xF8FF) {
      codeOffset = 0;
      return false;
    }
  }
  return true;
}

} // namespace DRV_FONT
