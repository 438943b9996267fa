/*
 * Paints a pre-rendered pattern cell at the tile positions that can touch the clip box. The box is
 * mapped back to pattern space to find a range of tile indices, the copying this needs is checked
 * against a limit, and each tile origin is then mapped forward and passed to PaintPatternCell.
 * Every exit returns the abort flag, so only too_many tells a refused fill from an empty one.
 */
#include "quelmir/pattern/qlm_pattern_tiles.h"

#include <algorithm>
#include <cmath>

namespace ras {

namespace {

int RoundHalfAway(float v) {
  // Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp keeps huge values within
  // int range.
  const double r = v >= 0 ? std::trunc(double(v) + 0.5) : std::trunc(double(v) - 0.5);
  return int(std::clamp(r, -1e9, 1e9));
}

}  // namespace

std::int32_t FillCachedPatternCell(IRasterizer& r, const TPatternCell& cell, const double m[6],
                                   const float bbox[4], float xstep, float ystep,
                                   const float clip_rect[4], bool* too_many) {
  if (too_many) *too_many = false;
  xstep = std::fabs(xstep);
  ystep = std::fabs(ystep);
  // The negated comparisons also reject NaN, here and in the checks below.
  if (!(clip_rect[2] - clip_rect[0] > 0.1f) || !(clip_rect[3] - clip_rect[1] > 0.1f)) return r.AbortFlag();
  if (!cell.rows || !cell.width || !cell.height || !(xstep > 0) || !(ystep > 0) ||
      !std::isfinite(xstep) || !std::isfinite(ystep))
    return r.AbortFlag();
  const CRasterBuffer* out = r.GetOutputImage();
  if (!out) return r.AbortFlag();
  // Widened to whole pixels, then cut to the image: a clip from 10.3 to 20.2 covers columns 10 up
  // to but excluding 21.
  int d[4] = {int(std::max(0.0f, std::floor(clip_rect[0]))), int(std::max(0.0f, std::floor(clip_rect[1]))),
              int(std::min(float(out->Width()), std::ceil(clip_rect[2]))),
              int(std::min(float(out->Height()), std::ceil(clip_rect[3])))};
  if (d[0] >= d[2] || d[1] >= d[3]) return r.AbortFlag();

  // The device area where a tile's origin puts a copy that reaches the
  // visible box (the copy hangs right of and above the rounded origin),
  // mapped to pattern space: the tiles to visit, however the matrix turns
  // the cell and however far the cell reaches past its step.
  double inv[6] = {m[0], m[1], m[2], m[3], m[4], m[5]};
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det != 0 && std::isfinite(det)) {
    inv[0] = m[3] / det, inv[1] = -m[1] / det, inv[2] = -m[2] / det, inv[3] = m[0] / det;
    inv[4] = -m[4] * inv[0] - m[5] * inv[2];
    inv[5] = -m[4] * inv[1] - m[5] * inv[3];
  }
  // With a box from 0 to 100 and a cell 20 wide, origins from -21 to 101 matter; the extra pixel
  // on each side allows for rounding.
  const double origins[4] = {double(d[0]) - cell.width - 1, double(d[1]) - 1, double(d[2]) + 1,
                             double(d[3]) + cell.height + 1};
  double p[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  // The bits of k pick the corner. All four are needed, because a rotated matrix can put an
  // extreme at any of them.
  for (int k = 0; k < 4; ++k) {
    const double x = origins[k & 1 ? 2 : 0], y = origins[k & 2 ? 3 : 1];
    const double px = inv[0] * x + inv[2] * y + inv[4], py = inv[1] * x + inv[3] * y + inv[5];
    p[0] = std::min(p[0], px), p[1] = std::min(p[1], py), p[2] = std::max(p[2], px), p[3] = std::max(p[3], py);
  }
  // Rounded outwards: an extent of 5 to 47 with step 10 and a box starting at 0 gives tiles 0 to
  // 5.
  const double i0 = std::floor((p[0] - bbox[0]) / xstep), i1 = std::ceil((p[2] - bbox[0]) / xstep);
  const double j0 = std::floor((p[1] - bbox[1]) / ystep), j1 = std::ceil((p[3] - bbox[1]) / ystep);
  if (!(i1 >= i0) || !(j1 >= j0)) return r.AbortFlag();
  const double visible = double(d[2] - d[0]) * double(d[3] - d[1]);
  const double copy = std::min(double(cell.width), double(d[2] - d[0])) *
                      std::min(double(cell.height), double(d[3] - d[1]));
  // Computed in double, so a huge tile count cannot overflow before it is compared.
  const double work = (i1 - i0 + 1) * (j1 - j0 + 1) * copy;
  // The per-pixel allowance becomes the larger one above 4194304 visible pixels (2^28 / 64).
  if (!(work <= std::max(kMaxPatternCopyWork, kPatternCopiesPerPixel * visible))) {
    if (too_many) *too_many = true;
    return r.AbortFlag();
  }
  for (double j = j0; j <= j1 && r.AbortFlag() == 0; ++j)
    for (double i = i0; i <= i1; ++i) {
      const float tx = float(i) * xstep + bbox[0], ty = float(j) * ystep + bbox[1];
      const int x = RoundHalfAway(float(m[0] * tx + m[2] * ty + m[4]));
      const int y = RoundHalfAway(float(m[1] * tx + m[3] * ty + m[5]));
      // The rounded origin is the copy's bottom edge, so its top row lies cell.height above.
      r.PaintPatternCell(cell.rows, cell.width, cell.height, cell.channels, x,
                         y - int(cell.height), d);
    }
  return r.AbortFlag();
}

}  // namespace ras
