#pragma once

#include <cstdint>

#include "quelmir/raster/qlm_rasterizer.h"

namespace ras {

// A tiling pattern's cell rendered once: rows top to bottom, each pixel
// the colour channels of the target's family followed by an alpha byte.
struct TPatternCell {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;  // 1, 3 or 4
  const std::uint8_t* const* rows = nullptr;
};

// How much copying one fill may do: the tiles visited times the pixels of
// one copy within the visible box stay below the larger of
// kMaxPatternCopyWork and kPatternCopiesPerPixel copies of every visible
// pixel. Only cells that overlap one another dozens of times over, or
// steps far below a pixel (a pattern whose tiles crowd a pixel by the
// thousand), need more; such a fill paints nothing and says so.
constexpr double kMaxPatternCopyWork = double(1 << 28);
constexpr double kPatternCopiesPerPixel = 64;

// Copies a cached pattern cell to every tile position that the clip
// rectangle can see: m maps pattern space to device pixels, bbox is the
// cell's /BBox, xstep and ystep the tile spacing (absolute values),
// clip_rect the device box of the clip in force (which the caller has
// applied to the rasterizer). Returns the abort flag; too_many (when
// given) is set when the fill needed more copying than allowed above and
// painted nothing.
std::int32_t FillCachedPatternCell(IRasterizer& r, const TPatternCell& cell, const double m[6],
                                   const float bbox[4], float xstep, float ystep,
                                   const float clip_rect[4], bool* too_many = nullptr);

}  // namespace ras
