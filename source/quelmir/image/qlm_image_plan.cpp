/*
 * Works out how large an image lands on the device and how its decoded pixels are then sampled.
 * MeasureImage comes first, because PlanImage needs its footprint as well as the decoded size.
 * UsableDecodedImage checks the decoded pixels against a colour family.
 */
#include "quelmir/image/qlm_image_plan.h"

#include <cmath>

#include "foundation/drv_matrix.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "quelmir/raster/qlm_rasterizer.h"

namespace ras {

namespace {

std::uint32_t WholePixels(double length) {
  const double v = std::trunc(length + 0.5);
  if (!(v >= 1.0)) return 1;  // also not a number
  return v > 1e9 ? 1000000000u : static_cast<std::uint32_t>(v);
}

}  // namespace

TImageFootprint MeasureImage(const double m[6]) {
  TImageFootprint f;
  const double deg = std::atan2(m[1], m[0]) / 0.017453292519943295 * 256.0;
  f.angle = std::isfinite(deg) ? int(deg >= 0 ? std::trunc(deg + 0.5) : std::trunc(deg - 0.5)) : 0;
  f.edge_x = std::sqrt(m[0] * m[0] + m[1] * m[1]);
  f.edge_y = std::sqrt(m[2] * m[2] + m[3] * m[3]);
  f.width = WholePixels(f.edge_x);
  f.height = WholePixels(f.edge_y);
  return f;
}

TImagePlan PlanImage(const double m[6], double page_scale, const TImageFootprint& f,
                     const TDecodedImage& decoded, std::uint32_t render_flags,
                     std::uint32_t bits_per_pixel, bool interpolate) {
  TImagePlan plan;
  DOCDRV::CMatrix mx;
  mx.a = m[0], mx.b = m[1], mx.c = m[2], mx.d = m[3], mx.x = m[4], mx.y = m[5];
  const double dw = decoded.width, dh = decoded.height;
  const double diagonal = std::sqrt(dw * dw + dh * dh);
  const double avg = mx.AverageScale();
  const double scale = page_scale < 1 ? avg * page_scale / diagonal : avg / page_scale / diagonal;
  mx.Invert();
  // The inverse maps device pixels to the unit square, which is then stretched to pixels. With an
  // edge of 99.6 and 100 decoded columns the factor is 99.6, so an upright image steps exactly one
  // column per device pixel.
  if (f.edge_x <= dw && f.edge_y <= dh)
    mx.Multiply(f.edge_x, 0, 0, f.edge_y, 0, 0);
  else
    mx.Multiply(dw, 0, 0, dh, 0, 0);
  plan.sampling[0] = mx.a, plan.sampling[1] = mx.b, plan.sampling[2] = mx.c;
  plan.sampling[3] = mx.d, plan.sampling[4] = mx.x, plan.sampling[5] = mx.y;

  const std::uint32_t n = decoded.width * decoded.height;  // wraps as the counter does
  const std::uint32_t bytes = decoded.channels + (decoded.has_alpha ? 1u : 0u);
  plan.work = bytes <= 2 ? n >> 1 : n;
  // Replaces the count above: 100 x 100 pixels give 1250 here, against 5000 for gray.
  if (bits_per_pixel < 8) plan.work = n >> 3;

  // The flag outranks the image's wish. Otherwise 23040 is 90 degrees in 1/256 degree, so quarter
  // turns stay unfiltered, while 45 degrees (11520) is filtered if scale is below 2.
  if (render_flags & rfDisableBiLinearFilter)
    plan.bilinear = false;
  else if (interpolate)
    plan.bilinear = true;
  else if (bits_per_pixel <= 1)
    plan.bilinear = false;
  else
    plan.bilinear = f.angle % 23040 != 0 && scale < 2.0;
  return plan;
}

bool UsableDecodedImage(const TDecodedImage& d, int family) {
  const std::uint32_t channels = family == FAMILY_GRAY ? 1 : family == FAMILY_RGB ? 3 : 4;
  return d.width > 0 && d.height > 0 && d.rows && d.channels == channels;
}

}  // namespace ras
