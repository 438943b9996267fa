#include "quelmir/image/qlm_image_sampler.h"

#include <agg_dda_line.h>

#include <algorithm>
#include <cmath>

#include "quelmir/blend/qlm_blend_modes.h"

namespace ras {

CImageSampler::CImageSampler(const TDecodedImage& image, const double matrix[6], bool bilinear,
                             std::uint8_t fill_alpha)
    : m_Image(image),
      m_Bilinear(bilinear),
      m_FillAlpha(fill_alpha),
      m_Bytes(image.channels + (image.has_alpha ? 1u : 0u)) {
  std::copy(matrix, matrix + 6, m_Matrix);
}

namespace {

// A position in 1/256 pixel, rounded half away from zero; far outside
// (or not a number) it is pinned well outside every image.
int Fixed(double v) {
  constexpr double kLimit = 1 << 29;
  const double f = v * 256.0;
  if (!(f > -kLimit)) return -(1 << 29);
  if (f > kLimit) return 1 << 29;
  return int(f < 0 ? f - 0.5 : f + 0.5);
}

}  // namespace

// The fill alpha multiplies the image's own alpha, for gray images as for
// the others: a soft-masked image under a constant alpha is as opaque as the
// product of the two, which is how PDF readers composite it (a gray image
// with alpha 128 under an alpha of 0.5 covers white to 191, not to 128).
std::uint8_t CImageSampler::FinishAlpha(unsigned a) const {
  return static_cast<std::uint8_t>(m_FillAlpha == 255 ? a : unsigned(MulByte(int(a), m_FillAlpha)));
}

void CImageSampler::Generate(TSolidColor* out, int x, int y, unsigned len) {
  if (len < 1) len = 1;
  const double* m = m_Matrix;
  const double x1 = x + 0.5, y1 = y + 0.5, x2 = x1 + len;
  agg::dda2_line_interpolator step_x(Fixed(m[0] * x1 + m[2] * y1 + m[4]),
                                     Fixed(m[0] * x2 + m[2] * y1 + m[4]), int(len));
  agg::dda2_line_interpolator step_y(Fixed(m[1] * x1 + m[3] * y1 + m[5]),
                                     Fixed(m[1] * x2 + m[3] * y1 + m[5]), int(len));
  const int w = int(m_Image.width), h = int(m_Image.height);
  for (unsigned i = 0; i < len; ++i, ++step_x, ++step_y) {
    const int sx = step_x.y(), sy = step_y.y();
    TSolidColor& c = out[i];
    if (sx < 0 || sy < 0 || (sx >> 8) > w - 1 || (sy >> 8) > h - 1) {
      c = TSolidColor();
      c.alpha = 0;
      continue;
    }
    if (m_Bilinear)
      Bilinear(c, sx, sy);
    else
      Nearest(c, sx, sy);
  }
}

// Colours are handed on as they are, also with a separate alpha image: the
// pixel format applies the alpha when it blends, so mixing it into the
// colour here as well would apply it twice.
void CImageSampler::Nearest(TSolidColor& out, int sx, int sy) const {
  const int ix = sx >> 8, iy = sy >> 8;
  const std::uint8_t* p = m_Image.rows[iy] + std::size_t(ix) * m_Bytes;
  for (unsigned k = 0; k < m_Image.channels; ++k) out.c[k] = p[k];
  unsigned a = 255;
  if (m_Image.has_alpha)
    a = p[m_Image.channels];
  else if (m_Image.soft_mask)
    a = m_Image.soft_mask[iy][ix];
  out.alpha = FinishAlpha(a);
}

void CImageSampler::Bilinear(TSolidColor& out, int sx, int sy) const {
  // Weights are taken between pixel centres; the half pixel along the
  // image's border repeats the border pixels instead of fading out.
  const int bx = sx - 128, by = sy - 128;
  const int w = int(m_Image.width), h = int(m_Image.height);
  const unsigned fx = unsigned(bx & 255), fy = unsigned(by & 255);
  int x0 = bx >> 8, y0 = by >> 8;
  int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  const unsigned w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy,
                 w11 = fx * fy;
  const std::uint8_t* r0 = m_Image.rows[y0];
  const std::uint8_t* r1 = m_Image.rows[y1];
  const std::uint8_t* p00 = r0 + std::size_t(x0) * m_Bytes;
  const std::uint8_t* p10 = r0 + std::size_t(x1) * m_Bytes;
  const std::uint8_t* p01 = r1 + std::size_t(x0) * m_Bytes;
  const std::uint8_t* p11 = r1 + std::size_t(x1) * m_Bytes;
  const auto mix = [&](unsigned k) {
    return (p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11 + 0x8000) >> 16;
  };
  for (unsigned k = 0; k < m_Image.channels; ++k) out.c[k] = static_cast<std::uint8_t>(mix(k));
  unsigned a = 255;
  if (m_Image.has_alpha) {
    a = mix(m_Image.channels);
  } else if (m_Image.soft_mask) {
    const std::uint8_t* m0 = m_Image.soft_mask[y0];
    const std::uint8_t* m1 = m_Image.soft_mask[y1];
    a = (m0[x0] * w00 + m0[x1] * w10 + m1[x0] * w01 + m1[x1] * w11 + 0x8000) >> 16;
  }
  out.alpha = FinishAlpha(a);
}

}  // namespace ras
