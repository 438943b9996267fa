/*
 * Fills a device colour from packed integers or bytes and turns it into a PDF colour operator.
 * Kind selects both the packed layout and the operator, so InitDevice has to set it before
 * components are loaded. Components are kept as fractions of 255.
 */
#include "tarvoni/pdf_color_value.h"

#include <algorithm>

#include "foundation/drv_format.h"

namespace Tarvoni {

void TColorValue::InitDevice(std::int32_t kind) noexcept {
  Kind = kind;
  switch (kind) {
    case kColorCMYK:
      NumComps = 4;
      std::fill(Comps, Comps + 4, 1.0f);
      break;
    case kColorGray:
      NumComps = 1;
      std::fill(Comps, Comps + 4, 0.0f);
      break;
    default:
      // An unknown kind becomes RGB, so Kind and NumComps agree afterwards.
      Kind = kColorRGB;
      NumComps = 3;
      std::fill(Comps, Comps + 4, 0.0f);
      break;
  }
}

void TColorValue::SetPackedForSpace(std::uint32_t packed) noexcept {
  auto byte = [packed](int shift) { return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f; };
  switch (Kind) {
    case kColorCMYK:
      Comps[0] = byte(24);
      Comps[1] = byte(16);
      Comps[2] = byte(8);
      Comps[3] = byte(0);
      break;
    case kColorGray:
      // Larger values saturate instead of wrapping: 300 gives 1.0, not 44 / 255.
      Comps[0] = static_cast<float>(std::min<std::uint32_t>(packed, 255u)) / 255.0f;
      break;
    default:
      // Red sits in the low byte: 0x0000FF is pure red.
      Comps[0] = byte(0);
      Comps[1] = byte(8);
      Comps[2] = byte(16);
      break;
  }
}

void TColorValue::SetFromBytes(const std::uint8_t* bytes) noexcept {
  for (std::int32_t i = 0; i < NumComps && i < 4; ++i) Comps[i] = static_cast<float>(bytes[i]) / 255.0f;
}

std::int32_t TColorValue::FormatOperator(char* dest, bool stroke) const noexcept {
  // Keeps the last of the 64 bytes free for the terminator.
  char* limit = dest + 63;
  const double c0 = Comps[0], c1 = Comps[1], c2 = Comps[2], c3 = Comps[3];
  switch (Kind) {
    case kColorCMYK:
      return DOCDRV::FormatStr(dest, limit, stroke ? "%f %f %f %f K\n" : "%f %f %f %f k\n", c0, c1, c2, c3);
    case kColorGray:
      return DOCDRV::FormatStr(dest, limit, stroke ? "%f G\n" : "%f g\n", c0);
    default:
      // Black and white are shorter in gray and mean the same.
      if (Comps[0] == 0.0f && Comps[1] == 0.0f && Comps[2] == 0.0f)
        return DOCDRV::FormatStr(dest, limit, stroke ? "0 G\n" : "0 g\n");
      // The exact comparison works for packed white, because 255 / 255 is exactly 1.0f.
      if (Comps[0] == 1.0f && Comps[1] == 1.0f && Comps[2] == 1.0f)
        return DOCDRV::FormatStr(dest, limit, stroke ? "1 G\n" : "1 g\n");
      return DOCDRV::FormatStr(dest, limit, stroke ? "%f %f %f RG\n" : "%f %f %f rg\n", c0, c1, c2);
  }
}

} // namespace Tarvoni
