#include <algorithm>
#include <cmath>

#include "quelmir/shading/qlm_shading_geometry.h"
#include "quelmir/shading/qlm_shading_painters.h"

namespace ras {

namespace {

struct TAxis {
  float x0 = 0, y0 = 0, dx = 0, dy = 0;
  bool x_flag = false, y_flag = false;
};

// The visible parameter range of the axis and the band count; box turns
// into shading space.
int ComputeAxialRange(const TShading& s, const double m[6], float box[4], float* smin,
                      float* smax, TAxis& axis) {
  ClipBoxInShadingSpace(s, m, box);
  axis.x0 = s.coords[0];
  axis.y0 = s.coords[1];
  axis.dx = s.coords[2] - axis.x0;
  axis.dy = s.coords[3] - axis.y0;
  axis.x_flag = std::fabs(axis.dx) > 0.01f;
  axis.y_flag = std::fabs(axis.dy) > 0.01f;
  const float len2 = axis.dx * axis.dx + axis.dy * axis.dy;
  if (!axis.x_flag && !axis.y_flag) {
    // A short axis still has a direction, and its extensions cover the
    // half planes on either side: the iso-lines are cut by the box edges
    // across its larger component. Only an axis without length paints
    // nothing: it has no direction for its lines of constant colour.
    if (!(len2 > 0) || !std::isfinite(1.0f / len2)) {
      *smin = *smax = 0;
      return 1;
    }
    axis.x_flag = std::fabs(axis.dx) >= std::fabs(axis.dy);
    axis.y_flag = !axis.x_flag;
  }
  const float xs[4] = {box[0], box[2], box[2], box[0]}, ys[4] = {box[1], box[1], box[3], box[3]};
  *smin = HUGE_VALF;
  *smax = -HUGE_VALF;
  for (int i = 0; i < 4; ++i) {
    const float v = ((xs[i] - axis.x0) * axis.dx + (ys[i] - axis.y0) * axis.dy) / len2;
    *smin = std::min(*smin, v);
    *smax = std::max(*smax, v);
  }
  if (!(s.extend & 1) && *smin < 0) *smin = 0;
  if (!(s.extend & 2) && *smax > 1) *smax = 1;
  double ax, ay, bx, by;
  MapPoint(m, axis.x0, axis.y0, &ax, &ay);
  MapPoint(m, axis.x0 + axis.dx, axis.y0 + axis.dy, &bx, &by);
  const float length = float(std::hypot(bx - ax, by - ay));
  const float steps = 0.33f * length;
  if (!(steps >= 10)) return 10;  // also not a number
  return steps > 256 ? 256 : int(steps);
}

// The end points, in shading space, of the line of constant colour through
// the axis point of parameter s, cut by the box's rows (or columns).
void ClipAxialIsoLine(float s, const TAxis& a, const float box[4], float e1[2], float e2[2]) {
  const float px = a.x0 + s * a.dx, py = a.y0 + s * a.dy;
  float u1 = 0, u2 = 0;
  if (a.x_flag) {
    u1 = (box[1] - py) / a.dx;
    u2 = (box[3] - py) / a.dx;
  } else if (a.y_flag) {
    u1 = (px - box[0]) / a.dy;
    u2 = (px - box[2]) / a.dy;
  }
  if (u1 > u2) std::swap(u1, u2);
  e1[0] = px - u1 * a.dy, e1[1] = py + u1 * a.dx;
  e2[0] = px - u2 * a.dy, e2[1] = py + u2 * a.dx;
}

void ToDevice(const double m[6], float p[2]) {
  double x, y;
  MapPoint(m, p[0], p[1], &x, &y);
  p[0] = float(x), p[1] = float(y);
}

// The box edge before the axis start (end false) or beyond its end: the
// corners on the side of e2 and of e1, in device space.
void EdgeCorners(const TAxis& a, const float box[4], bool end, const float e1[2],
                 const float e2[2], const double m[6], float c2[2], float c1[2]) {
  if (a.x_flag || !a.y_flag) {
    const bool low = (a.dx >= 0) != end;
    const float x = low ? box[0] : box[2];
    c1[0] = x, c1[1] = e1[1];
    c2[0] = x, c2[1] = e2[1];
  } else {
    const bool low = (a.dy > 0) != end;
    const float y = low ? box[1] : box[3];
    c1[0] = e1[0], c1[1] = y;
    c2[0] = e2[0], c2[1] = y;
  }
  ToDevice(m, c1);
  ToDevice(m, c2);
}

}  // namespace

void DrawAxialShading(IRasterizer& r, const TShading& s, const double m[6],
                      const float clip_box[4]) {
  if (!s.colors || s.coord_count < 4) return;
  float box[4] = {clip_box[0], clip_box[1], clip_box[2], clip_box[3]};
  float smin, smax, t0, t1;
  TAxis axis;
  GetShadingDomain(s, &t0, &t1);
  const int n = ComputeAxialRange(s, m, box, &smin, &smax, axis);
  const float s_start = std::max(smin, 0.0f), s_end = std::min(smax, 1.0f);
  std::uint32_t color = s.colors->At(t0);

  // Lines of constant colour in shading space (for the extensions) and in
  // device space.
  float e1[2], e2[2];
  ClipAxialIsoLine(s_start, axis, box, e1, e2);
  float d1[2] = {e1[0], e1[1]}, d2[2] = {e2[0], e2[1]};
  ToDevice(m, d1);
  ToDevice(m, d2);

  if (s.extend & 1) {
    float c1[2], c2[2];
    EdgeCorners(axis, box, false, e1, e2, m, c2, c1);
    FillShadingQuad(r, d1, d2, c2, c1, color);
  }
  if (n > 0 && r.AbortFlag() == 0) {
    const float step = (s_end - s_start) / float(n) + 1.1920929e-7f;
    float sv = s_start;
    for (int k = 1; k <= n && r.AbortFlag() == 0; ++k) {
      sv += step;
      const float t = sv < 0 ? t0 : sv > 1 ? t1 : t0 + (t1 - t0) * sv;
      color = s.colors->At(t);
      float n1[2], n2[2];
      ClipAxialIsoLine(sv, axis, box, n1, n2);
      e1[0] = n1[0], e1[1] = n1[1], e2[0] = n2[0], e2[1] = n2[1];
      ToDevice(m, n1);
      ToDevice(m, n2);
      FillShadingQuad(r, d1, d2, n2, n1, color);
      d1[0] = n1[0], d1[1] = n1[1], d2[0] = n2[0], d2[1] = n2[1];
    }
  }
  if (s.extend & 2) {
    float c1[2], c2[2];
    EdgeCorners(axis, box, true, e1, e2, m, c2, c1);
    FillShadingQuad(r, d1, d2, c2, c1, color);
  }
}

}  // namespace ras
