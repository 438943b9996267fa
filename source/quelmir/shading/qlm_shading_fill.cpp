/*
 * Routes a shading to the painter for its type number, and fills single flat quadrilaterals
 * through the renderer's piece rasterizer.
 */
#include <cmath>

#include "quelmir/shading/qlm_shading_painters.h"

namespace ras {

namespace {

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; adding 0.5 for both signs would
// take -2.5 to -2.
double WholePixel(float v) { return v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

}  // namespace

void FillShadingQuad(IRasterizer& r, const float p0[2], const float p1[2], const float p2[2],
                     const float p3[2], std::uint32_t color) {
  // Corners on whole pixels: neighbouring bands share their edges exactly.
  CScanlineRasterizer& ras = r.PieceRasterizer();
  ras.Reset();
  ras.MoveTo(WholePixel(p0[0]), WholePixel(p0[1]));
  ras.LineTo(WholePixel(p1[0]), WholePixel(p1[1]));
  ras.LineTo(WholePixel(p2[0]), WholePixel(p2[1]));
  ras.LineTo(WholePixel(p3[0]), WholePixel(p3[1]));
  r.FillShadingPiece(color);
}

bool DrawShading(IRasterizer& r, CPathStorage& path, const TShading& s, const double matrix[6],
                 const float clip_box[4]) {
  // Without a colour evaluator no painter is entered, and the caller gets the same false as for an
  // unknown type.
  if (!s.colors) return false;
  switch (s.type) {
    case 1:
      DrawFunctionShading(r, s, matrix, clip_box);
      return true;
    case 2:
      DrawAxialShading(r, s, matrix, clip_box);
      return true;
    case 3:
      DrawRadialShading(r, s, matrix, clip_box);
      return true;
    case 4:
    case 5:
      DrawTriangleShading(r, s, matrix, clip_box);
      return true;
    case 6:
    case 7:
      DrawPatchShading(r, path, s, matrix, clip_box);
      return true;
    default:
      return false;
  }
}

}  // namespace ras
