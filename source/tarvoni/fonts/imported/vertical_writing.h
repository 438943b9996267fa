#pragma once

// Vertical writing with imported composite fonts: whether a font writes
// down a column, and how far each code moves the text position there. The
// renderer and the content re-writer both place columns by these, so that a
// re-written column stands where the source puts it.

#include <cstdint>

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

// Composite fonts write vertically by their CMap's writing mode (known once
// the CMaps are loaded); other fonts by their own flag.
bool WritesVertically(DRV_FONT::IFont* font);

// The vertical metrics of one code in glyph units (1000 to the em): the
// advance w1y and the position vector (vx, vy) from the horizontal to the
// vertical origin, from /W2 and /DW2 of an imported composite font. Other
// fonts have the default metrics around their horizontal width.
void VerticalMetrics(DRV_FONT::IFont* font, const std::uint8_t* code, std::uint32_t length, double width,
                     double fontSize, float& w1y, float& vx, float& vy);

// How far a string moves the text position down the column, in unscaled
// text space: each code's w1y times the font size, less the character
// spacing, and the word spacing for a single-byte space. False when the font
// is no imported composite font or a code cannot be measured.
bool VerticalStringAdvance(DRV_FONT::IFont* font, const std::uint8_t* codes, std::uint32_t length, double fontSize,
                           double charSpacing, double wordSpacing, double& down);

} // namespace Tarvoni
