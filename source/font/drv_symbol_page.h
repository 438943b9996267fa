#pragma once

#include <cstdint>

namespace DRV_FONT {

// The symbol test of a glyph map, segment by segment: every segment must
// lie in the private-use area U+F000..U+F8FF, and the code offset is the
// page holding more of the values, U+F000 or the first other page met.
class CSymbolPageTally {
 public:
  // False when the segment leaves the private-use area: no symbol font.
  bool Add(std::uint16_t start, std::uint16_t end) noexcept {
    if (start < 0xF000 || end > 0xF8FF) return false;
    const std::uint32_t size = static_cast<std::uint16_t>(end - start) + 1u;
    if (!m_OtherSeen && (start & 0xF00) == 0) {
      m_TallyF0 += size;
    } else {
      if (!m_OtherSeen) m_Page = static_cast<std::uint16_t>(start & 0xF00);
      m_OtherSeen = true;
      m_TallyOther += size;
    }
    return true;
  }
  // The first page other than U+F000 met, 0 when none: what the map
  // reports as its offset when a later segment makes it non-symbolic.
  std::uint16_t Page() const noexcept { return m_Page; }
  bool Empty() const noexcept { return m_TallyF0 == 0 && m_TallyOther == 0; }
  std::uint16_t Offset() const noexcept {
    return m_TallyOther < m_TallyF0 ? 0xF000 : static_cast<std::uint16_t>(0xF000 | m_Page);
  }

 private:
  std::uint32_t m_TallyF0 = 0, m_TallyOther = 0;
  std::uint16_t m_Page = 0;
  bool m_OtherSeen = false;
};

} // namespace DRV_FONT
