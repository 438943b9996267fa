#include "tarvoni/render/font_glyph_store.h"

#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

struct CFontGlyphStore::TFontEntry {
  double UnitsPerEm = 1000.0;
  std::map<std::uint32_t, std::unique_ptr<DRV_FONT::CGlyphOutline>> Glyphs;
};

CFontGlyphStore::CFontGlyphStore(DOCDRV::CErrLog* log) : m_Log(log) {}
CFontGlyphStore::~CFontGlyphStore() = default;

CFontGlyphStore::TFontEntry* CFontGlyphStore::Entry(DRV_FONT::IFont* font) {
  auto it = m_Fonts.find(font);
  if (it != m_Fonts.end()) return it->second.get();
  auto entry = std::make_unique<TFontEntry>();
  TFontEntry* raw = entry.get();
  m_Fonts.emplace(font, std::move(entry));
  return raw;
}

bool CFontGlyphStore::Outline(DRV_FONT::IFont* font, const std::uint8_t*, std::uint32_t,
                              const DRV_FONT::CGlyphOutline*&, double&) {
  Entry(font);
  return false;
}

} // namespace Tarvoni
