/*
 * Computes the points of one cap or join at a time for a stroke outline. CalcCap and CalcJoin
 * clear the output list before filling it, while CalcMiter and CalcArc only append, so they can
 * serve as steps of a join. A side is the segment's direction turned by a quarter and scaled by
 * the half widths; CalcJoin picks the inner or outer form from the turn, and a miter beyond its
 * limit falls back to a bevel, an arc or a cut.
 */
#include "quelmir/stroke/qlm_stroke_math.h"
#include "foundation/drv_matrix.h"

#include <algorithm>
#include <cmath>

namespace ras {

namespace {

constexpr double kIntersectionEpsilon = 1.192092896e-5;
using DOCDRV::kPi;

void Add(CPointList& out, double x, double y) { out.add(agg::point_d(x, y)); }

// Intersection of the line a->b with the line c->d.
bool Intersect(double ax, double ay, double bx, double by, double cx, double cy, double dx,
               double dy, double* x, double* y) {
  const double den = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
  if (std::fabs(den) < kIntersectionEpsilon) return false;
  const double r = ((ay - cy) * (dx - cx) - (ax - cx) * (dy - cy)) / den;
  *x = ax + r * (bx - ax);
  *y = ay + r * (by - ay);
  return true;
}

double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (cx - bx) * (by - ay) - (cy - by) * (bx - ax);
}

} // namespace

bool CStrokeVertex::operator()(const CStrokeVertex& next) {
  dist = std::hypot(next.x - x, next.y - y);
  const bool distinct = dist > kVertexDistEpsilon;
  // Callers divide by dist, so a coincident pair gets a large finite value, about 8389, in place
  // of one near 0.
  if (!distinct) dist = 1.0 / kVertexDistEpsilon;
  return distinct;
}

unsigned CStrokeMath::StepCount(double angle, double step) {
  const double n = std::trunc(angle / step);
  if (!(n > 0)) return 0;  // also NaN
  return static_cast<unsigned>(std::min(n, kMaxArcPoints));
}

void CStrokeMath::CalcArc(CPointList& out, double x, double y, double dx1, double dy1,
                          double dx2, double dy2) const {
  const double a1 = std::atan2(dy1, dx1);
  double a2 = std::atan2(dy2, dx2);
  // The arc runs towards growing angles; without the added turn one crossing the -pi/pi seam would
  // run backwards.
  if (a1 > a2) a2 += 2 * kPi;
  // The step lets a chord stray about 1/8 unit from the arc. With half width 0.5 it is
  // 2*acos(0.8), about 1.29, so a half turn gets 2 inner points and 3 equal steps.
  const unsigned n = StepCount(a2 - a1, 2 * std::acos(std::fabs(m_Width) / (std::fabs(m_Width) + 0.125)));
  const double step = (a2 - a1) / (n + 1);
  Add(out, x + dx1, y + dy1);
  for (unsigned i = 1; i <= n; ++i)
    Add(out, x + m_WidthX * std::cos(a1 + i * step), y + m_WidthY * std::sin(a1 + i * step));
  Add(out, x + dx2, y + dy2);
}

void CStrokeMath::CalcCap(CPointList& out, const CStrokeVertex& v0, const CStrokeVertex& v1,
                          double len, int cap) const {
  out.remove_all();
  // For a segment (0,0)->(10,0) and half width 2, dx1 is 0 and dy1 is 2: a butt cap goes from
  // (0,2) to (0,-2), a square one from (-2,2) to (-2,-2).
  const double dx1 = m_WidthX * (v1.y - v0.y) / len;
  const double dy1 = m_WidthY * (v1.x - v0.x) / len;
  if (cap == LINE_CAP_ROUND) {
    const unsigned n = StepCount(kPi / 2, std::acos(std::fabs(m_Width) / (std::fabs(m_Width) + 0.125)));
    const double step = kPi / (n + 1);
    Add(out, v0.x - dx1, v0.y + dy1);
    // With positive half widths the sweep starts at the first side and goes half a turn round the
    // back of v0, away from v1.
    const double a = std::atan2(dy1, -dx1);
    for (unsigned i = 1; i <= n; ++i)
      Add(out, v0.x + m_WidthX * std::cos(a + i * step), v0.y + m_WidthY * std::sin(a + i * step));
    Add(out, v0.x + dx1, v0.y - dy1);
    return;
  }
  const double ex = cap == LINE_CAP_SQUARE ? dy1 : 0.0;
  const double ey = cap == LINE_CAP_SQUARE ? dx1 : 0.0;
  Add(out, v0.x - dx1 - ex, v0.y + dy1 - ey);
  Add(out, v0.x + dx1 - ex, v0.y - dy1 - ey);
}

void CStrokeMath::CalcMiter(CPointList& out, const CStrokeVertex& v0, const CStrokeVertex& v1,
                            const CStrokeVertex& v2, double dx1, double dy1, double dx2,
                            double dy2, int kind, double limit_factor, double bevel_dist) const {
  const double q1x = v1.x + dx1, q1y = v1.y - dy1;
  const double q2x = v1.x + dx2, q2y = v1.y - dy2;
  // Offsetting inwards (a negative width) limits by the same distance.
  const double lim = std::fabs(m_Width) * limit_factor;
  double px = 0, py = 0, di = 0;
  const bool crossing =
      Intersect(v0.x + dx1, v0.y - dy1, q1x, q1y, q2x, q2y, v2.x + dx2, v2.y - dy2, &px, &py);
  if (crossing) {
    di = std::hypot(px - v1.x, py - v1.y);
    if (di <= lim) {
      Add(out, px, py);
      return;
    }
  } else if ((Cross(v0.x, v0.y, v1.x, v1.y, q1x, q1y) < 0) ==
             (Cross(v1.x, v1.y, v2.x, v2.y, q1x, q1y) < 0)) {
    // Parallel offsets running straight on: one point joins them.
    Add(out, q1x, q1y);
    return;
  }
  switch (kind) {
    case LINE_JOIN_MITER:
      Add(out, q1x, q1y);
      Add(out, q2x, q2y);
      break;
    case LINE_JOIN_MITER_ROUND:
      CalcArc(out, v1.x, v1.y, dx1, -dy1, dx2, -dy2);
      break;
    default:
      // Without a crossing the path turns back on itself here, so each side is lengthened along
      // its own segment by the limit distance.
      if (!crossing) {
        Add(out, q1x + dy1 * limit_factor, q1y + dx1 * limit_factor);
        Add(out, q2x - dy2 * limit_factor, q2y - dx2 * limit_factor);
      } else {
        // Puts the middle of the cut at lim from the vertex: with lim 3, bevel_dist 1 and di 5, t
        // is 0.5, halfway from the bevel to the tip.
        const double t = (lim - bevel_dist) / (di - bevel_dist);
        Add(out, q1x + (px - q1x) * t, q1y + (py - q1y) * t);
        Add(out, q2x + (px - q2x) * t, q2y + (py - q2y) * t);
      }
      break;
  }
}

void CStrokeMath::CalcJoin(CPointList& out, const CStrokeVertex& v0, const CStrokeVertex& v1,
                           const CStrokeVertex& v2, double len1, double len2) const {
  out.remove_all();
  const double dx1 = m_WidthX * (v1.y - v0.y) / len1;
  const double dy1 = m_WidthY * (v1.x - v0.x) / len1;
  const double dx2 = m_WidthX * (v2.y - v1.y) / len2;
  const double dy2 = m_WidthY * (v2.x - v1.x) / len2;
  const double q1x = v1.x + dx1, q1y = v1.y - dy1;
  const double q2x = v1.x + dx2, q2y = v1.y - dy2;
  const double cp = (v2.x - v1.x) * (v1.y - v0.y) - (v2.y - v1.y) * (v1.x - v0.x);

  // The offset side faces into the turn here. A straight run or an exact half turn has cp 0 and
  // takes the outer path.
  if (cp != 0 && (cp > 0) == (m_Width > 0)) {
    // Lets the inner crossing lie as far off as the shorter segment is long: lengths 10 and 6 with
    // half width 2 give a factor of 3, a distance of 6.
    double limit = std::min(len1, len2) / std::fabs(m_Width);
    if (limit < m_InnerMiterLimit) limit = m_InnerMiterLimit;
    const double s = (dx1 - dx2) * (dx1 - dx2) + (dy1 - dy2) * (dy1 - dy2);
    // s is the squared gap between the two offset points. When a segment is no longer than that
    // gap, the sides are led through the vertex itself instead of to a crossing.
    if (s < len1 * len1 && s < len2 * len2) {
      CalcMiter(out, v0, v1, v2, dx1, dy1, dx2, dy2, LINE_JOIN_MITER, limit, 0.0);
    } else {
      Add(out, q1x, q1y);
      Add(out, v1.x, v1.y);
      Add(out, q2x, q2y);
    }
    return;
  }

  // Distance from the vertex to the middle of the bevel: the half width on a straight run, 0 on a
  // half turn.
  const double bevel_dist = std::hypot((dx1 + dx2) / 2, (dy1 + dy2) / 2);
  if (m_LineJoin == LINE_JOIN_ROUND || m_LineJoin == LINE_JOIN_BEVEL) {
    if (std::fabs(m_Width) - bevel_dist < m_WidthEps) {
      // The bevel would not show: one point joins the sides.
      double px, py;
      if (Intersect(v0.x + dx1, v0.y - dy1, q1x, q1y, q2x, q2y, v2.x + dx2, v2.y - dy2, &px, &py))
        Add(out, px, py);
      else
        Add(out, q1x, q1y);
      return;
    }
  }
  switch (m_LineJoin) {
    case LINE_JOIN_MITER:
    case LINE_JOIN_MITER_CUT:
    case LINE_JOIN_MITER_ROUND:
      CalcMiter(out, v0, v1, v2, dx1, dy1, dx2, dy2, m_LineJoin, m_MiterLimit, bevel_dist);
      break;
    case LINE_JOIN_ROUND:
      CalcArc(out, v1.x, v1.y, dx1, -dy1, dx2, -dy2);
      break;
    default:
      Add(out, q1x, q1y);
      Add(out, q2x, q2y);
      break;
  }
}

} // namespace ras
