#include "tarvoni/interpreter/document/colour_tone.h"

#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/render/imported_color_space.h"

namespace Tarvoni {

namespace {

// An indexed space over a space of colour channels: colour when an entry
// of the table, converted to RGB, has channels that differ.
std::int32_t IndexedTone(const CImportedColorSpace& space) {
  const CImportedColorSpace* base = space.Base();
  if (!base || base->Components() == 1) return 0;
  for (std::int32_t i = 0; i <= space.HighValue(); ++i) {
    const float index = static_cast<float>(i);
    const std::uint32_t rgb = space.ToDevice(&index, 0);
    const std::uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    if (r != g || g != b) return 4;
  }
  return 2;
}

// Spaces other than separations by their kind.
std::int32_t KindTone(const CImportedColorSpace& space) {
  switch (space.Kind()) {
    case esDeviceGray:
    case esCalGray:
      return 0;
    case esICCBased:
      return space.Components() == 1 ? 0 : 4;
    case esIndexed:
      return IndexedTone(space);
    default:
      return 4;
  }
}

} // namespace

std::int32_t SpaceTone(const CImportedColorSpace& space) {
  switch (space.Kind()) {
    case esSeparation:
    case esDeviceN:
    case esNChannel:
      // By the alternate space the colorants are shown in.
      return space.Base() ? KindTone(*space.Base()) : 4;
    default:
      return KindTone(space);
  }
}

} // namespace Tarvoni
