#include "tarvoni/metafile/emf_masks.h"

#include <cstdlib>

namespace Tarvoni {

namespace {

// Masks larger than this many pixels are not read (the image they belong
// to is refused at the same size).
constexpr std::uint64_t kMaxMaskPixels = 1ull << 28;

}  // namespace

std::uint32_t EMFBitmapDepth(CEMFRecordReader& r, std::uint32_t offBmi, std::uint32_t cbBmi) {
  if (cbBmi < 16 || !r.Fits(offBmi, cbBmi, 1)) return 0;
  return r.U16(offBmi + 14);
}

bool ReadEMFMask(CEMFRecordReader& r, std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                 std::uint32_t cbBits, std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                 TMaskPolarity polarity, TEMFMask& mask) {
  if (cbBmi < 40 || !r.Fits(offBmi, cbBmi, 1) || !r.Fits(offBits, cbBits, 1)) return false;
  const std::uint32_t headerSize = r.U32(offBmi);
  const std::int64_t w = r.I32(offBmi + 4), hRaw = r.I32(offBmi + 8);
  if (r.U16(offBmi + 14) != 1 || r.U32(offBmi + 16) != 0 || headerSize < 40 || headerSize > cbBmi) return false;
  const std::int64_t h = std::llabs(hRaw);
  if (w <= 0 || h == 0 || static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxMaskPixels) return false;
  const std::uint64_t stride = ((static_cast<std::uint64_t>(w) + 31) / 32) * 4;
  if (stride * static_cast<std::uint64_t>(h) > cbBits) return false;
  if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > w || top + height > h) return false;

  // Which of the two bit values paints.
  bool paints[2] = {false, true};
  if (polarity == TMaskPolarity::ClearBits) {
    paints[0] = true;
    paints[1] = false;
  } else if (polarity == TMaskPolarity::DarkColour) {
    // Entries B, G, R, reserved; without a table 0 is black, 1 white.
    const bool table = r.Fits(offBmi + headerSize, 2, 4) && offBmi + headerSize + 8 <= offBmi + cbBmi;
    for (int i = 0; i < 2; ++i) {
      std::uint32_t luma = i == 0 ? 0 : 255;
      if (table) {
        const std::uint32_t at = offBmi + headerSize + 4 * static_cast<std::uint32_t>(i);
        luma = (r.U8(at) * 29u + r.U8(at + 1) * 150u + r.U8(at + 2) * 77u) >> 8;
      }
      paints[i] = luma < 128;
    }
  }

  mask.Width = static_cast<std::uint32_t>(width);
  mask.Height = static_cast<std::uint32_t>(height);
  mask.Stride = (mask.Width + 7) / 8;
  // Like an image mask of the document: set bits hide the image.
  mask.Rows.assign(static_cast<std::size_t>(mask.Stride) * mask.Height, 0);
  const std::uint8_t* bits = r.Data() + offBits;
  for (std::int64_t y = 0; y < height; ++y) {
    // Bottom-up bitmaps (positive height) keep their top row last.
    const std::int64_t row = hRaw > 0 ? h - 1 - (top + y) : top + y;
    const std::uint8_t* src = bits + static_cast<std::uint64_t>(row) * stride;
    std::uint8_t* dst = mask.Rows.data() + static_cast<std::size_t>(y) * mask.Stride;
    for (std::int64_t x = 0; x < width; ++x) {
      const std::int64_t sx = left + x;
      const int bit = (src[sx >> 3] >> (7 - (sx & 7))) & 1;
      if (!paints[bit]) dst[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
    }
  }
  return true;
}

}  // namespace Tarvoni
