#pragma once

#include <cstdint>

namespace Tarvoni {

class CColorManager;

// Fills the 256-entry table of a process ink for the target (0 RGB, 1 CMYK,
// 2 gray; 3, 4 or 1 bytes per entry) through the colour manager's conversion
// of CMYK device colours: the page's DefaultCMYK space when it has one, else
// the DeviceCMYK space. Entry i is the CMYK colour that holds i in the ink's
// channels (channel 0..3 for C, M, Y, K; all four for the ink All). False,
// with the table untouched, when that conversion has no transform for the
// target; the separation then converts through its tint transform. Throws
// the engine error of a failed preparation.
bool FillProcessInkTable(CColorManager& manager, std::int32_t target, std::int32_t intent, bool allChannels,
                         std::int32_t channel, std::uint8_t* table);

} // namespace Tarvoni
