#pragma once

#include <cstdint>

namespace Tarvoni {

// Puts the characters of one line of UTF-16 text into display order for
// left-to-right output through the bidirectional algorithm, as a paragraph
// of the given direction. This is the one place where formatted text
// reorders.
void ReorderLineForDisplay(std::uint16_t* text, std::uint32_t length, bool rightToLeft) noexcept;
// The same for a line of 8-bit text in a right-to-left code page (Hebrew,
// 1255 and 8859-8): reordered as the characters its bytes stand for, then
// written back as bytes of the same code page.
void ReorderLineForDisplay(char* text, std::uint32_t length, std::int32_t codePage, bool rightToLeft) noexcept;

} // namespace Tarvoni
