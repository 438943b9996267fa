// Display order of right-to-left stretches in a line of formatted text.
#include "tarvoni/text/formatted/ftext_reorder.h"

#include <new>
#include <string>
#include <vector>

#include "foundation/drv_codepage.h"
#include "tarvoni/text/bidi/bidi_classes.h"
#include "tarvoni/text/bidi/bidi_reorder.h"

namespace Tarvoni {

// A left-to-right line keeps its left-to-right words in place; right-to-left
// stretches (with the numbers and neutrals the bidirectional algorithm
// gives them) are reversed and their paired characters mirrored. A
// right-to-left line runs from the right: its runs come in reverse order.
// Formatting controls stay in the text (they have no width); code units are
// moved one by one, surrogates read as left to right.
void ReorderLineForDisplay(std::uint16_t* text, std::uint32_t length, bool rightToLeft) noexcept {
  if (!text || length < 2) return;
  try {
    const std::u32string line(text, text + length);
    const TBidiLayout layout =
        BidiLayoutOfText(line, rightToLeft ? TBidiDirection::RightToLeft : TBidiDirection::LeftToRight);
    if (layout.Order.size() != length || layout.Levels.size() != length) return;
    std::vector<std::uint16_t> display(length);
    for (std::uint32_t i = 0; i < length; ++i) {
      const auto from = static_cast<std::uint32_t>(layout.Order[i]);
      if (from >= length) return;
      const std::uint16_t unit = text[from];
      display[i] = (layout.Levels[from] & 1) ? BidiMirrorOf(unit) : unit;
    }
    std::copy(display.begin(), display.end(), text);
  } catch (const std::bad_alloc&) {
    // Out of memory: the line stays in logical order.
  }
}

void ReorderLineForDisplay(char* text, std::uint32_t length, std::int32_t codePage, bool rightToLeft) noexcept {
  if (!text || length < 2) return;
  const std::uint16_t* table = DOCDRV::GetCodePageTable(codePage);
  if (!table) return;
  try {
    // A byte the code page leaves undefined keeps its place among the
    // left-to-right characters under a private-use value of its own.
    constexpr std::uint16_t kUndefined = 0xF000;
    std::vector<std::uint16_t> units(length);
    for (std::uint32_t i = 0; i < length; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      units[i] = table[b] ? table[b] : static_cast<std::uint16_t>(kUndefined + b);
    }
    ReorderLineForDisplay(units.data(), length, rightToLeft);
    // Every unit is one of the line's characters or its mirrored partner,
    // which these code pages hold as well; the byte of each is looked up.
    for (std::uint32_t i = 0; i < length; ++i) {
      const std::uint16_t unit = units[i];
      int b = 0;
      if (unit >= kUndefined && unit - kUndefined < 256 && !table[unit - kUndefined]) {
        b = unit - kUndefined;
      } else {
        while (b < 256 && table[b] != unit) ++b;
      }
      text[i] = b < 256 ? static_cast<char>(b) : '?';
    }
  } catch (const std::bad_alloc&) {
    // Out of memory: the line stays in logical order.
  }
}

} // namespace Tarvoni
