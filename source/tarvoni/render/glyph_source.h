#pragma once

// Where the renderer's text painting takes glyph outlines from: the glyph
// of the code at the start of a string of a font, in glyph space, with the
// number of glyph units to the em.

#include <cstdint>

#include "font/drv_glyph_outline.h"

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CGlyphSource {
 public:
  virtual ~CGlyphSource() = default;
  // False when the font has no outline for the code (nothing is painted).
  virtual bool Outline(DRV_FONT::IFont* font, const std::uint8_t* code, std::uint32_t length,
                       const DRV_FONT::CGlyphOutline*& outline, double& unitsPerEm) = 0;
};

} // namespace Tarvoni
