#include "tarvoni/content/pdf_arc_curves.h"

#include <cmath>

namespace Tarvoni {

namespace {
constexpr double kArcFullTurn = 6.283185307179586;
constexpr double kArcQuarterTurn = 1.5707963267948966;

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
  // Quarter pieces from the start, at most four of them: a sweep of a full
  // turn or more ends after the fourth, whatever is left (an ellipse drawn
  // to 360.5 degrees or a circle a hair past the turn is one turn, and huge
  // angles give a short path). A sweep below a full turn ends with one piece
  // for what is left below a quarter. Each end is computed from the start
  // (not summed up) so that whole quarters leave no remainder.
  const double step = clockwise ? -kArcQuarterTurn : kArcQuarterTurn;
  double c = t0;
  for (int quarter = 1; quarter <= 4 && std::fabs(t1 - c) >= kArcQuarterTurn; ++quarter) {
    const double next = t0 + quarter * step;
    if (next == c) break;  // no progress left at this magnitude
    curves.push_back(ArcPiece(cx, cy, rx, ry, c, next, ys));
    c = next;
    if (quarter == 4) return curves;
  }
  if (c != t1) curves.push_back(ArcPiece(cx, cy, rx, ry, c, t1, ys));
  return curves;
}

} // namespace Tarvoni
