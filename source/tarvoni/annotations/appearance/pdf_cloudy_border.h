#pragma once
// A cloudy border: a chain of overlapping circles of one size along a closed
// polygon, the circles of each edge centred a fixed step apart from its
// start vertex, drawn as the arcs of their outer sides.

#include <cstdint>
#include <vector>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

// Where two circles of radius r around c1 and c2 meet: 0 (apart or the same
// centre), 1 (touching: `first` only) or 2. `first` lies to the right of the
// direction from c1 to c2, `second` to its left.
std::int32_t IntersectCircles(const TPoint& c1, const TPoint& c2, double r, TPoint& first, TPoint& second);

// Writes the cloud along the polygon (clockwise with y up, so that the arcs,
// which lie to the left of each edge, bulge outwards) with circles of the
// cloud size `size` (diameter; centres size x 0.833 apart). `filled` writes
// one continuous path to be filled and stroked, otherwise separate arcs to
// be stroked; the caller paints. Repeated neighbouring points are taken
// once, and an edge a whole number of steps long ends a circle before its
// end vertex, so that neighbouring circles always cross (a polygon of one
// point draws nothing).
void PutCloudyBorder(DOCDRV::CStream& out, const std::vector<TPoint>& polygon, float size, bool filled);

} // namespace Tarvoni
