#include "font/drv_std_font_cmap.h"

#include <cmath>

namespace DRV_FONT {

std::unique_ptr<CStdFontCMAP> CStdFontCMAP::Install(const std::uint16_t* codeToUnicode, const float* widths) {
  auto map = std::make_unique<CStdFontCMAP>(codeToUnicode);
  for (int code = 0; widths && code < 256; ++code) {
    const float w = widths[code];
    // Widths are truncated toward zero into 16 unsigned bits. A negative,
    // non-finite or larger width is damage, not an advance: it becomes 0
    // or the largest width the table holds rather than wrapping around.
    map->m_Widths[code] =
        std::isfinite(w) && w > 0.0f ? static_cast<std::uint16_t>(std::fmin(std::trunc(w), 65535.0f)) : 0;
  }
  map->Add(0, 0, map->Width(0), 0);
  return map;
}

bool CStdFontCMAP::SpaceWidth(std::uint16_t& width) const noexcept {
  if (!m_Unicode || (m_Unicode[32] & 0xFF) != 0x20) return false;
  width = Width(32);
  return true;
}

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
