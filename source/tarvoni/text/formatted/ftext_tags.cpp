// Recognition of formatted-text tags and the reading of their parameters.
#include "tarvoni/text/formatted/ftext_tags.h"

#include "foundation/drv_scan.h"

namespace Tarvoni {

namespace {

// Turns the inline tags of formatted text into a kind and checked parameter values, for 8-bit text
// and UTF-16 alike. The scanner first has the three units after a backslash matched against one
// table, and for a kind from the list item on then has the units behind them read as a parameter.
// Both steps are templates over the unit type; small overloads pick the matching number and blank
// readers. Nothing is kept between calls, so position and outcome travel only through the
// arguments.
struct TTagName {
  char Text[4];
  std::int32_t Kind;
  // Set when Kind is an alignment value for the layout; the scanner then reads no parameter and
  // does not apply it as an ftk kind.
  bool Alignment;
};

// Alignment tags first: recognition takes the first match.
constexpr TTagName kTags[] = {
    {"le#", 0, true},           {"ce#", 1, true},          {"re#", 2, true},          {"ju#", 3, true},
    {"ul#", ftkUnderline, false}, {"st#", ftkStrikeout, false}, {"us#", ftkBothLines, false},
    {"np#", ftkNewPage, false}, {"LI[", ftkListItem, false}, {"TL[", ftkTabLength, false},
    {"LD[", ftkLeading, false}, {"CS[", ftkCharSpacing, false}, {"TR[", ftkTextRise, false},
    {"FT[", ftkFont, false},    {"FS[", ftkFontSize, false}, {"FC[", ftkFillColor, false},
    {"TS[", ftkTextScaling, false}, {"BM[", ftkBookmark, false}, {"EL#", ftkEndList, false},
};

// Going through unsigned char keeps bytes from 0x80 up positive, so both unit types compare as the
// same numbers.
inline std::uint32_t CodeUnit(char c) noexcept { return static_cast<unsigned char>(c); }
inline std::uint32_t CodeUnit(std::uint16_t c) noexcept { return c; }

// The position is passed by value, so a caller may give one variable as both position and cursor,
// as ReadListItem does.
bool ReadInt(const char* pos, const char* end, const char*& cursor, std::int32_t& v) noexcept {
  return DOCDRV::ParseInt(pos, end, cursor, v);
}
bool ReadInt(const std::uint16_t* pos, const std::uint16_t* end, const std::uint16_t*& cursor,
             std::int32_t& v) noexcept {
  return DOCDRV::ParseIntW(pos, end, cursor, v);
}
bool ReadFloat(const char* pos, const char* end, const char*& cursor, float& v) noexcept {
  return DOCDRV::ParseFloat(pos, end, cursor, v);
}
bool ReadFloat(const std::uint16_t* pos, const std::uint16_t* end, const std::uint16_t*& cursor,
               float& v) noexcept {
  return DOCDRV::ParseFloatW(pos, end, cursor, v);
}
void Skip(const char*& cursor, const char* end) noexcept { DOCDRV::SkipSpaces(cursor, end); }
void Skip(const std::uint16_t*& cursor, const std::uint16_t* end) noexcept { DOCDRV::SkipSpacesW(cursor, end); }

template <class C>
std::int32_t RecogniseTag(const C* text, const C* end, bool& alignment) noexcept {
  alignment = false;
  // Fewer than three units left cannot hold a tag, so the comparisons below never read past the
  // end.
  if (!text || end - text < 3) return -1;
  for (const TTagName& tag : kTags) {
    // Units are compared exactly, so case matters: "ul#" is a tag, "UL#" is not.
    if (CodeUnit(text[0]) == CodeUnit(tag.Text[0]) && CodeUnit(text[1]) == CodeUnit(tag.Text[1]) &&
        CodeUnit(text[2]) == CodeUnit(tag.Text[2])) {
      alignment = tag.Alignment;
      return tag.Kind;
    }
  }
  return -1;
}

std::int32_t ParameterLimit(std::int32_t kind) noexcept {
  switch (kind) {
    case ftkListItem: return 25;
    case ftkTabLength: return 4;
    case ftkFont:
    case ftkBookmark: return 64;
    default: return 10;
  }
}

// "x [, char [, distance]]" with blanks around the commas.
template <class C>
bool ReadListItem(const C* pos, const C* close, TFTextTagParam& p) noexcept {
  // Defaults go in first, so "20" alone is a complete item; only an unreadable x makes the tag
  // invalid.
  p.I = DEFAULT_LIST_CHAR;
  p.F2 = static_cast<float>(PDF_LIST_DISTANCE);
  const C* c = pos;
  Skip(c, close);
  if (!ReadFloat(c, close, c, p.F1)) return false;
  Skip(c, close);
  if (c >= close || CodeUnit(*c) != ',') return true;
  ++c;
  Skip(c, close);
  std::int32_t ch = 0;
  if (!ReadInt(c, close, c, ch)) return true;
  // Values from 256 to 999 keep the default character. Above 999 the scanner prints a number
  // label: 1003 gives "3.".
  if (ch >= PDF_MIN_LIST_CHAR && !(ch >= 256 && ch <= 999)) p.I = ch;
  Skip(c, close);
  if (c >= close || CodeUnit(*c) != ',') return true;
  ++c;
  Skip(c, close);
  float distance = 0;
  if (ReadFloat(c, close, c, distance) && distance >= 0) p.F2 = distance;
  return true;
}

template <class C>
bool ReadParam(std::int32_t kind, const C* start, const C* end, const C*& cursor, TFTextTagParam& p) noexcept {
  cursor = start;
  if (kind < ftkListItem || kind > ftkEndList) {
    cursor = start - 1;
    return false;
  }
  if (kind == ftkEndList) {
    // This kind has no bracket; the cursor goes back to its "#", the last unit of the tag.
    cursor = start - 1;
    return true;
  }
  if (start >= end || CodeUnit(*start) == 0 || CodeUnit(*start) == ']') return false;
  const std::int32_t limit = ParameterLimit(kind);
  const C* c = start;
  std::int32_t passed = 0;
  for (;;) {
    if (c >= end || CodeUnit(*c) == 0) {
      cursor = c > start ? c - 1 : start;
      return false;
    }
    if (CodeUnit(*c) == ']') break;
    // The bracket is tested before counting, so exactly the limit is accepted: with 4, "1234]"
    // passes and a fifth unit fails.
    if (++passed > limit) {
      cursor = c;
      return false;
    }
    ++c;
  }
  cursor = c;  // on the "]"
  const C* close = c;
  const C* r = start;
  switch (kind) {
    case ftkListItem: return ReadListItem(start, close, p);
    case ftkTabLength: return ReadInt(start, close, r, p.I) && p.I >= 1 && p.I <= 255;
    case ftkLeading: return ReadFloat(start, close, r, p.F1) && p.F1 >= 0;
    case ftkCharSpacing:
    case ftkTextRise: return ReadFloat(start, close, r, p.F1) && p.F1 > -100 && p.F1 < 100;
    case ftkFontSize:
    case ftkTextScaling: return ReadFloat(start, close, r, p.F1) && p.F1 > 0;
    case ftkFillColor: return ReadInt(start, close, r, p.I);
    case ftkFont:
      // A value of -1 makes the scanner take the bracket's text as a font name; only text starting
      // with a digit can become a handle.
      p.I = -1;
      if (CodeUnit(*start) >= '0' && CodeUnit(*start) <= '9' && !ReadInt(start, close, r, p.I)) p.I = -1;
      return true;
    default: return true;  // "BM[": the caller takes the text as the title
  }
}

} // namespace

std::int32_t ParseFTextTag(const char* text, const char* end, bool& alignment) noexcept {
  return RecogniseTag(text, end, alignment);
}

std::int32_t ParseFTextTag(const std::uint16_t* text, const std::uint16_t* end, bool& alignment) noexcept {
  return RecogniseTag(text, end, alignment);
}

// On failure the scanner keeps the tag as text and resumes after the cursor, so the cursor marks
// the last unit examined. The parameter may then be partly filled and must not be used.
bool ParseFTextTagParam(std::int32_t kind, const char* start, const char* end, const char*& cursor,
                        TFTextTagParam& param) noexcept {
  return ReadParam(kind, start, end, cursor, param);
}

bool ParseFTextTagParam(std::int32_t kind, const std::uint16_t* start, const std::uint16_t* end,
                        const std::uint16_t*& cursor, TFTextTagParam& param) noexcept {
  return ReadParam(kind, start, end, cursor, param);
}

} // namespace Tarvoni
