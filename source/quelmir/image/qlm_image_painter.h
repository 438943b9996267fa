#pragma once

#include <atomic>
#include <agg_scanline_u.h>

#include <cstdint>
#include <new>
#include <vector>

#include "foundation/drv_exception.h"
#include "quelmir/blend/qlm_blend_modes.h"
#include "quelmir/image/qlm_image_sampler.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "quelmir/scanline/qlm_scanline_rasterizer.h"

namespace ras {

// Grows a span buffer to hold len pixels, in steps of 256 pixels.
inline void ReserveSpan(std::vector<TSolidColor>& span, unsigned len) {
  if (span.size() >= len) return;
  try {
    span.resize((std::size_t(len) + 255) / 256 * 256);
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
}

// Sweeps the sorted outline of an image and blends the sampled colours of
// every pixel it reaches. Edges are not anti-aliased: a pixel whose centre
// maps into the image is drawn at full strength, through the clip box, the
// clip mask and the soft mask of the target. The abort flag is read before
// every row and after every span.
template <class PixFmt>
void PaintImageSpans(CScanlineRasterizer& ras, agg::scanline_u8& sl, PixFmt& pf, const int clip[4],
                     const std::atomic<std::int32_t>* abort, CImageSampler& sampler,
                     std::vector<TSolidColor>& span) {
  if (!ras.RewindScanlines()) return;
  const int last_row = int(pf.out->Height()) - 1;
  sl.reset(ras.MinX(), ras.MaxX());
  while (*abort == 0 && ras.SweepScanlineSolid(sl)) {
    const int y = sl.y();
    if (y < 0) continue;
    if (y > last_row) break;
    const CClipMask* mask = pf.clip_mask;
    const std::uint8_t* soft = pf.soft_mask ? pf.soft_mask[y] : nullptr;
    auto s = sl.begin();
    for (unsigned n = sl.num_spans(); n > 0 && *abort == 0; --n, ++s) {
      int x = s->x;
      const int len = s->len;
      if (len <= 0) continue;
      if (y < clip[1] || y > clip[3]) continue;
      int x_end = x + len - 1;
      if (x_end < clip[0] || x > clip[2]) continue;
      if (x < clip[0]) x = clip[0];
      if (x_end > clip[2]) x_end = clip[2];
      const unsigned count = unsigned(x_end - x + 1);
      ReserveSpan(span, count);
      sampler.Generate(span.data(), x, y, count);
      if (mask) mask->SelectRow(y);
      for (unsigned i = 0; i < count; ++i) {
        const TSolidColor& c = span[i];
        if (c.alpha == 0) continue;
        const int px = x + int(i);
        unsigned cover = 255;
        if (mask && soft)
          cover = unsigned(MulByte(int(mask->CoverageAt(px)), soft[px]));
        else if (mask)
          cover = mask->CoverageAt(px);
        else if (soft)
          cover = soft[px];
        if (cover) pf.BlendPixel(px, y, c, cover);
      }
    }
  }
}

}  // namespace ras
