#include "quelmir/scanline/qlm_coverage.h"

#include <cstdlib>

namespace ras {

namespace {

// Cell areas carry 2 * 8 bits of subpixel precision plus one; shifting by 9
// leaves 8 bits of coverage (256 = full).
unsigned Magnitude(int area) { return static_cast<unsigned>(std::abs(area >> 9)); }

} // namespace

unsigned CoverageAntiAliased(int area, bool even_odd) {
  unsigned c = Magnitude(area);
  if (even_odd) {
    c &= 511;
    if (c > 256) return 512 - c;
  }
  return c > 255 ? 255 : c;
}

unsigned CoverageAliased(int area, bool even_odd) {
  unsigned c = Magnitude(area);
  if (even_odd) c &= 511;
  return c != 0 ? 255 : 0;
}

} // namespace ras
