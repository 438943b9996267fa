#pragma once
// Right-to-left text in the content writer: shown text must be in display
// order before its glyphs are placed from left to right.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/content/pdf_text_object.h"

namespace Tarvoni {

// The engine's bidirectional mode (SetBidiMode): left-to-right and
// right-to-left paragraphs, or no reordering of Unicode text.
enum TBidiMode : std::int32_t { bmLeftToRight = 0, bmRightToLeft = 1, bmNone = 2 };

// When the text needs reordering (a right-to-left font, or Unicode text
// with a right-to-left character while the mode is not bmNone), puts the
// display order into `visual` and returns 1; returns 0 when the text is
// shown as it is, or the out-of-memory error code.
std::int32_t DisplayOrderW(const ITextShowFont& font, std::int32_t bidiMode, const std::uint16_t* text,
                           std::uint32_t length, std::vector<std::uint16_t>& visual);
// The same for 8-bit text, which is reordered only in the Hebrew code
// pages 1255 and 8859-8 (through UTF-16 and back).
std::int32_t DisplayOrderA(const ITextShowFont& font, std::int32_t bidiMode, const char* text, std::uint32_t length,
                           std::string& visual);

}  // namespace Tarvoni
