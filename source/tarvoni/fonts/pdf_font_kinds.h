#pragma once

#include <cstdint>

namespace Tarvoni {

// Font kinds of the host font lists and of the font search order (one kind
// per byte of the order, most significant first).
enum TFontBaseType : std::int32_t {
  fbtTrueType = 0,
  fbtType1 = 1,
  fbtOpenType = 2,
  fbtStdFont = 3,
  fbtDisabled = 4,
};

// Weight of an engine style word.
constexpr std::uint32_t StyleWeight(std::uint32_t style) noexcept { return (style >> 20) & 0x3FF; }

} // namespace Tarvoni
