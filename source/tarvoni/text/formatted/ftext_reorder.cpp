// Display order of right-to-left stretches in a line of formatted text.
#include "tarvoni/text/formatted/ftext_reorder.h"

#include <algorithm>

namespace Tarvoni {

namespace {

bool IsStrongRightToLeft(std::uint16_t c) noexcept {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

// Characters that join a stretch when right-to-left letters stand on both
// sides: blanks and common punctuation without a direction of their own.
bool IsNeutral(std::uint16_t c) noexcept {
  return c == ' ' || c == 0x00A0 || c == ',' || c == '.' || c == '-' || c == '\'' || c == '"';
}

} // namespace

void ReorderLineForDisplay(std::uint16_t* text, std::uint32_t length) noexcept {
  if (!text) return;
  std::uint32_t i = 0;
  while (i < length) {
    if (!IsStrongRightToLeft(text[i])) {
      ++i;
      continue;
    }
    std::uint32_t end = i + 1;  // one past the last right-to-left letter
    std::uint32_t j = end;
    while (j < length && (IsStrongRightToLeft(text[j]) || IsNeutral(text[j]))) {
      if (IsStrongRightToLeft(text[j])) end = j + 1;
      ++j;
    }
    std::reverse(text + i, text + end);
    i = end;
  }
}

} // namespace Tarvoni
