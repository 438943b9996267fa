#pragma once

#include <cstdint>

namespace Tarvoni {

class CColorManager;

// The colour manager's conversion of one CMYK process colour (four bytes)
// to the target (0 RGB, 1 CMYK, 2 gray) with the rendering intent. False
// when the manager has no device transform for the target; then the
// separation spaces convert their process colorants through their tint
// transforms like any other colorant. Throws out of memory.
bool ConvertProcessInk(CColorManager* manager, std::int32_t target, std::int32_t intent, const std::uint8_t* cmyk,
                       std::uint8_t* dest);

} // namespace Tarvoni
