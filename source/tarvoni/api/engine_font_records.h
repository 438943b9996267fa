#pragma once
// Font description records for callers, and raw text of a font turned into
// Unicode. Every pointer a record receives points into the font and stays
// valid until the font or the document changes.

#include <cstdint>

#include "tarvoni/fonts/pdf_font_records.h"

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

struct TPDFStack;

// Fills the record, keeping its size word: 0; -1 when the font throws while
// it answers (the record then holds what was filled). The caller has checked
// the record's size.
std::int32_t FillFontInfo(DRV_FONT::IFont& font, TPDFFontInfo& record);
// Fills the record (it has no size word): 0, or -1 as above.
std::int32_t FillFontObj(DRV_FONT::IFont& font, TPDFFontObj& record);

// Flat entries on a font object (a null argument gives 0).
// 1 when filled; 0 for a record smaller than TPDFFontInfo or a failing font.
std::int32_t GetFontInfo(const void* font, TPDFFontInfo* record);
std::int32_t GetFontObj(const void* font, TPDFFontObj* record);
// Converts `length` bytes of the font's raw text (codes as a content stream
// holds them) to UTF-16: the number of units the text converts to, of which
// at most `capacity` are stored; 0 on failure.
std::int32_t TranslateString2(const void* font, const std::uint8_t* text, std::uint32_t length,
                              std::uint16_t* buffer, std::uint32_t capacity);
// The same for the raw text of a text-stack record, with the record's font,
// character and word spacing and scaling; 0 without font or text, or when
// the capacity is below the raw text's length in bytes.
std::int32_t TranslateString(const TPDFStack* stack, std::uint16_t* buffer, std::uint32_t capacity);
// The earlier name of TranslateString, kept for callers built against it.
inline std::int32_t TranslateStackString(const TPDFStack* stack, std::uint16_t* buffer, std::uint32_t capacity) {
  return TranslateString(stack, buffer, capacity);
}

// Converts the first character code of `length` raw bytes: the number of
// bytes that code occupies (0 for no text or a failing font). `width` gets
// its advance in text space with the spacings and horizontal scaling
// applied, `unicode` its UTF-16 text (at most kRawCodeUnits units, kept
// until the thread's next call) with `unicodeLength` units, and `decoded`
// whether the font maps the code to Unicode at all. Null outputs are
// skipped.
constexpr std::uint32_t kRawCodeUnits = 32;
std::int32_t TranslateRawCode(const void* font, const std::uint8_t* text, std::uint32_t length, double* width,
                              const std::uint16_t** unicode, std::uint32_t* unicodeLength, bool* decoded,
                              float charSpacing, float wordSpacing, float textScale);
// The font's space width (thousandths of the size) times the size, the size
// taken as a float; 0 for anything but an existing font.
double GetSpaceWidth(const void* font, double fontSize);
// The font's space width at the size in text space, from the font's
// metrics even before the font has measured any text; 0 for anything but
// an existing font.
double FontSpaceWidth(const void* font, double fontSize);
// The width of single-byte codes at the font's size: their widths plus the
// character spacing per code and the word spacing per space (code 32), all
// times the text scaling / 100; 0 for no font or no text.
double GetRawTextWidth(const void* font, const char* text, std::uint32_t length, float charSpacing,
                       float wordSpacing, float textScale);

// Longest family name BuildFamilyNameAndStyle stores, without terminator;
// the buffer must hold kFamilyNameBytes + 1 bytes.
constexpr std::uint32_t kFamilyNameBytes = 127;
// The family name (8-bit; UTF-8 for a UTF-16 name) and style word of a
// font. A font with a descriptor parses its font name: 1 when style words
// were split off, else 0. A font without one copies its family name (an
// empty text when it has none), stores its style and gives 0. 0 for null
// arguments, with nothing stored.
std::int32_t BuildFamilyNameAndStyle(const void* font, char* name, std::uint32_t* style);

}  // namespace Tarvoni
