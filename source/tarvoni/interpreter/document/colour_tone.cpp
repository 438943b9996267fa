#include "tarvoni/interpreter/document/colour_tone.h"

#include <algorithm>

#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/render/imported_color_space.h"

namespace Tarvoni {

namespace {

// The tone of one device colour: chromatic 4, gray of a colour space 2,
// anything else (black, white, gray spaces) 0.
std::int32_t ToneOfValues(const CImportedColorSpace& space, const float* values) {
  TColorValue color;
  space.DeviceColor(values, color);
  const std::int32_t tone = color.ClassifyTone();
  return tone == 4 ? 4 : tone == 2 ? 2 : 0;
}

} // namespace

std::int32_t SpaceTone(const CImportedColorSpace& space) {
  switch (space.Kind()) {
    case esDeviceGray:
    case esCalGray:
      return 0;
    case esICCBased:
      return space.Components() == 1 ? 0 : 4;
    case esIndexed: {
      // Every palette entry (indexes past the highest one repeat it).
      std::int32_t tone = 0;
      for (int i = 0; i < 256 && tone < 4; ++i) {
        const float index = static_cast<float>(i);
        tone = std::max(tone, ToneOfValues(space, &index));
      }
      return tone;
    }
    case esSeparation:
    case esDeviceN:
    case esNChannel: {
      // Each colorant alone at full and half tint, and all of them together.
      const std::int32_t n = std::min(space.Components(), kMaxColorComps);
      float values[kMaxColorComps] = {};
      std::int32_t tone = 0;
      for (std::int32_t c = 0; c < n && tone < 4; ++c) {
        for (float tint : {1.0f, 0.5f}) {
          std::fill(values, values + n, 0.0f);
          values[c] = tint;
          tone = std::max(tone, ToneOfValues(space, values));
        }
      }
      std::fill(values, values + n, 1.0f);
      return std::max(tone, ToneOfValues(space, values));
    }
    default:
      return 4;
  }
}

} // namespace Tarvoni
