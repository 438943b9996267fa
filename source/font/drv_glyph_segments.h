#pragma once

#include <cstdint>

#include "font/drv_glyph_manager.h"

namespace DRV_FONT {

// The in-memory segment form of a glyph map built from records sorted by
// Unicode (IGlyphManager::BuildSegments, mode 1): segment starts, ends,
// deltas and range offsets with their glyph array. Shared by the glyph maps
// of fonts whose program has no sfnt cmap.
class CGlyphSegments {
 public:
  CGlyphSegments() noexcept = default;
  CGlyphSegments(const CGlyphSegments&) = delete;
  CGlyphSegments& operator=(const CGlyphSegments&) = delete;
  ~CGlyphSegments() { Free(); }

  // Builds the segments of the records; 0 or an engine error code.
  std::int32_t Build(IGlyphManager& map, const TGlyph* records, std::uint16_t count);
  void Free() noexcept;

  // The glyph of a value: the default glyph outside every segment and for a
  // glyph at or above numGlyphs; 0 where the glyph array does not reach.
  std::uint16_t Lookup(std::uint32_t value, std::uint16_t numGlyphs, std::uint16_t defaultGlyph) const noexcept;
  // The value a glyph is reached by; 0 when no segment reaches it.
  std::uint32_t ValueOf(std::uint16_t glyph) const noexcept;
  // Calls visit(value, glyph) for each value of every segment whose glyph
  // the glyph array reaches, in segment order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (std::uint32_t s = 0; s < m_SegCount; ++s)
      for (std::uint32_t v = m_Start[s]; v <= m_End[s]; ++v) {
        const std::int32_t glyph = GlyphInSegment(s, v);
        if (glyph >= 0) visit(v, static_cast<std::uint16_t>(glyph));
      }
  }
  std::uint16_t Count() const noexcept { return m_SegCount; }

 private:
  // Glyph of value v inside segment s (v within its range); -1 when the
  // glyph array does not reach.
  std::int32_t GlyphInSegment(std::uint32_t s, std::uint32_t v) const noexcept;

  std::uint16_t m_SegCount{0};
  std::uint16_t* m_End{nullptr};
  std::uint16_t* m_Delta{nullptr};
  std::uint16_t* m_GlyphArray{nullptr};
  std::uint16_t* m_RangeOffset{nullptr};
  std::uint16_t m_GlyphArrayLength{0};
  std::uint16_t* m_Start{nullptr};
};

}  // namespace DRV_FONT
