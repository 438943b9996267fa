/*
 * Does affine matrix arithmetic and turns cubic Bezier curves into points in two ways. The stepper
 * is prepared by Init and then pulled with Next, which hands out five points by forward
 * differences. FlattenBezier instead pushes points into a sink, halving the curve until each piece
 * is flat enough or a limit stops it. The flattener does not add the curve's end points as such;
 * they are left to the caller.
 */
#include "foundation/drv_matrix.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace DOCDRV {

// A singular matrix stays unchanged, and the caller gets no signal. With a = 2, d = 4, x = 6, y =
// 8 and b = c = 0, the determinant is 8 and the result is a = 0.5, d = 0.25, x = -3, y = -2.
void CMatrix::Invert() {
  long double det = static_cast<long double>(a) * d - static_cast<long double>(b) * c;
  if (det == 0.0L) return;
  long double r = 1.0L / det;
  double na = static_cast<double>(d * r);
  double nb = static_cast<double>(-b * r);
  double nc = static_cast<double>(-c * r);
  double nd = static_cast<double>(a * r);
  double nx = static_cast<double>((static_cast<long double>(c) * y - static_cast<long double>(d) * x) * r);
  double ny = static_cast<double>((static_cast<long double>(b) * x - static_cast<long double>(a) * y) * r);
  a = na, b = nb, c = nc, d = nd, x = nx, y = ny;
}

// Length of the unit diagonal (0.707, 0.707) after the matrix, without its translation. Scales of
// 3 and 4 give sqrt((9 + 16) / 2), about 3.54.
double CMatrix::AverageScale() const {
  const double s = 0.7071067811865476;
  const double u = (a + c) * s, v = (b + d) * s;
  return std::sqrt(u * u + v * v);
}

// The argument matrix takes effect after this one, so the old translation is transformed too: a
// move by 10 followed by a scale of 2 becomes a move by 20. The temporaries are needed because
// each result reads old members.
CMatrix& CMatrix::Multiply(double na, double nb, double nc, double nd, double ne, double nf) {
  double ra = a * na + b * nc;
  double rb = a * nb + b * nd;
  double rc = c * na + d * nc;
  double rd = c * nb + d * nd;
  double rx = x * na + y * nc + ne;
  double ry = x * nb + y * nd + nf;
  a = ra, b = rb, c = rc, d = rd, x = rx, y = ry;
  return *this;
}

namespace {

// The stepper runs in float: near the ends of the 32-bit range a point can
// round just outside it, where a plain conversion would be undefined.
std::int32_t TruncateToInt32(float v) {
  // The negated comparison also catches NaN, which gives 0.
  if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}

} // namespace

void CCurveStepper4::Init(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                          std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  m_StartX = x1, m_StartY = y1, m_EndX = x4, m_EndY = y4;
  m_CurX = static_cast<float>(x1);
  m_CurY = static_cast<float>(y1);
  // Differences in double so that large coordinates cannot overflow.
  double ax = static_cast<double>(x1) - 2.0 * x2 + x3, ay = static_cast<double>(y1) - 2.0 * y2 + y3;
  double bx = -static_cast<double>(x1) + 3.0 * x2 - 3.0 * x3 + x4;
  double by = -static_cast<double>(y1) + 3.0 * y2 - 3.0 * y3 + y4;
  // For a step h of 1/4 the factors are 3h, 3h^2 and h^3 here, and 6h^2 and 6h^3 in the second
  // difference. Evenly spaced x values 0, 4, 8, 12 give m_DX = 3 and m_DDX = 0, hence 0, 3, 6, 9,
  // 12.
  m_DX = static_cast<float>(0.75 * (static_cast<double>(x2) - x1) + 0.1875 * ax + 0.015625 * bx);
  m_DY = static_cast<float>(0.75 * (static_cast<double>(y2) - y1) + 0.1875 * ay + 0.015625 * by);
  m_DDX = static_cast<float>(0.375 * ax + 0.09375 * bx);
  m_DDY = static_cast<float>(0.375 * ay + 0.09375 * by);
  m_StepsLeft = 4;
}

// Returns 0 with the start point, 1 with each of the four later points, then 2 with the outputs
// untouched. The end point comes from the saved integers, so rounding in the float sums cannot
// shift it.
std::int32_t CCurveStepper4::Next(std::int32_t& outX, std::int32_t& outY) {
  if (m_StepsLeft < 0) return 2;
  std::int32_t result = 1;
  if (m_StepsLeft == 4) {
    outX = m_StartX, outY = m_StartY;
    result = 0;
  } else if (m_StepsLeft == 0) {
    outX = m_EndX, outY = m_EndY;
  } else {
    m_CurX += m_DX, m_CurY += m_DY;
    m_DX += m_DDX, m_DY += m_DDY;
    outX = TruncateToInt32(m_CurX);
    outY = TruncateToInt32(m_CurY);
  }
  --m_StepsLeft;
  return result;
}

namespace {

constexpr std::int32_t kDepthLimit = 32;
constexpr double kCollinearEpsilon = 1e-30;
constexpr double kDistanceTolerance = 0.25; // squared
constexpr double kAngleEpsilon = 0.01;

// Change of direction at b, folded into 0 to pi: headings of 170 and -170 degrees differ by 340,
// which counts as a turn of 20.
double TurnAngle(double ax, double ay, double bx, double by, double cx, double cy) {
  double t = std::fabs(std::atan2(cy - by, cx - bx) - std::atan2(by - ay, bx - ax));
  return t >= kPi ? 2 * kPi - t : t;
}

double Dist(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

// Distance of p from the segment p1..p4 given its projection parameter s.
double SegmentDistance(double s, double px, double py, double x1, double y1, double x4, double y4,
                       double dx, double dy) {
  if (s <= 0) return Dist(px, py, x1, y1);
  if (s >= 1) return Dist(px, py, x4, y4);
  return Dist(px, py, x1 + s * dx, y1 + s * dy);
}

// Subdivision is binary, so the depth limit alone allows 2^32 pieces: curves
// with huge or degenerate coordinates would never finish. The budget bounds
// the pieces of one curve; what remains of it stays as chords.
constexpr std::int32_t kPieceBudget = 1 << 17;

void Flatten(const TFlattenTolerance& tol, IPointSink& path, double x1, double y1, double x2,
             double y2, double x3, double y3, double x4, double y4, std::int32_t& depth,
             std::int32_t& budget) {
  // The guard does not exist yet, so this exit must undo the increment itself.
  if (++depth > kDepthLimit || --budget < 0) {
    --depth;
    return;
  }
  struct CDepthGuard {
    std::int32_t& d;
    ~CDepthGuard() { --d; }
  } guard{depth};

  double dx = x4 - x1, dy = y4 - y1;
  // Cross products with the chord: each is the control point's distance from the chord line times
  // the chord length. Comparing their squares with chord2 therefore needs no square root or
  // division.
  double d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
  double d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
  double mx = (x2 + x3) / 2, my = (y2 + y3) / 2;
  double chord2 = dx * dx + dy * dy;
  double a1 = TurnAngle(x1, y1, x2, y2, x3, y3);
  double a2 = TurnAngle(x2, y2, x3, y3, x4, y4);

  if (d2 > kCollinearEpsilon && d3 > kCollinearEpsilon) {
    if ((d2 + d3) * (d2 + d3) <= kDistanceTolerance * chord2) {
      // An angle tolerance below kAngleEpsilon switches the angle test off, and distance alone
      // decides. Otherwise a piece that is close to its chord but still turns too much is split
      // further.
      if (tol.AngleTolerance < kAngleEpsilon || a1 + a2 < tol.AngleTolerance) {
        path.AddPoint(mx, my);
        return;
      }
      if (tol.CuspLimit > 0) {
        // A turn above the limit is treated as a cusp: its control point is added and splitting
        // ends there.
        if (a1 > tol.CuspLimit) {
          path.AddPoint(x2, y2);
          return;
        }
        if (a2 > tol.CuspLimit) {
          path.AddPoint(x3, y3);
          return;
        }
      }
    }
  } else if (d2 > kCollinearEpsilon) {
    if (d2 * d2 <= kDistanceTolerance * chord2) {
      if (tol.AngleTolerance < kAngleEpsilon) {
        path.AddPoint(mx, my);
        return;
      }
      if (a1 < tol.AngleTolerance) {
        path.AddPoint(x2, y2);
        path.AddPoint(x3, y3);
        return;
      }
      if (tol.CuspLimit > 0 && a1 > tol.CuspLimit) {
        path.AddPoint(x2, y2);
        return;
      }
    }
  } else if (d3 > kCollinearEpsilon) {
    if (d3 * d3 <= kDistanceTolerance * chord2) {
      if (tol.AngleTolerance < kAngleEpsilon) {
        path.AddPoint(mx, my);
        return;
      }
      if (a2 < tol.AngleTolerance) {
        path.AddPoint(x2, y2);
        path.AddPoint(x3, y3);
        return;
      }
      if (tol.CuspLimit > 0 && a2 > tol.CuspLimit) {
        path.AddPoint(x3, y3);
        return;
      }
    }
  } else {
    // All four points on a line, or p1 = p4.
    double e2, e3;
    if (chord2 != 0) {
      double s2 = ((x2 - x1) * dx + (y2 - y1) * dy) / chord2;
      double s3 = ((x3 - x1) * dx + (y3 - y1) * dy) / chord2;
      // A control point projecting outside the chord can pull the curve past an end. With p1 = 0,
      // p4 = 10 and p2 = -4 on one axis, s2 is -0.4 and e2 is 4.
      if (s2 > 0 && s2 < 1 && s3 > 0 && s3 < 1) return; // the curve is its chord
      e2 = SegmentDistance(s2, x2, y2, x1, y1, x4, y4, dx, dy);
      e3 = SegmentDistance(s3, x3, y3, x1, y1, x4, y4, dx, dy);
    } else {
      // With p1 = p4 the projection would divide by zero, so each control point is measured from
      // its own end.
      e2 = Dist(x2, y2, x1, y1);
      e3 = Dist(x3, y3, x4, y4);
      if (e2 == 0 && e3 == 0) return; // a single point: nothing to add
    }
    if (e2 > e3) {
      if (e2 < kDistanceTolerance) {
        path.AddPoint(x2, y2);
        return;
      }
    } else if (e3 < kDistanceTolerance) {
      path.AddPoint(x3, y3);
      return;
    }
  }

  // De Casteljau split at the middle: x values 0, 0, 8, 8 give x123 = 2, x1234 = 4 and x234 = 6.
  // The first half must go first to keep the points in curve order.
  double x12 = (x1 + x2) / 2, y12 = (y1 + y2) / 2;
  double x23 = (x2 + x3) / 2, y23 = (y2 + y3) / 2;
  double x34 = (x3 + x4) / 2, y34 = (y3 + y4) / 2;
  double x123 = (x12 + x23) / 2, y123 = (y12 + y23) / 2;
  double x234 = (x23 + x34) / 2, y234 = (y23 + y34) / 2;
  double x1234 = (x123 + x234) / 2, y1234 = (y123 + y234) / 2;
  Flatten(tol, path, x1, y1, x12, y12, x123, y123, x1234, y1234, depth, budget);
  Flatten(tol, path, x1234, y1234, x234, y234, x34, y34, x4, y4, depth, budget);
}

} // namespace

// depth is the caller's counter and has its old value again on return; starting at 0 allows 32
// levels. Every curve gets a fresh piece budget.
void FlattenBezier(const TFlattenTolerance& tolerance, IPointSink& path, double x1, double y1,
                   double x2, double y2, double x3, double y3, double x4, double y4,
                   std::int32_t& depth) {
  // Non-finite coordinates cannot be approximated; the curve stays a chord.
  for (double v : {x1, y1, x2, y2, x3, y3, x4, y4})
    if (!std::isfinite(v)) return;
  std::int32_t budget = kPieceBudget;
  Flatten(tolerance, path, x1, y1, x2, y2, x3, y3, x4, y4, depth, budget);
}

// Shares stepBudget across curves and charges the calls used: with 200000 left, a curve taking 7
// calls leaves 199993. Non-finite curves cost nothing.
void FlattenBezier(const TFlattenTolerance& tolerance, IPointSink& path, double x1, double y1,
                   double x2, double y2, double x3, double y3, double x4, double y4,
                   std::int32_t& depth, std::int64_t& stepBudget) {
  if (stepBudget <= 0) return;
  for (double v : {x1, y1, x2, y2, x3, y3, x4, y4})
    if (!std::isfinite(v)) return;
  // Taking the smaller value first also makes the 64-bit budget fit 32 bits.
  const std::int32_t allowed =
      static_cast<std::int32_t>(stepBudget < kPieceBudget ? stepBudget : kPieceBudget);
  std::int32_t budget = allowed;
  Flatten(tolerance, path, x1, y1, x2, y2, x3, y3, x4, y4, depth, budget);
  // A spent budget ends at -1 (the step that found it empty).
  stepBudget -= allowed - (budget < 0 ? 0 : budget);
}

} // namespace DOCDRV
