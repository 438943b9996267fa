#pragma once

// How colourful the values of a colour space can be, for the colour-page
// test: gray kinds give only grays, a palette or a tint transform may give
// only neutral grays although its space has colour channels.

#include <cstdint>

namespace Tarvoni {

class CImportedColorSpace;

// 0 gray only, 2 neutral grays of a colour space, 4 chromatic colours
// (TContentImage::Tone).
std::int32_t SpaceTone(const CImportedColorSpace& space);

} // namespace Tarvoni
