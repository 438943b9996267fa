#pragma once


#include <cstdint>

#include "quelmir/image/qlm_decoded_image.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"

namespace ras {

// Colours of one span of device pixels sampled from a decoded image through
// the matrix from device pixels to decoded pixels. Positions are stepped
// linearly in 1/256 pixel between the span's first and one-past-last pixel
// centres (positions far outside any image are pinned, so that a nearly
// singular matrix cannot overflow the integer steps). A pixel whose centre maps outside the image gets alpha 0 (it is
// not drawn); inside it gets the image's colour with an alpha from the
// alpha byte or the soft mask, multiplied by the fill alpha.
class CImageSampler {
 public:
  // matrix: six numbers (a, b, c, d, e, f) from device to decoded pixels.
  CImageSampler(const TDecodedImage& image, const double matrix[6], bool bilinear,
                std::uint8_t fill_alpha);

  void Generate(TSolidColor* out, int x, int y, unsigned len);

 private:
  void Nearest(TSolidColor& out, int sx, int sy) const;
  void Bilinear(TSolidColor& out, int sx, int sy) const;
  std::uint8_t FinishAlpha(unsigned a) const;

  const TDecodedImage& m_Image;
  double m_Matrix[6];
  bool m_Bilinear;
  std::uint8_t m_FillAlpha;
  unsigned m_Bytes;  // per pixel of the image rows
};

}  // namespace ras
