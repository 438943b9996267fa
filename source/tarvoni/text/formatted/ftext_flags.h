#pragma once
// Bits of the formatting flags of formatted text besides the alignment
// (bits 0 and 1).

#include <cstdint>

namespace Tarvoni {

constexpr std::int32_t kFTextNoTags = 0x10000000;        // backslashes are ordinary text
constexpr std::int32_t kFTextStopAtBottom = 0x20000000;  // end the output when the rectangle is full

} // namespace Tarvoni
