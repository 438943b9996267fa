#pragma once

// Texts of the records the engine fills: a pair of pointers into the
// engine's string, 8-bit or UTF-16, of which at most one is set.

#include <cstdint>

#include "foundation/drv_string.h"

namespace Tarvoni {

// The text as an 8-bit or a UTF-16 pointer; both null when empty.
inline void TextPointers(const DOCDRV::CString& text, const char*& ansi, const std::uint16_t*& wide) {
  ansi = nullptr;
  wide = nullptr;
  if (text.IsEmpty()) return;
  if (text.IsUnicode()) wide = text.Units();
  else ansi = text.Bytes();
}

} // namespace Tarvoni
