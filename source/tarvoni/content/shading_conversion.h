#pragma once

// A shading whose colours are converted to one device family: its
// functions are sampled into one sampled function whose outputs are the
// family's components (a mesh without functions has the colours at its
// vertices converted instead), its background converted, and its colour
// space becomes the family's device space. What a shading paints is a
// function of its inputs either way, so sampling keeps the picture up to
// the grid of the samples (256 steps for one input, 64 x 64 for two).

#include <cstdint>

namespace Tarvoni {

class CPDFFunctions;
class CPDFShading;
class IPDFColorSpace;

enum TShadingConversion : std::int32_t {
  scConverted = 0,      // the shading paints in the family now
  scAlreadyThere = 1,   // its space is the family's device space, or a space to keep
  scUnreadable = 2,     // its functions or mesh cannot be read: left as it is, as readers get it
};

// Converts the shading to the device family (0 RGB, 1 CMYK, 2 gray)
// through its colour space, with the rendering intent; device: the
// family's device space; the new function is added to functions.
// keepICCBased: a shading in an ICC-based space stays. The outcome above,
// or a negative engine error code (a conversion that cannot be prepared,
// out of memory); the shading is unchanged then.
std::int32_t ConvertShadingColors(CPDFShading& shading, std::int32_t family, std::int32_t intent,
                                  IPDFColorSpace& device, CPDFFunctions& functions, bool keepICCBased);

} // namespace Tarvoni
