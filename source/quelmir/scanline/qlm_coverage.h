#pragma once

namespace ras {

// Turns the accumulated area of a cell (cover * 512 - area, or cover * 512
// for the run between cells) into a coverage byte.
using TCoverageFunction = unsigned (*)(int area, bool even_odd);

// Anti-aliased: the covered fraction of the pixel, 0..255.
unsigned CoverageAntiAliased(int area, bool even_odd);
// Aliased: every pixel that a shape touches at all is fully set.
unsigned CoverageAliased(int area, bool even_odd);

} // namespace ras
