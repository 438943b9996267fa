#pragma once

// The outline of one glyph of an engine font, walked from the font's own
// program: TrueType, CFF or Type 1, and for a standard font the glyph of the
// same name in its installed substitute. Glyph queries and the metafile
// converter (glyphs that become part of a clip path) read outlines so.

#include <cstdint>

namespace DOCDRV {
class CErrLog;
}
namespace DRV_FONT {
class IFont;
class IGlyphOutlineSink;
}

namespace Tarvoni {

struct TGlyphProgramMetrics {
  std::uint16_t UnitsPerEm = 1000;  // of the outline's coordinates
  std::int32_t Advance = 0;         // in the same units
  std::int16_t Lsb = 0;
  // The glyph's box in the same units (x min, y min, x max, y max), when
  // the program states one: TrueType glyphs carry it in their header, CFF
  // and Type 1 charstrings do not.
  bool HaveBox = false;
  std::int16_t Box[4] = {0, 0, 0, 0};
};

// Walks glyph `index` of the font (its delegate when it has one) into the
// sink, in font units with y up; opens the font file when it must. 0, or
// the engine error code that says why there is no outline (bad index, no
// program, an unreadable file or glyph).
std::int32_t WalkGlyphOutline(DRV_FONT::IFont* font, std::uint32_t index, DRV_FONT::IGlyphOutlineSink& sink,
                              DOCDRV::CErrLog* log, TGlyphProgramMetrics& metrics);

} // namespace Tarvoni
