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

// The most tiles one fill visits; a pattern whose steps are so small
// against the clip that more would be needed paints nothing.
constexpr std::uint64_t kMaxPatternTiles = std::uint64_t(1) << 22;

// Copies a cached pattern cell to every tile position that the clip
// rectangle can see: m maps pattern space to device pixels, bbox is the
// cell's /BBox, xstep and ystep the tile spacing (absolute values),
// clip_rect the device box of the clip in force (which the caller has
// applied to the rasterizer). Returns the abort flag.
std::int32_t FillCachedPatternCell(IRasterizer& r, const TPatternCell& cell, const double m[6],
                                   const float bbox[4], float xstep, float ystep,
                                   const float clip_rect[4]);

}  // namespace ras
