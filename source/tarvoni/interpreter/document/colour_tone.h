#pragma once

// How colourful the values of a colour space can be, for the colour-page
// test: gray kinds give only grays; an indexed space over a colour space
// gives colour when an entry of its table does, else neutral grays;
// separations and DeviceN spaces count as their alternate space does.

#include <cstdint>

namespace Tarvoni {

class CImportedColorSpace;

// 0 gray only, 2 neutral grays of a colour space, 4 chromatic colours.
std::int32_t SpaceTone(const CImportedColorSpace& space);

} // namespace Tarvoni
