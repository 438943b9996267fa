/*
 * Supplies the domains, matrix inversion and box mapping that shading painters build on. The clip
 * box is narrowed in device space first and then carried back through the inverse matrix, which
 * bounds the painting in shading space.
 */
#include "quelmir/shading/qlm_shading_geometry.h"

#include <algorithm>
#include <cmath>

#include "quelmir/shading/qlm_shading.h"

namespace ras {

void GetShadingDomain(const TShading& s, float* t0, float* t1) {
  const bool given = s.domain_count >= 2;
  *t0 = given ? s.domain[0] : 0.0f;
  *t1 = given ? s.domain[1] : 1.0f;
}

void GetShadingDomain2D(const TShading& s, float* x0, float* y0, float* x1, float* y1) {
  // The values are stored as an x range followed by a y range, so domain[1] is x1 and not y0.
  const bool given = s.domain_count >= 4;
  *x0 = given ? s.domain[0] : 0.0f;
  *x1 = given ? s.domain[1] : 1.0f;
  *y0 = given ? s.domain[2] : 0.0f;
  *y1 = given ? s.domain[3] : 1.0f;
}

void InvertMatrix(const double m[6], double inv[6]) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det == 0.0 || !std::isfinite(det)) {
    std::copy(m, m + 6, inv);
    return;
  }
  inv[0] = m[3] / det;
  inv[1] = -m[1] / det;
  inv[2] = -m[2] / det;
  inv[3] = m[0] / det;
  // Undoes the translation in the inverted scale: x' = 2x + 10 gives inv[0] = 0.5 and inv[4] = -5.
  inv[4] = -(m[4] * inv[0] + m[5] * inv[2]);
  inv[5] = -(m[4] * inv[1] + m[5] * inv[3]);
}

void TransformBox(const double m[6], float box[4]) {
  // All four corners are copied before box is overwritten, and all are needed because a rotation
  // can make any of them an extreme.
  const double xs[4] = {box[0], box[2], box[2], box[0]};
  const double ys[4] = {box[1], box[1], box[3], box[3]};
  double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
  for (int i = 0; i < 4; ++i) {
    double x, y;
    MapPoint(m, xs[i], ys[i], &x, &y);
    x1 = std::fmin(x1, x), y1 = std::fmin(y1, y), x2 = std::fmax(x2, x), y2 = std::fmax(y2, y);
  }
  box[0] = float(x1), box[1] = float(y1), box[2] = float(x2), box[3] = float(y2);
}

void ClipBoxInShadingSpace(const TShading& s, const double matrix[6], float box[4]) {
  if (s.has_bbox) {
    float b[4] = {float(s.bbox[0]), float(s.bbox[1]), float(s.bbox[2]), float(s.bbox[3])};
    TransformBox(matrix, b);
    box[0] = std::max(box[0], b[0]), box[1] = std::max(box[1], b[1]);
    box[2] = std::min(box[2], b[2]), box[3] = std::min(box[3], b[3]);
    // Boxes that do not meet collapse to no width, 50..40 becoming 40..40; left inverted,
    // TransformBox would sort the edges into a real area.
    if (box[0] > box[2]) box[0] = box[2];
    if (box[1] > box[3]) box[1] = box[3];
  }
  double inv[6];
  InvertMatrix(matrix, inv);
  TransformBox(inv, box);
}

}  // namespace ras
