#pragma once

#include <cstdint>

#include "quelmir/image/qlm_decoded_image.h"

namespace ras {

// The device size of an image drawn through its matrix (unit square to
// device pixels): the rotation of its x axis in 1/256 degree and the
// lengths of its edges, whole sizes raised to at least one pixel.
struct TImageFootprint {
  int angle = 0;
  double edge_x = 0, edge_y = 0;
  std::uint32_t width = 1, height = 1;
};

TImageFootprint MeasureImage(const double matrix[6]);

// How a decoded image is sampled: the matrix from device pixels to decoded
// pixels, the filter and the work the image counts for host updates.
struct TImagePlan {
  double sampling[6] = {1, 0, 0, 1, 0, 0};
  bool bilinear = false;
  std::uint32_t work = 0;
};

// render_flags: rfDisableBiLinearFilter turns interpolation off;
// bits_per_pixel and interpolate describe the image as stored.
TImagePlan PlanImage(const double matrix[6], double page_scale, const TImageFootprint& footprint,
                     const TDecodedImage& decoded, std::uint32_t render_flags,
                     std::uint32_t bits_per_pixel, bool interpolate);

// True when the decoded pixels can be read as the rasterizer expects: a
// size, rows and the channel count of the colour family.
bool UsableDecodedImage(const TDecodedImage& decoded, int family);

}  // namespace ras
