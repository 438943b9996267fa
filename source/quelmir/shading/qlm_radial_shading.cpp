#include <algorithm>
#include <cmath>
#include <vector>

#include "quelmir/shading/qlm_shading_geometry.h"
#include "quelmir/shading/qlm_shading_painters.h"
#include "foundation/drv_matrix.h"

namespace ras {

namespace {

using DOCDRV::kPi;

struct TCircles {
  float x0, y0, r0, x1, y1, r1;
  double theta = 0, alpha = 0;
  float smin = 0, smax = 1;
  int steps = 6;
  bool nested = false;
  bool touching = false;  // one circle inside the other, touching it

  // Circles along the parameter, in 32-bit floats as the steps are.
  float Cx(float s) const { return x0 + s * (x1 - x0); }
  float Cy(float s) const { return y0 + s * (y1 - y0); }
  float R(float s) const { return r0 + s * (r1 - r0); }
};

// Unit vectors of the arcs a circle is drawn with.
struct TArcs {
  int n = 3;
  std::vector<double> a1, a2, a3, a4;  // (cos, sin) pairs
  double tangent[2] = {0, 0};
};

// Visible parameter range, nesting and step count; box turns into
// shading space.
void ComputeRadialRange(const TShading& s, const double m[6], float box[4], TCircles& c) {
  ClipBoxInShadingSpace(s, m, box);
  c.x0 = s.coords[0], c.y0 = s.coords[1], c.r0 = s.coords[2];
  c.x1 = s.coords[3], c.y1 = s.coords[4], c.r1 = s.coords[5];
  if (c.x0 == c.x1 && c.y0 == c.y1) {
    c.nested = true;
  } else {
    // One circle lies inside the other when the centres are closer than
    // the radii differ; circles that touch from inside, and a point
    // circle on or outside the other, span a cone whose half-angle is
    // that of the radius change along the centre line.
    const double d = std::hypot(double(c.x1) - c.x0, double(c.y1) - c.y0);
    const double dr = double(c.r1) - c.r0;
    const double sa = dr != 0 ? -double(c.r0) / dr : 0;
    if (d < std::fabs(dr)) {
      c.nested = true;
    } else {
      c.alpha = std::asin(std::clamp(dr / d, -1.0, 1.0));
      c.theta = std::atan2(c.y1 - c.y0, c.x1 - c.x0);
      const auto widen = [&](double num, double den) {
        if (den == 0) return;
        const float v = float(num / den);
        if (!std::isfinite(v)) return;
        c.smin = std::min(c.smin, v);
        c.smax = std::max(c.smax, v);
      };
      widen(box[0] - (c.x0 + c.r0), (c.x1 + c.r1) - (c.x0 + c.r0));
      widen(box[2] - (c.x0 - c.r0), (c.x1 - c.r1) - (c.x0 - c.r0));
      widen(box[1] - (c.y0 + c.r0), (c.y1 + c.r1) - (c.y0 + c.r0));
      widen(box[3] - (c.y0 - c.r0), (c.y1 - c.r1) - (c.y0 - c.r0));
      // Circles touching from inside keep their touching point while they
      // grow: beyond the growing end they sweep a half plane, painted as
      // one piece (DrawRadialShading), so the steps cover the circles
      // between the ends only.
      c.touching = dr != 0 && d == std::fabs(dr);
      if (c.touching && dr > 0) c.smax = std::min(c.smax, 1.0f);
      if (c.touching && dr < 0) c.smin = std::max(c.smin, 0.0f);
      if (c.r1 > c.r0) c.smin = std::max(c.smin, float(sa));
      if (c.r1 < c.r0) c.smax = std::min(c.smax, float(sa));
      if (!(s.extend & 1)) c.smin = std::max(c.smin, 0.0f);
      if (!(s.extend & 2)) c.smax = std::min(c.smax, 1.0f);
    }
  }
  double ax, ay, bx, by;
  MapPoint(m, c.x0, c.y0, &ax, &ay);
  MapPoint(m, c.x1, c.y1, &bx, &by);
  const double length = std::hypot(bx - ax, by - ay);
  const double kx = std::copysign(std::fabs(m[0]) + std::fabs(m[2]), m[0] + m[2]);
  const double ky = std::copysign(std::fabs(m[1]) + std::fabs(m[3]), m[1] + m[3]);
  const double steps = std::max(length, std::max(kx, ky) * c.smax * (double(c.r0) + c.r1));
  c.steps = !(steps >= 6) ? 6 : steps > 256 ? 256 : int(steps);
}

void BuildRadialCircle(const TCircles& c, const double m[6], TArcs& arcs) {
  const double scale =
      std::max(std::max(std::fabs(m[0]), std::fabs(m[1])), std::max(std::fabs(m[2]), std::fabs(m[3])));
  const double radius = std::max(c.r0, c.r1) * scale;
  int n = 3;
  if (radius >= 1) {
    const double v = kPi / std::acos(1 - 0.25 / radius);
    n = !(v > 2) ? 3 : v > 256 ? 256 : int(v);
  }
  arcs.n = n;
  const auto fill = [n](std::vector<double>& a, double start, double sweep) {
    a.resize(std::size_t(2 * n));
    for (int k = 0; k < n; ++k) {
      const double angle = start + sweep * k / n;
      a[std::size_t(2 * k)] = std::cos(angle);
      a[std::size_t(2 * k + 1)] = std::sin(angle);
    }
  };
  if (c.nested) {
    fill(arcs.a1, 0, 2 * kPi);
    fill(arcs.a2, 0, -2 * kPi);
    return;
  }
  const double phi = c.theta + c.alpha + kPi / 2, psi = c.theta - c.alpha - kPi / 2;
  arcs.tangent[0] = std::cos(phi);
  arcs.tangent[1] = std::sin(phi);
  fill(arcs.a1, phi, -(2 * c.alpha + kPi));
  fill(arcs.a2, psi, 2 * c.alpha - kPi);
  fill(arcs.a3, phi, kPi - 2 * c.alpha);
  fill(arcs.a4, psi, 2 * c.alpha + kPi);
}

struct TCircle {
  double cx, cy, r;
};

// Feeds the points of a circle along an arc's unit vectors (from index
// `from`), mapped to the device. Device points are 32-bit floats here, as
// the axial painter's are.
void AddArc(CScanlineRasterizer& ras, const double m[6], const TCircle& c,
            const std::vector<double>& a, int from, int n) {
  for (int k = from; k < n; ++k) {
    double x, y;
    MapPoint(m, c.cx + c.r * a[std::size_t(2 * k)], c.cy + c.r * a[std::size_t(2 * k + 1)], &x, &y);
    ras.LineTo(float(x), float(y));
  }
}

void MoveToDevice(CScanlineRasterizer& ras, const double m[6], double px, double py) {
  double x, y;
  MapPoint(m, px, py, &x, &y);
  ras.MoveTo(float(x), float(y));
}

// A whole circle, counter-clockwise (a1) or clockwise (a2) in shading space.
void AddCircle(CScanlineRasterizer& ras, const double m[6], const TCircle& c,
               const std::vector<double>& a, int n) {
  MoveToDevice(ras, m, c.cx + c.r, c.cy);
  AddArc(ras, m, c, a, 1, n);
  ras.ClosePolygon();
}


// The box (shading space) beyond the line through t across u, the side
// that u points to, listed in the order of the box contour of nested
// circles, then the circle the other way round: the half plane a growing
// touching circle sweeps, less that circle.
void AddHalfPlaneBeyond(CScanlineRasterizer& ras, const double m[6], const float box[4], double tx,
                        double ty, double ux, double uy, const TCircle& circle, int n) {
  const double xs[4] = {box[0], box[0], box[2], box[2]}, ys[4] = {box[1], box[3], box[3], box[1]};
  double px[8], py[8];
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const double di = (xs[i] - tx) * ux + (ys[i] - ty) * uy, dj = (xs[j] - tx) * ux + (ys[j] - ty) * uy;
    if (di >= 0) px[count] = xs[i], py[count++] = ys[i];
    if ((di >= 0) != (dj >= 0)) {
      const double f = di / (di - dj);
      px[count] = xs[i] + f * (xs[j] - xs[i]), py[count++] = ys[i] + f * (ys[j] - ys[i]);
    }
  }
  if (count < 3) return;
  MoveToDevice(ras, m, px[0], py[0]);
  for (int i = 1; i < count; ++i) {
    double x, y;
    MapPoint(m, px[i], py[i], &x, &y);
    ras.LineTo(float(x), float(y));
  }
  ras.ClosePolygon();
  MoveToDevice(ras, m, circle.cx + circle.r, circle.cy);
  for (int k = 1; k < n; ++k) {
    const double a = 2 * kPi * k / n;
    double x, y;
    MapPoint(m, circle.cx + circle.r * std::cos(a), circle.cy + circle.r * std::sin(a), &x, &y);
    ras.LineTo(float(x), float(y));
  }
  ras.ClosePolygon();
}

}  // namespace

void DrawRadialShading(IRasterizer& r, const TShading& s, const double m[6],
                       const float clip_box[4]) {
  if (!s.colors || s.coord_count < 6) return;
  float box[4] = {clip_box[0], clip_box[1], clip_box[2], clip_box[3]};
  float t0, t1;
  GetShadingDomain(s, &t0, &t1);
  TCircles c{};
  c.x0 = c.y0 = c.r0 = c.x1 = c.y1 = c.r1 = 0;
  ComputeRadialRange(s, m, box, c);
  TArcs arcs;
  BuildRadialCircle(c, m, arcs);
  if (r.AbortFlag()) return;
  CScanlineRasterizer& ras = r.PieceRasterizer();
  const int n = arcs.n;
  const auto circle_at = [&](float sv) { return TCircle{c.Cx(sv), c.Cy(sv), std::max(0.0f, c.R(sv))}; };
  // Before the start circle the colour of t0, beyond the end circle that of
  // t1: clamped by the parameter s rather than by t, so that a decreasing
  // domain (t0 > t1) still runs its ramp.
  const auto color_at = [&](float sv) { return s.colors->At(sv < 0 ? t0 : sv > 1 ? t1 : t0 + (t1 - t0) * sv); };
  // Touching circles: the unit vector from the touching point into the
  // circles, and the sweep beyond the growing end.
  const double d = std::hypot(double(c.x1) - c.x0, double(c.y1) - c.y0);
  const double ux = c.touching ? (double(c.x1) - c.x0) / d : 0, uy = c.touching ? (double(c.y1) - c.y0) / d : 0;
  const auto sweep = [&](const TCircle& end, double dir, float t) {
    // The touching point is where the end circle meets the line of centres
    // on the side away from the sweep.
    ras.Reset();
    AddHalfPlaneBeyond(ras, m, box, end.cx - dir * ux * end.r, end.cy - dir * uy * end.r, dir * ux, dir * uy, end, n);
    r.FillShadingPiece(s.colors->At(t));
  };
  if (c.touching && c.r1 < c.r0 && (s.extend & 1)) sweep(TCircle{c.x0, c.y0, c.r0}, -1, t0);
  TCircle previous = circle_at(c.smin);
  // The parameter steps are accumulated in 32-bit floats.
  float sv = c.smin;
  const float step = c.steps > 1 ? (c.smax - c.smin) / float(c.steps - 1) + 1.1920929e-7f : 0.0f;
  for (int k = 0; k < c.steps; ++k) {
    if (k > 0) {
      if (r.AbortFlag()) return;
      sv += step;
    }
    const TCircle current = circle_at(sv);
    const std::uint32_t color = color_at(sv);
    ras.Reset();
    if (!c.nested) {
      const double tx = previous.cx + previous.r * arcs.tangent[0];
      const double ty = previous.cy + previous.r * arcs.tangent[1];
      MoveToDevice(ras, m, tx, ty);
      AddArc(ras, m, current, arcs.a1, 0, n);
      AddArc(ras, m, previous, arcs.a2, 0, n);
      ras.ClosePolygon();
      MoveToDevice(ras, m, tx, ty);
      AddArc(ras, m, current, arcs.a3, 0, n);
      AddArc(ras, m, previous, arcs.a4, 0, n);
      ras.ClosePolygon();
    } else {
      AddCircle(ras, m, previous, arcs.a1, n);
      AddCircle(ras, m, current, arcs.a2, n);
    }
    r.FillShadingPiece(color);
    previous = current;
  }
  if (c.touching && c.r1 > c.r0 && (s.extend & 2)) sweep(TCircle{c.x1, c.y1, c.r1}, 1, t1);
  if (!c.nested) return;
  // Nested circles: the extensions are the inner disc and the box outside
  // the outer circle.
  const TCircle start{c.x0, c.y0, c.r0}, end{c.x1, c.y1, c.r1};
  if ((s.extend & 1) && c.r1 >= c.r0) {
    ras.Reset();
    AddCircle(ras, m, start, arcs.a1, n);
    r.FillShadingPiece(s.colors->At(t0));
  } else if ((s.extend & 2) && c.r1 < c.r0) {
    ras.Reset();
    AddCircle(ras, m, end, arcs.a1, n);
    r.FillShadingPiece(s.colors->At(t1));
  }
  const bool outer_start = (s.extend & 1) && c.r0 > c.r1;
  // Equal circles never grow: nothing lies beyond them.
  const bool outer_end = !outer_start && (s.extend & 2) && c.r1 > c.r0;
  if (outer_start || outer_end) {
    ras.Reset();
    MoveToDevice(ras, m, box[0], box[1]);
    double x, y;
    MapPoint(m, box[0], box[3], &x, &y);
    ras.LineTo(float(x), float(y));
    MapPoint(m, box[2], box[3], &x, &y);
    ras.LineTo(float(x), float(y));
    MapPoint(m, box[2], box[1], &x, &y);
    ras.LineTo(float(x), float(y));
    ras.ClosePolygon();
    AddCircle(ras, m, outer_start ? start : end, arcs.a1, n);
    r.FillShadingPiece(s.colors->At(outer_start ? t0 : t1));
  }
}

}  // namespace ras
