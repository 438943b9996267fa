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

// Handles of the interactive form's fonts carry this bit above their
// position in the form's font list; handles of the document's fonts are
// plain positions in its list.
constexpr std::int32_t kFormFontHandleBit = 0x10000000;

// Weight of an engine style word.
constexpr std::uint32_t StyleWeight(std::uint32_t style) noexcept { return (style >> 20) & 0x3FF; }

} // namespace Tarvoni
