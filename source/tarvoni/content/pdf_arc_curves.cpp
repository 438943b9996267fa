#include "tarvoni/content/pdf_arc_curves.h"

#include <cmath>

namespace Tarvoni {

namespace {
constexpr double kArcFullTurn = 6.283185307179586;
constexpr double kArcQuarterTurn = 1.5707963267948966;
// 1025 turns: a bit more than the callers keep after bringing the angles
// near zero, and 4100 quarter pieces at most.
constexpr double kArcMaxSweep = 1025.0 * kArcFullTurn;
constexpr int kArcMaxPieces = 4100;

TArcCurve ArcPiece(double cx, double cy, double rx, double ry, double a, double b, double ys) {
  const double h = (b - a) * 0.5;
  const double k = (1.0 - std::cos(h)) * 1.3333333333333333 / std::sin(h);
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  return TArcCurve{cx + rx * (ca - k * sa), cy + ys * ry * (sa + k * ca), cx + rx * (cb + k * sb),
                   cy + ys * ry * (sb - k * cb), cx + rx * cb,           cy + ys * ry * sb};
}
} // namespace

std::vector<TArcCurve> ArcCurves(double cx, double cy, double rx, double ry, double t0, double t1, bool clockwise,
                                 double ys) {
  std::vector<TArcCurve> curves;
  // Infinite or undefined angles would never end the sweep below.
  if (!std::isfinite(t0) || !std::isfinite(t1) || !std::isfinite(rx) || !std::isfinite(ry)) return curves;
  // Bring the end into the draw direction by whole turns; equal angles draw
  // a full turn. The shift is computed at once so that huge angles cannot
  // keep a loop of whole turns going.
  if (!clockwise) {
    if (t1 < t0) t1 += kArcFullTurn * std::ceil((t0 - t1) / kArcFullTurn);
    if (t1 < t0) t1 += kArcFullTurn;
    if (t1 == t0) t1 += kArcFullTurn;
  } else {
    if (t0 < t1) t0 += kArcFullTurn * std::ceil((t1 - t0) / kArcFullTurn);
    if (t0 < t1) t0 += kArcFullTurn;
    if (t0 == t1) t0 += kArcFullTurn;
  }
  // Callers bring huge angles near zero by whole turns before; a sweep that
  // still spans more than a thousand turns is shortened by pairs of whole
  // turns (the end point, the direction and the even-odd parity stay), and
  // the piece count is bounded whatever rounding does.
  const double sweep = std::fabs(t1 - t0);
  if (sweep > kArcMaxSweep) {
    double kept = std::fmod(sweep, 2.0 * kArcFullTurn);
    if (kept == 0) kept = 2.0 * kArcFullTurn;
    if (clockwise)
      t0 = t1 + kept;
    else
      t1 = t0 + kept;
  }
  // Quarter pieces from the start, each end computed from the start (not
  // summed up) so that a sweep of whole quarters leaves no remainder; what
  // is left below a quarter is the last piece.
  const double step = clockwise ? -kArcQuarterTurn : kArcQuarterTurn;
  double c = t0;
  for (int quarter = 1; std::fabs(t1 - c) >= kArcQuarterTurn && quarter <= kArcMaxPieces; ++quarter) {
    double next = t0 + quarter * step;
    if (next == c) break;  // no progress left at this magnitude
    // A quarter that ends within rounding of the end is the last piece:
    // no curve of nothing after it.
    if (std::fabs(t1 - next) <= 1e-12 * std::fmax(1.0, std::fabs(t1))) next = t1;
    curves.push_back(ArcPiece(cx, cy, rx, ry, c, next, ys));
    c = next;
  }
  if (c != t1) curves.push_back(ArcPiece(cx, cy, rx, ry, c, t1, ys));
  return curves;
}

} // namespace Tarvoni
