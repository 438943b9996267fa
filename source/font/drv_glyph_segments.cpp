#include "font/drv_glyph_segments.h"

#include <algorithm>
#include <cstdlib>

namespace DRV_FONT {

void CGlyphSegments::Free() noexcept {
  std::free(m_Start);
  std::free(m_End);
  std::free(m_Delta);
  std::free(m_RangeOffset);
  std::free(m_GlyphArray);
  m_Start = m_End = m_Delta = m_RangeOffset = m_GlyphArray = nullptr;
  m_SegCount = 0;
  m_GlyphArrayLength = 0;
}

std::int32_t CGlyphSegments::Build(IGlyphManager& map, const TGlyph* records, std::uint16_t count) {
  Free();
  return map.BuildSegments(1, records, count, m_Start, m_End, m_Delta, m_RangeOffset, m_GlyphArray,
                           m_GlyphArrayLength, m_SegCount);
}

std::int32_t CGlyphSegments::GlyphInSegment(std::uint32_t s, std::uint32_t v) const noexcept {
  if (m_RangeOffset[s] == 0xFFFF) return static_cast<std::uint16_t>(v + m_Delta[s]);
  const std::uint32_t index = v + m_RangeOffset[s] - m_Start[s];
  if (index >= m_GlyphArrayLength) return -1;
  return static_cast<std::uint16_t>(m_GlyphArray[index] + m_Delta[s]);
}

std::uint16_t CGlyphSegments::Lookup(std::uint32_t value, std::uint16_t numGlyphs,
                                     std::uint16_t defaultGlyph) const noexcept {
  if (m_SegCount == 0) return defaultGlyph;
  // The segment ends ascend: the first segment that reaches the value.
  const std::uint16_t* end = std::lower_bound(m_End, m_End + m_SegCount, value,
                                              [](std::uint16_t e, std::uint32_t v) { return e < v; });
  if (end == m_End + m_SegCount) return defaultGlyph;
  const auto s = static_cast<std::uint32_t>(end - m_End);
  if (value < m_Start[s]) return defaultGlyph;
  const std::int32_t glyph = GlyphInSegment(s, value);
  if (glyph < 0) return 0;
  if (glyph >= numGlyphs) return defaultGlyph;
  return static_cast<std::uint16_t>(glyph);
}

std::uint32_t CGlyphSegments::ValueOf(std::uint16_t glyph) const noexcept {
  for (std::uint32_t s = 0; s < m_SegCount; ++s) {
    if (m_RangeOffset[s] == 0xFFFF) {
      const std::uint16_t first = static_cast<std::uint16_t>(m_Start[s] + m_Delta[s]);
      const std::uint32_t distance = static_cast<std::uint16_t>(glyph - first);
      if (distance <= static_cast<std::uint32_t>(m_End[s] - m_Start[s])) return m_Start[s] + distance;
      continue;
    }
    const std::uint32_t length = m_End[s] - m_Start[s] + 1u;
    for (std::uint32_t k = 0; k < length; ++k) {
      const std::uint32_t index = m_RangeOffset[s] + k;
      if (index >= m_GlyphArrayLength) break;
      if (m_GlyphArray[index] == glyph) return m_Start[s] + k;
    }
  }
  return 0;
}

}  // namespace DRV_FONT
