#pragma once
// Display order of bidirectional text. Text arrives in logical order (as
// typed and stored); right-to-left scripts must be put into visual order
// before their glyphs are placed from left to right. Explicit embedding
// codes, LRM, RLM, ZWJ and ZWNJ are dropped from the result, and
// characters such as parentheses at right-to-left levels are mirrored.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarvoni/text/bidi/bidi_classes.h"

namespace DOCDRV {
class CMemPool;
}

namespace Tarvoni {

// Reorders UTF-16 text in place, line by line: CR and LF end a line, keep
// their places and take nothing from the next line. paragraphLevel is 0 for
// left-to-right and 1 for right-to-left paragraphs. Returns the new length
// (never more than length); unless length is 0 or 1 a zero unit is written
// at that index, so text must hold length + 1 units. When working memory
// cannot be had it returns the out-of-memory error code (negative) and
// leaves the text as it was.
std::int32_t BidiReorderUTF16(std::uint16_t* text, std::int32_t length, std::int32_t paragraphLevel) noexcept;

// Reorders the text in place as one paragraph whose direction comes from
// its first strong character, and moves the elements of indexMap (one per
// unit, may be null) with their units, so that after the call indexMap[i]
// still belongs to the unit now at i. Working memory comes from the pool
// and stays there until the caller clears it. No terminating zero.
std::int32_t BidiReorderIndexed(DOCDRV::CMemPool& pool, std::uint16_t* text, std::int32_t* indexMap,
                                std::int32_t length);

// The reordering hook of the code page conversion (visual-order Hebrew).
bool BidiReorderCodePageText(std::uint16_t* text, std::uint32_t count, std::int32_t mode);

// Direction of a line for ReorderForDisplay.
enum class TBidiDirection : std::uint8_t {
  LeftToRight = 0,
  RightToLeft = 1,
  FromText = 2,  // from the first strong character; left-to-right without one
};

// One line in display order, and for every display position the index of
// the logical character it shows (so that runs of style can follow it).
template <class Char>
struct TDisplayLine {
  std::basic_string<Char> Text;
  std::vector<std::int32_t> Source;
};

// Puts one line (or one paragraph laid out as one line) into display
// order. The whole text is one paragraph: CR and LF are not line ends
// here. UTF-32 characters beyond U+FFFF read as left-to-right letters and
// stay whole. Throws std::bad_alloc when memory runs out.
TDisplayLine<char16_t> ReorderForDisplay(std::u16string_view line, TBidiDirection direction);
TDisplayLine<char32_t> ReorderForDisplay(std::u32string_view line, TBidiDirection direction);

// Levels and display order of one line given by its raw classes or its
// characters, for layouts that keep their own text: Order lists the
// logical indexes from left to right, dropped characters included.
struct TBidiLayout {
  std::uint8_t ParagraphLevel = 0;
  std::vector<std::uint8_t> Levels;
  std::vector<std::int32_t> Order;
};
TBidiLayout BidiLayoutOfClasses(const TBidiClass* classes, std::size_t count, TBidiDirection direction);
TBidiLayout BidiLayoutOfText(std::u32string_view line, TBidiDirection direction);

}  // namespace Tarvoni
