#pragma once
// Images handed to the rasterizer as the renderer's decoder would: pixels
// already in the target's colour family, at the image's own size.

#include <cstdint>
#include <vector>

#include "quelmir/image/qlm_decoded_image.h"

namespace image_test {

class MemoryImage : public ras::IImageSource {
 public:
  // pixels: height rows top to bottom, each width x (channels + alpha)
  // bytes; mask: optional height rows top to bottom of width bytes.
  MemoryImage(int width, int height, int channels, bool alpha, std::vector<std::uint8_t> pixels,
              std::vector<std::uint8_t> mask = {}, std::uint32_t bits = 8, bool interpolate = false)
      : m_Pixels(std::move(pixels)), m_Mask(std::move(mask)), m_Bits(bits), m_Interpolate(interpolate) {
    m_Image.width = std::uint32_t(width);
    m_Image.height = std::uint32_t(height);
    m_Image.channels = std::uint32_t(channels);
    m_Image.has_alpha = alpha;
    const std::size_t row = std::size_t(width) * std::size_t(channels + (alpha ? 1 : 0));
    // The rasterizer reads the bottom row first.
    for (int y = height - 1; y >= 0; --y) m_Rows.push_back(m_Pixels.data() + row * std::size_t(y));
    m_Image.rows = m_Rows.data();
    if (!m_Mask.empty()) {
      for (int y = height - 1; y >= 0; --y)
        m_MaskRows.push_back(m_Mask.data() + std::size_t(width) * std::size_t(y));
      m_Image.soft_mask = m_MaskRows.data();
    }
  }

  bool Interpolate() const override { return m_Interpolate; }
  std::uint32_t BitsPerPixel() const override { return m_Bits; }
  bool Decode(int, std::uint32_t w, std::uint32_t h, ras::TDecodedImage& out) override {
    requested_width = w, requested_height = h;
    out = m_Image;
    return fail_decoding ? false : true;
  }

  bool fail_decoding = false;
  std::uint32_t requested_width = 0, requested_height = 0;

 private:
  std::vector<std::uint8_t> m_Pixels, m_Mask;
  std::vector<const std::uint8_t*> m_Rows, m_MaskRows;
  ras::TDecodedImage m_Image;
  std::uint32_t m_Bits;
  bool m_Interpolate;
};

}  // namespace image_test
