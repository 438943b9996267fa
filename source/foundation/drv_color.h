#pragma once

#include <cstdint>

namespace DOCDRV {

// Device colour models of packed colours.
enum TPackedColorModel : std::int32_t { csDeviceRGB = 0, csDeviceCMYK = 1, csDeviceGray = 2 };

// A packed colour: RGB as R | G << 8 | B << 16, CMYK as C << 24 | M << 16 |
// Y << 8 | K, gray as one byte.
struct TPackedColor {
  std::uint32_t Value;
  std::int32_t Model;  // any value but RGB and CMYK is written as gray
};

// Converts a packed value between the device colour models; an unknown or
// equal model leaves it unchanged.
std::uint32_t ConvertPackedColor(std::int32_t sourceModel, std::int32_t targetModel, std::uint32_t value) noexcept;
// The engine's CMYK-to-RGB approximation (components 0..1): packed RGB.
std::uint32_t CMYKToRGB(float c, float m, float y, float k) noexcept;

// Turns the record's value into packed RGB; the model is not changed.
void PackedColorToRGB(TPackedColor& color) noexcept;
// RGB to gray (target 2) or CMYK (target 1); other targets leave the value.
std::uint32_t PackedRGBToGrayOrCMYK(std::uint32_t rgb, std::int32_t targetModel) noexcept;

// Writes the colour as a PDF number array after a dictionary key through the
// stream's formatted output (any stream with Printf).
template <class Stream>
void WritePackedColor(const TPackedColor& color, const char* key, Stream& stream) {
  std::uint32_t v = color.Value;
  auto comp = [v](int shift) { return static_cast<double>((v >> shift) & 0xFF) / 255.0; };
  if (color.Model == csDeviceRGB)
    stream.Printf("%s[%f %f %f]", key, comp(0), comp(8), comp(16));
  else if (color.Model == csDeviceCMYK)
    stream.Printf("%s[%f %f %f %f]", key, comp(24), comp(16), comp(8), comp(0));
  else
    stream.Printf("%s[%f]", key, comp(0));
}

} // namespace DOCDRV
