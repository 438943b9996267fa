#pragma once

#include <cstdint>

namespace Tarvoni {

// Puts the characters of one line of UTF-16 text into display order for
// left-to-right output through the bidirectional algorithm. This is the one
// place where formatted text reorders.
void ReorderLineForDisplay(std::uint16_t* text, std::uint32_t length) noexcept;

} // namespace Tarvoni
