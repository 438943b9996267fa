#pragma once

#include <atomic>
#include <cstdint>

#include "quelmir/buffer/qlm_raster_buffer.h"

namespace ras {

// What merging a finished transparency layer into its parent needs. The
// layer's format follows the parent's: gray with alpha under 1-bit, gray
// and gray-with-alpha parents; RGBA, BGRA, ARGB or ABGR (alpha where the
// parent family puts it) under the RGB family; CMYK with alpha under CMYK.
struct TLayerComposite {
  CRasterBuffer* parent = nullptr;  // the parent rasterizer's output rows
  int parent_format = 0;            // pxf1Bit .. pxfCMYKA
  const CRasterBuffer* layer = nullptr;
  int origin_x = 0, origin_y = 0;                // parent column and row of the layer's first pixel
  std::uint8_t alpha = 255;                      // group alpha
  int blend_mode = 1;                            // bmNormal
  std::uint32_t background = 0;                  // the parent's background flag
  const CRasterBuffer* backdrop_copy = nullptr;  // knockout backdrop of the layer, row for row
  const CRasterBuffer* knockout_backdrop = nullptr;  // the renderer's, in parent coordinates
  std::uint8_t* const* soft_mask = nullptr;          // one byte per parent pixel
  // A non-isolated group's layer: its colours hold the backdrop
  // composited with the group, its alpha the group's own.
  bool backdrop_in_layer = false;
  // The parent is such a layer itself: its colours are mixed as on an
  // opaque parent and its alpha gathers what is merged into it.
  bool parent_backdrop_in_layer = false;
  const std::atomic<std::int32_t>* abort_flag = nullptr;
};

// Merges the layer into the parent's pixels inside the layer's rectangle
// (and inside the parent); stops between rows when the abort flag is set.
void CompositeLayer(const TLayerComposite& c);

}  // namespace ras
