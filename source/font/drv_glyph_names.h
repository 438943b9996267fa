#pragma once

#include <cstdint>

namespace DRV_FONT {

// Fixed knowledge of glyph names: the Adobe Glyph List sorted by name with
// one Unicode value each, the StandardEncoding, the Macintosh standard glyph
// order of the post table and the ZapfDingbats built-in encoding.
namespace GlyphNameData {
constexpr int kGlyphNameCount = 4282;
constexpr int kMacGlyphCount = 258;
constexpr int kDingbatsCount = 202;
struct TDingbatsCode {
  const char* Name;
  std::uint8_t Code;
};
extern const char* const kNames[kGlyphNameCount];       // sorted by byte order
extern const std::uint16_t kUnicode[kGlyphNameCount];    // parallel to kNames
extern const std::uint16_t kStandardEncoding[256];       // indices into kNames, 0 = none
extern const std::uint16_t kMacGlyphOrder[kMacGlyphCount];  // indices into kNames
extern const TDingbatsCode kDingbats[kDingbatsCount];    // sorted by name
} // namespace GlyphNameData

// Unicode value of a glyph name, with the stem of suffixed names and the
// uniXXXX / uXXXX forms; 0 when unknown.
std::uint16_t GlyphNameToUnicode(const char* name) noexcept;
// The same without suffix handling.
std::uint16_t GlyphNameToUnicodeExact(const char* name) noexcept;
// A glyph name with that Unicode value, or null.
const char* UnicodeToGlyphName(std::uint32_t value) noexcept;
// StandardEncoding name of the low 8 bits of a code, or null; index
// receives the table index (0 for none).
const char* StandardEncodingName(std::uint32_t code, std::uint16_t* index = nullptr) noexcept;
// Name at an index of the glyph-name table (null outside it).
const char* GlyphNameAt(std::uint32_t index) noexcept;
// Name at an index of the Macintosh standard glyph order (null outside it).
const char* MacGlyphName(std::uint32_t index) noexcept;
// 8-bit code of a ZapfDingbats glyph name, 0 when not there.
std::uint8_t DingbatsNameToCode(const char* name) noexcept;

} // namespace DRV_FONT
