/*
 * Maps pixel format numbers to channel counts and colour families, and splits packed colour words
 * into per-channel records for blending.
 */
#include "quelmir/pixfmt/qlm_pixel_formats.h"

namespace ras {

// Indexed by format number, so entries must keep the order of TPixelFormat; alpha counts as a
// channel.
const int PixelChannelCounts[kPixelFormatCount] = {0, 1, 3, 3, 4, 4, 4, 4, 2, 4, 5};

int ChannelCount(int format) {
  return format >= 0 && format < kPixelFormatCount ? PixelChannelCounts[format] : 4;
}

int ColorFamilyOf(int format) {
  switch (format) {
    case pxf1Bit:
    case pxfGray:
    case pxfGrayA:
      return FAMILY_GRAY;
    case pxfCMYK:
    case pxfCMYKA:
      return FAMILY_CMYK;
    default:
      return FAMILY_RGB;
  }
}

TSolidColor UnpackColor(int family, std::uint32_t packed, std::uint8_t alpha) {
  TSolidColor c;
  c.alpha = alpha;
  if (family == FAMILY_RGB) {
    c.c[0] = static_cast<std::uint8_t>(packed);
    c.c[1] = static_cast<std::uint8_t>(packed >> 8);
    c.c[2] = static_cast<std::uint8_t>(packed >> 16);
  } else if (family == FAMILY_CMYK) {
    // CMYK fills from the top byte down, the reverse of RGB: packed 100 sets c[3] here but c[0]
    // there.
    c.c[0] = static_cast<std::uint8_t>(packed >> 24);
    c.c[1] = static_cast<std::uint8_t>(packed >> 16);
    c.c[2] = static_cast<std::uint8_t>(packed >> 8);
    c.c[3] = static_cast<std::uint8_t>(packed);
  } else {
    c.c[0] = static_cast<std::uint8_t>(packed);
  }
  return c;
}

}  // namespace ras
