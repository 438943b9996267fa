/*
 * Paints a shading coloured by a function of two coordinates as a grid of flat rectangles, cutting
 * the domain to the clip box in shading space, sampling each cell at its low corner and mapping
 * the cell back to the device to fill it.
 */
#include <algorithm>
#include <cmath>

#include "quelmir/shading/qlm_shading_geometry.h"
#include "quelmir/shading/qlm_shading_painters.h"

namespace ras {

namespace {

int GridSize(float extent) {
  const double v = extent >= 0 ? std::trunc(extent + 0.5) : std::trunc(extent - 0.5);
  // Written as a negated test so that NaN also gives 4; otherwise 99.6 gives 100 and 1000 gives
  // 256.
  if (!(v >= 4)) return 4;
  return v >= 256 ? 256 : int(v);
}

}  // namespace

void DrawFunctionShading(IRasterizer& r, const TShading& s, const double m[6],
                         const float clip_box[4]) {
  if (!s.colors) return;
  float x0, y0, x1, y1;
  GetShadingDomain2D(s, &x0, &y0, &x1, &y1);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const int nx = GridSize(clip_box[2] - clip_box[0]), ny = GridSize(clip_box[3] - clip_box[1]);
  float box[4] = {clip_box[0], clip_box[1], clip_box[2], clip_box[3]};
  double inv[6];
  InvertMatrix(m, inv);
  TransformBox(inv, box);
  x0 = std::max(x0, box[0]), x1 = std::min(x1, box[2]);
  y0 = std::max(y0, box[1]), y1 = std::min(y1, box[3]);
  if (x0 > x1) x0 = x1;
  if (y0 > y1) y0 = y1;
  // The last samples fall on x1 and y1, so the last cells reach one step beyond them. GridSize's
  // minimum of 4 keeps both divisors above zero.
  const float dx = (x1 - x0) / float(nx - 1), dy = (y1 - y0) / float(ny - 1);
  CScanlineRasterizer& ras = r.PieceRasterizer();
  float y = y0;
  for (int i = 0; i < ny; ++i, y += dy) {
    float x = x0;
    for (int j = 0; j < nx; ++j, x += dx) {
      const std::uint32_t color = s.colors->AtXY(x, y);
      float cell[4] = {x, y, x + dx, y + dy};
      TransformBox(m, cell);
      ras.Reset();
      ras.MoveTo(cell[0], cell[1]);
      ras.LineTo(cell[2], cell[1]);
      ras.LineTo(cell[2], cell[3]);
      ras.LineTo(cell[0], cell[3]);
      r.FillShadingPiece(color);
    }
  }
}

}  // namespace ras
