#include "font/drv_glyph_record_cache.h"

#include <algorithm>
#include <new>

namespace DRV_FONT {

TGlyph* CGlyphRecordCache::ByUnicode(IGlyphManager& glyphs, std::uint32_t unicode) {
  const auto known = m_ByUnicode.find(unicode);
  if (known != m_ByUnicode.end() && known->second < glyphs.Count()) {
    TGlyph& record = glyphs[known->second];
    if (record.Unicode == unicode) return &record;
  }
  TGlyph* record = glyphs.FindByUnicode(unicode);
  if (record != nullptr) {
    const auto index = static_cast<std::uint32_t>(record - glyphs.Items());
    // Remembering is an optimisation: without memory the search still answers.
    try {
      m_ByUnicode[unicode] = index;
    } catch (const std::bad_alloc&) {
    }
  }
  return record;
}

void CGlyphRecordCache::Clear() noexcept {
  std::fill(std::begin(m_ByCode), std::end(m_ByCode), 0u);
  m_ByUnicode.clear();
}

} // namespace DRV_FONT
