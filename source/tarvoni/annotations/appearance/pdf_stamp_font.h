#pragma once
// The outline font of rubber-stamp words: bold capitals drawn as filled
// outlines, so that a stamp needs no font resource. Units are 1/1000 of
// the size, the cap height is 666.
//
// A glyph record is: the character code (one byte), the advance width (16
// bits, most significant byte first), the point count n (one byte) and n
// points of four bytes each: an x and a y word, signed 16-bit, most
// significant byte first. A coordinate is its word shifted right by one
// bit; the two low bits give the point's kind, (low bit of y) * 2 + (low
// bit of x): 1 move to, 2 line to, 3 curve point (two in a row form one
// curve that starts with the current point as its first control point).

#include <cstdint>
#include <string>

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

constexpr double kStampCapHeight = 666;

// The record of a character's glyph (ISO 8859-1 code), or null when the
// font has none (lower case, digits, Q, Y).
const std::uint8_t* GetStampGlyph(std::uint8_t character) noexcept;
// The advance width of a glyph record.
std::uint32_t StampGlyphAdvance(const std::uint8_t* glyph) noexcept;
// scale times the sum of the advance widths; characters without a glyph count 0.
double StampTextWidth(const std::string& text, double scale);
// Writes the glyph's outline with its origin at (x, y), its coordinates
// multiplied by scale, and fills it. Throws the engine's "unknown error"
// for a point of kind 0.
void DrawStampGlyph(DOCDRV::CStream& out, double x, double y, double scale, const std::uint8_t* glyph);

// The word a stamp shows (ISO 8859-1), by language (1 German, 2 French,
// else English) and stamp kind; empty for kinds without a word. A first
// byte below 65 gives the number of characters of the first of two lines.
std::string StampWord(std::int32_t language, std::int32_t stamp);

} // namespace Tarvoni
