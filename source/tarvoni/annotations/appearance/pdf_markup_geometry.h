#pragma once
// Where a squiggly underline goes on each quadrilateral of its text.

#include <vector>

namespace Tarvoni {

struct TSquiggleBand {
  // The frame of the quadrilateral: origin its first point (the left end of
  // its top edge), x along the top edge, y at right angles to it, up.
  double c = 1, s = 0, ox = 0, oy = 0;
  // The length of the top edge and the height (the right edge).
  double W = 0, H = 0;
  // How far the zig-zag cell, 12 high, is shrunk onto the band H / 5.85
  // high: 12 / (H / 5.85).
  double k = 0;
};

// One band per complete quadrilateral (eight values) with a height and a
// length; the others draw nothing.
std::vector<TSquiggleBand> SquiggleBands(const std::vector<float>& quadPoints);

// The squiggle's band in the frame of its quadrilateral: from x 0 to W,
// from y min(k, 1) - H up by H / 5.85, one unit above the bottom edge for
// text of usual sizes.
void SquiggleBandBox(const TSquiggleBand& band, double& y1, double& y2);

} // namespace Tarvoni
