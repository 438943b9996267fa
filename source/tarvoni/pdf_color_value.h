#pragma once

#include <cstdint>

namespace Tarvoni {

// Colour kinds of the device colour spaces.
constexpr std::int32_t kColorRGB = 0;
constexpr std::int32_t kColorCMYK = 1;
constexpr std::int32_t kColorGray = 2;

// A colour in one of the device colour spaces, copied by value.
struct TColorValue {
  std::int32_t Kind = kColorRGB;
  std::int32_t NumComps = 3;
  float Comps[4] = {0, 0, 0, 0};

  // Black in the device space of `kind` (CMYK black is 1, 1, 1, 1).
  void InitDevice(std::int32_t kind) noexcept;
  // Sets the components from a packed value in the layout of the current
  // kind: RGB R | G<<8 | B<<16, CMYK C<<24 | M<<16 | Y<<8 | K, gray 0..255.
  void SetPackedForSpace(std::uint32_t packed) noexcept;
  // Component i = bytes[i] / 255 for every component.
  void SetFromBytes(const std::uint8_t* bytes) noexcept;
  // Formats the fill ("rg", "k", "g") or stroke ("RG", "K", "G") operator
  // with its line end into `dest` (at least 64 bytes); the length.
  std::int32_t FormatOperator(char* dest, bool stroke) const noexcept;
};

} // namespace Tarvoni
