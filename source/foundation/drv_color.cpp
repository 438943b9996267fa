/*
 * Converts packed 8-bit colours between device RGB, CMYK and gray. RGB becomes gray or CMYK by
 * integer arithmetic alone, while CMYK becomes RGB by blending the fixed colours of the 16
 * full-ink combinations. CMYK to gray has no formula of its own: it goes through RGB first. The
 * functions hold no state, so they can be called in any order.
 */
#include "foundation/drv_color.h"

#include <cmath>

namespace DOCDRV {

namespace {

inline std::uint32_t Byte(std::uint32_t v, int shift) noexcept { return (v >> shift) & 0xFF; }

inline std::uint32_t GrayOfRGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) noexcept {
  // The weights add up to 256, so the shift divides by their sum and white stays white: (256 * 255
  // + 128) >> 8 is 255. The 128 rounds to nearest.
  return (77 * r + 151 * g + 28 * b + 128) >> 8;
}

std::uint32_t RGBToCMYK(std::uint32_t rgb) noexcept {
  std::uint32_t c = 255 - Byte(rgb, 0), m = 255 - Byte(rgb, 8), y = 255 - Byte(rgb, 16);
  // The ink shared by all three components moves to black, so at least one of C, M and Y ends as
  // 0. Pure red (R 255) gives C 0, M 255, Y 255, K 0, packed as 0x00FFFF00.
  std::uint32_t k = c < m ? (c < y ? c : y) : (m < y ? m : y);
  return (c - k) << 24 | (m - k) << 16 | (y - k) << 8 | k;
}

std::uint32_t PackedCMYKToRGB(std::uint32_t cmyk) noexcept {
  return CMYKToRGB(Byte(cmyk, 24) / 255.0f, Byte(cmyk, 16) / 255.0f, Byte(cmyk, 8) / 255.0f, Byte(cmyk, 0) / 255.0f);
}

// RGB of the 16 corners of the CMYK cube, indexed by C << 3 | M << 2 | Y << 1 | K.
const float kCorners[16][3] = {
    {1.0f, 1.0f, 1.0f},          {0.1373f, 0.1216f, 0.1255f},  // -, K
    {1.0f, 0.949f, 0.0f},        {0.1098f, 0.102f, 0.0f},      // Y, YK
    {0.9255f, 0.0f, 0.549f},     {0.1412f, 0.0f, 0.0f},        // M, MK
    {0.9294f, 0.1098f, 0.1412f}, {0.1333f, 0.0f, 0.0f},        // MY, MYK
    {0.0f, 0.6784f, 0.9373f},    {0.0f, 0.0588f, 0.1412f},     // C, CK
    {0.0f, 0.651f, 0.3137f},     {0.0f, 0.0745f, 0.0f},        // CY, CYK
    {0.1804f, 0.1922f, 0.5725f}, {0.0f, 0.0f, 0.0078f},        // CM, CMK
    {0.2118f, 0.2119f, 0.2235f}, {0.0f, 0.0f, 0.0f},           // CMY, CMYK
};

inline std::uint32_t ToByte(double x) noexcept {
  double v = x * 255.0 + 0.5;
  // The negated test also catches NaN, which infinite ink can produce and which must not reach the
  // cast.
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<std::uint32_t>(v);
}

} // namespace

std::uint32_t CMYKToRGB(float c, float m, float y, float k) noexcept {
  // A NaN component counts as no ink: the conversions to integers below are
  // undefined for NaN.
  auto inkOf = [](float x) { return std::isnan(x) ? 0.0f : x; };
  c = inkOf(c);
  m = inkOf(m);
  y = inkOf(y);
  k = inkOf(k);
  const float tiny = 1.0f / 8388608.0f;  // 2^-23
  // Black ink alone skips the blend, whose K corner is a dark gray, so that full K gives true
  // black. The 0.01 lifts products that land just under a whole number: K byte n then gives
  // exactly 255 - n.
  if (c < tiny && m < tiny && y < tiny) {
    double v = 255.0 * k + 0.01;
    if (v < 0.0) return 0xFFFFFF;
    if (v > 255.0) return 0;
    std::uint32_t g = 255 - static_cast<std::uint32_t>(v);
    return g | g << 8 | g << 16;
  }
  const float ink[4] = {c, m, y, k};
  double rgb[3] = {0, 0, 0};
  for (int corner = 0; corner < 16; ++corner) {
    double w = 1.0;
    for (int i = 0; i < 4; ++i) {
      bool has = (corner >> (3 - i)) & 1;
      // Each corner weighs the product of its inks present and the remainders of its inks absent,
      // so the weights sum to 1. Corner 9 (binary 1001) weighs c * (1 - m) * (1 - y) * k.
      w *= has ? ink[i] : 1.0 - ink[i];
    }
    for (int ch = 0; ch < 3; ++ch) rgb[ch] += w * kCorners[corner][ch];
  }
  return ToByte(rgb[0]) | ToByte(rgb[1]) << 8 | ToByte(rgb[2]) << 16;
}

std::uint32_t ConvertPackedColor(std::int32_t source, std::int32_t target, std::uint32_t value) noexcept {
  if (source == target) return value;
  switch (target) {
    case csDeviceCMYK:
      if (source == csDeviceRGB) return RGBToCMYK(value);
      // Gray is inverted into the K byte alone; a value beyond one byte becomes 0, which is no
      // ink.
      if (source == csDeviceGray) return value >= 256 ? 0 : 255 - value;
      return value;
    case csDeviceRGB:
      if (source == csDeviceCMYK) return PackedCMYKToRGB(value);
      if (source == csDeviceGray) {
        std::uint32_t g = Byte(value, 0);
        return g | g << 8 | g << 16;
      }
      return value;
    case csDeviceGray: {
      std::uint32_t rgb;
      if (source == csDeviceCMYK) rgb = PackedCMYKToRGB(value);
      else if (source == csDeviceRGB) rgb = value;
      else return value;
      return GrayOfRGB(Byte(rgb, 0), Byte(rgb, 8), Byte(rgb, 16));
    }
    default:
      return value;
  }
}

void PackedColorToRGB(TPackedColor& color) noexcept {
  // Model stays as it was, so a second call would convert the RGB value again.
  if (color.Model == csDeviceCMYK) {
    color.Value = PackedCMYKToRGB(color.Value);
  } else if (color.Model == csDeviceGray) {
    std::uint32_t g = Byte(color.Value, 0);
    color.Value = g | g << 8 | g << 16;
  }
}

std::uint32_t PackedRGBToGrayOrCMYK(std::uint32_t rgb, std::int32_t target) noexcept {
  if (target == csDeviceGray) return GrayOfRGB(Byte(rgb, 0), Byte(rgb, 8), Byte(rgb, 16));
  if (target == csDeviceCMYK) return RGBToCMYK(rgb);
  return rgb;
}

} // namespace DOCDRV
