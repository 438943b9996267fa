/*
 * Maps character values to glyphs of a CFF program and builds that map from the program's own
 * tables. CreateGlyphMap picks the source: the 256-entry code table, or records sorted by Unicode
 * that become segments. SetGlyphSource has to run before lookups or LoadGlyphs, since both choose
 * their path by whether a code table was set.
 */
#include "font/drv_cff_cmap.h"

#include <algorithm>

#include "font/drv_cff.h"
#include "font/drv_cmap.h"
#include "foundation/drv_exception.h"

namespace DRV_FONT {

std::int32_t CCFFCMAP::SetGlyphSource(CCFF* font, const TGlyph* records, std::uint16_t recordCount,
                                      const std::uint16_t* builtInEncoding) {
  m_Font = font;
  m_Source = records;
  m_BuiltInEncoding = builtInEncoding;
  m_NumGlyphs = font ? font->GlyphCount() : recordCount;
  m_Segments.Free();
  return records ? m_Segments.Build(*this, records, recordCount) : 0;
}

std::uint16_t CCFFCMAP::GetGlyph(std::uint32_t value) {
  // Only the low byte counts, so 0xF041 and 0x41 both read entry 0x41.
  if (m_BuiltInEncoding) return m_BuiltInEncoding[value & 0xFF];
  return m_Segments.Lookup(value, m_NumGlyphs, m_DefaultGlyph);
}

std::uint16_t CCFFCMAP::GetGlyphWidth(std::uint16_t glyph) {
  if (!m_Font || glyph >= m_Font->GlyphCount()) return 0;
  // A damaged charstring has no width to give.
  try {
    const std::int32_t width = m_Font->GetGlyphWidth(glyph);
    // A negative width or one beyond 16 bits gives 0, the same answer as a charstring that fails
    // to read.
    return width > 0 && width <= 0xFFFF ? static_cast<std::uint16_t>(width) : 0;
  } catch (const DOCDRV::CDrvException&) {
    return 0;
  }
}

void CCFFCMAP::LoadGlyphs(ICMap* cmap) {
  if (m_BuiltInEncoding) {
    for (std::uint32_t code = 32; code < 256; ++code) {
      const std::uint16_t glyph = m_BuiltInEncoding[code];
      if (glyph == 0 || FindByGlyph(glyph)) continue;
      std::uint32_t c = code;
      // A code that the CMap sends to CID 0 is skipped before Add, so a later code of the same
      // glyph can still enter it.
      if (cmap && (c = cmap->CodeToCID(code)) == 0) continue;
      Add(code, glyph, GetGlyphWidth(glyph), static_cast<std::uint16_t>(c));
    }
    return;
  }
  Reserve(m_NumGlyphs);
  m_Segments.ForEach([&](std::uint32_t value, std::uint16_t glyph) {
    if (glyph >= m_NumGlyphs || FindByGlyph(glyph)) return;
    // Without a CMap the glyph index serves as the code, whereas the branch above uses the
    // character code.
    std::uint32_t code = glyph;
    if (cmap && (code = cmap->CodeToCID(value)) == 0) return;
    Add(value, glyph, GetGlyphWidth(glyph), static_cast<std::uint16_t>(code));
  });
}

}  // namespace DRV_FONT

namespace DRV_FONT {

std::int32_t CCFF::CreateGlyphMap(std::unique_ptr<IGlyphManager>& map) {
  auto cmap = std::make_unique<CCFFCMAP>();
  m_MapRecords.clear();
  std::int32_t rc;
  if (m_BuiltInEncoding) {
    rc = cmap->SetGlyphSource(this, nullptr, 0, m_CodeToGlyph);
  } else {
    // Each glyph by its value: the Unicode value of its name in a
    // name-keyed program, its CID in a CID-keyed one; the first glyph of a
    // value keeps it.
    for (std::uint16_t g = 1; g < m_GlyphCount && g < m_Charset.size(); ++g) {
      const std::uint32_t value = IsCIDKeyed() ? m_Charset[g] : GetUnicode(GetString(m_Charset[g]).c_str());
      if (value == 0 || value > 0xFFFF) continue;
      m_MapRecords.push_back(TGlyph{g, 0, g, g, value});
    }
    // Records were pushed in glyph order and the stable sort keeps that order among equal values:
    // if glyphs 5 and 9 both have 0x41, unique keeps 5.
    std::stable_sort(m_MapRecords.begin(), m_MapRecords.end(),
                     [](const TGlyph& a, const TGlyph& b) { return a.Unicode < b.Unicode; });
    m_MapRecords.erase(std::unique(m_MapRecords.begin(), m_MapRecords.end(),
                                   [](const TGlyph& a, const TGlyph& b) { return a.Unicode == b.Unicode; }),
                       m_MapRecords.end());
    rc = cmap->SetGlyphSource(this, m_MapRecords.data(), static_cast<std::uint16_t>(m_MapRecords.size()), nullptr);
  }
  // On failure the caller's map is left as it was.
  if (rc != 0) return rc;
  map = std::move(cmap);
  return 0;
}

}  // namespace DRV_FONT
