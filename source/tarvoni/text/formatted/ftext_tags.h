#pragma once

// The inline tag language of formatted text: a backslash, two letters and
// "#" (no parameter) or "[" parameter "]". Recognition and parameter
// reading work on 8-bit text and on UTF-16 code units alike.

#include <cstdint>

namespace Tarvoni {

// Kinds returned by recognition. The alignment tags reuse 0 to 3 with the
// alignment flag set; the others have it clear.
enum TFTextTagKind : std::int32_t {
  ftkUnderline = 0,   // "ul#" (alignment tags: "le#")
  ftkStrikeout = 1,   // "st#" ("ce#")
  ftkBothLines = 2,   // "us#" ("re#")
  ftkNewPage = 3,     // "np#" ("ju#")
  ftkListItem = 4,    // "LI["
  ftkTabLength = 5,   // "TL["
  ftkLeading = 6,     // "LD["
  ftkCharSpacing = 7, // "CS["
  ftkTextRise = 8,    // "TR["
  ftkFont = 9,        // "FT["
  ftkFontSize = 10,   // "FS["
  ftkFillColor = 11,  // "FC["
  ftkTextScaling = 12,// "TS["
  ftkBookmark = 13,   // "BM["
  ftkEndList = 14,    // "EL#"
};

// The bullet character of a list item whose character is missing or unusable.
constexpr std::int32_t DEFAULT_LIST_CHAR = 159;
// The lowest bullet character a list item may name.
constexpr std::int32_t PDF_MIN_LIST_CHAR = 32;
// The distance between bullet and text of a list item that gives none.
constexpr std::int32_t PDF_LIST_DISTANCE = 10;
// The tab length (in spaces) of a new engine object (SetTabLen).
constexpr std::int32_t PDF_TABLEN = 3;

// Values a parameter yields (which fields are set depends on the tag).
struct TFTextTagParam {
  float F1 = 0;
  float F2 = 0;
  std::int32_t I = 0;
};

// The tag kind of the three units at `text` (just after the backslash), or
// -1. `end` bounds the reading; nothing past the first differing unit is
// read. `alignment` tells an alignment tag.
std::int32_t ParseFTextTag(const char* text, const char* end, bool& alignment) noexcept;
std::int32_t ParseFTextTag(const std::uint16_t* text, const std::uint16_t* end, bool& alignment) noexcept;

// Reads and checks the parameter of `kind`, starting just after "[" (or
// after "#" for "EL#"). `cursor` ends on the closing "]" when the tag may
// be applied (true); otherwise on the last unit examined.
bool ParseFTextTagParam(std::int32_t kind, const char* start, const char* end, const char*& cursor,
                        TFTextTagParam& param) noexcept;
bool ParseFTextTagParam(std::int32_t kind, const std::uint16_t* start, const std::uint16_t* end,
                        const std::uint16_t*& cursor, TFTextTagParam& param) noexcept;

} // namespace Tarvoni
