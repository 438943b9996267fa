#pragma once

#include <cstdint>

namespace DOCDRV {
class CRasImage;
}

namespace ras {

// Pixels of an image decoded for one rasterizer: colour channels in the
// order of the rasterizer's colour family (gray; r, g, b; c, m, y, k), then
// an alpha byte when has_alpha. rows[0] is the image's bottom row, so that
// y in the image's unit square grows with the row index.
struct TDecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;  // colour channels: 1, 3 or 4
  bool has_alpha = false;
  const std::uint8_t* const* rows = nullptr;
  // An 8-bit mask of the same size laid out like rows; only read when the
  // image has no alpha byte.
  const std::uint8_t* const* soft_mask = nullptr;
};

// What the rasterizer asks of an image it paints: the /Interpolate wish,
// the bits per pixel of the image as stored (1-bit images are never
// interpolated automatically) and its pixels decoded for a device area of
// width x height pixels in a colour family (0 RGB, 1 CMYK, 2 gray).
class IImageSource {
 public:
  virtual ~IImageSource() = default;
  virtual bool Interpolate() const = 0;
  virtual std::uint32_t BitsPerPixel() const = 0;
  // False when nothing usable was decoded (the decoder reports its own
  // error). A result at least width x height is expected to be exactly that.
  virtual bool Decode(int family, std::uint32_t width, std::uint32_t height,
                      TDecodedImage& out) = 0;
};

// The rows of an image reader after a successful Decode, as the rasterizer
// reads them.
TDecodedImage DecodedFromReader(const DOCDRV::CRasImage& reader);

}  // namespace ras
