#pragma once

#include <cstdint>

namespace DOCDRV {
class CErrLog;
}

namespace DRV_FONT {

class CTrueType;
class IGlyphOutlineSink;

// A glyph's bounding box in font units.
struct TTrueTypeGlyphBox {
  std::int16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

// Walks the outline of a TrueType glyph (simple or composite, components
// nested up to 7 levels) into the sink in font units, contours starting at
// their first on-curve point (a closing line is left to Close); quadratic
// runs are split into single segments at their implied on-curve points. The
// glyph is
// decoded whole before the sink sees anything, so a damaged glyph gives no
// partial outline: it is reported to the error log (when given) and false
// returned. advance receives the advance width in font units, box the
// bounding box the glyph's header gives (zeros for a glyph without outline).
bool LoadTrueTypeGlyphOutline(CTrueType& font, std::uint16_t glyph, IGlyphOutlineSink& sink, DOCDRV::CErrLog* log,
                              std::int32_t* advance = nullptr, TTrueTypeGlyphBox* box = nullptr);

} // namespace DRV_FONT
