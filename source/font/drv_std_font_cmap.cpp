#include "font/drv_std_font_cmap.h"

namespace DRV_FONT {

std::uint16_t CStdFontCMAP::GetGlyph(std::uint32_t value) {
  if (m_Unicode) {
    for (int i = 0; i < 128; ++i) {
      if (m_Unicode[i] == value) return static_cast<std::uint16_t>(i);
      if (m_Unicode[255 - i] == value) return static_cast<std::uint16_t>(255 - i);
    }
  }
  return m_DefaultGlyph;
}

void CStdFontCMAP::LoadGlyphs(ICMap*) {
  Reserve(224);
  if (!m_Unicode) return;
  for (std::uint16_t code = 0; code < 256; ++code) {
    if (m_Unicode[code] == 0 || FindByGlyph(code)) continue;
    Add(m_Unicode[code], code, Width(code), code);
  }
}

} // namespace DRV_FONT
