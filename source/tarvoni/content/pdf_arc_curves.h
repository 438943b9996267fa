#pragma once
// Circular and elliptic arcs as cubic Bezier curves, shared by the content
// writer and the appearance builders that write their paths themselves.

#include <vector>

namespace Tarvoni {

// One Bezier piece of an arc: two control points and the end point.
struct TArcCurve {
  double x1, y1, x2, y2, x3, y3;
};

// The arc around (cx, cy) with the radii rx and ry from the parameter angle
// t0 to t1 (radians), starting at (cx + rx cos t0, cy + ys ry sin t0).
// Counter-clockwise arcs bring the end past the start by whole turns,
// clockwise arcs the start past the end; equal angles give a full turn.
// The sweep is cut into at most four pieces: quarters from the start, then
// what is left below a quarter when fewer than four quarters were taken
// (none when nothing is left). Each piece's control points lie
// r 4/3 (1 - cos(phi/2)) / sin(phi/2) along the tangents for a piece of phi.
// ys -1 turns the y offsets round (top-down coordinates). Negative radii
// give the same curve started on the opposite side. Infinite or undefined
// values give no curves.
std::vector<TArcCurve> ArcCurves(double cx, double cy, double rx, double ry, double t0, double t1, bool clockwise,
                                 double ys);

} // namespace Tarvoni
