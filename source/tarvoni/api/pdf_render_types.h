#pragma once

// The records of page and appearance rendering that callers fill or read.

#include <cstdint>

#include "tarvoni/render/render_options.h"

namespace Tarvoni {

// Appearances RenderAnnotOrField can draw.
enum TAppearanceState : std::int32_t { asNormal = 0, asDown = 1, asRollover = 2 };

// The picture RenderAnnotOrField made: rows from the top, Stride bytes
// each. Buffer belongs to the engine's image output (null when the picture
// went into an image file) and stays valid until FreeImageBuffer.
struct TPDFBitmap {
  std::int32_t StructSize = 32;
  const std::uint8_t* Buffer = nullptr;
  std::int32_t BufSize = 0;
  std::int32_t DestX = 0;
  std::int32_t DestY = 0;
  std::int32_t Height = 0;
  std::int32_t Stride = 0;
  std::int32_t Width = 0;
};

} // namespace Tarvoni
