#pragma once

#include <cstdint>

namespace Tarvoni {

// Puts the characters of one line of UTF-16 text into display order for
// left-to-right output: each stretch of right-to-left letters (Hebrew,
// Arabic), together with the blanks and marks between them, is reversed.
// This is the one place where formatted text reorders; the full
// bidirectional algorithm takes its place behind the same signature.
void ReorderLineForDisplay(std::uint16_t* text, std::uint32_t length) noexcept;

} // namespace Tarvoni
