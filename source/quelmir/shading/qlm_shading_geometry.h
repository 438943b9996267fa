#pragma once

namespace ras {

struct TShading;

// Maps (x, y) with the matrix (a, b, c, d, e, f).
inline void MapPoint(const double m[6], double x, double y, double* ox, double* oy) {
  *ox = m[0] * x + m[2] * y + m[4];
  *oy = m[1] * x + m[3] * y + m[5];
}

// The inverse of a matrix; a singular one is copied unchanged.
void InvertMatrix(const double m[6], double inv[6]);

// The bounding box of the box's four corners mapped with the matrix.
void TransformBox(const double m[6], float box[4]);

// The device clip box narrowed by the shading's /BBox and turned into a box
// in shading space.
void ClipBoxInShadingSpace(const TShading& s, const double matrix[6], float box[4]);

}  // namespace ras
