#pragma once
// The box of the outline a closed polygon gets when it is stroked with
// miter joins, as a reader's stroker draws it.

#include <vector>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"

namespace Tarvoni {

// Grows `box` (x1 y1 x2 y2) by every vertex of the outline of the closed
// polygon stroked with `width` (miter joins cut at `miterLimit` times half
// the width; inner joins within the neighbouring edges). Repeated points are
// dropped; a polygon of one point adds nothing.
void AddStrokedPolygonToBox(const std::vector<TPoint>& polygon, double width, double miterLimit, double box[4]);

} // namespace Tarvoni
