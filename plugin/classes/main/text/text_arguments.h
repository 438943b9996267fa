#pragma once
// Text arguments of the main class's text methods in the forms the engine
// takes: the codes of a glyph array and a string's stored bytes.

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "host/host_arrays.h"
#include "host/host_strings.h"

// The label a glyph array is traced under. The array printers print a
// label as given; the document class shows its argument aText as "Text", as
// it does for the string overloads.
constexpr const char* kGlyphArrayLabel = "Text";

// The codes of a glyph array: 16-bit (wide) or 8-bit, zero-terminated.
// Null when the array is empty; `ok` false when memory ran out.
struct GlyphCodes {
  std::vector<std::uint16_t> wide;
  std::vector<char> narrow;
  std::uint32_t count = 0;
  bool ok = true;

  GlyphCodes(HostArray glyphs, bool asWide) {
    const std::int64_t upper = HostIntegerArray::Count(glyphs);
    if (upper < 0) return;
    count = static_cast<std::uint32_t>(upper + 1);
    try {
      if (asWide) wide.assign(count + 2, 0);
      else narrow.assign(count + 4, 0);
    } catch (const std::bad_alloc&) {
      ok = false;
      count = 0;
      return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::int32_t value = HostIntegerArray::Value(glyphs, i);
      if (asWide) wide[i] = static_cast<std::uint16_t>(value & 0xFFFF);
      else narrow[i] = static_cast<char>(value & 0xFF);
    }
  }
  const std::uint16_t* Wide() const { return count ? wide.data() : nullptr; }
  const char* Narrow() const { return count ? narrow.data() : nullptr; }
};

// The bytes of a string exactly as the host stores them, zero-terminated.
inline std::string DirectBytes(HostString text) {
  HostLockedData data;
  data.LockString(text);
  if (!data.data || data.length <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.length));
}

