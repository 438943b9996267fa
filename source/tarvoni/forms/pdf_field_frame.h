#pragma once
// The frames of field appearances: background, border bands and the clip
// that keeps the text inside, for rectangular widgets and for the round
// widgets of radio buttons. The operators are written in the coordinates
// of the appearance stream, whose box is (0, 0, W, H).

#include <cstdint>
#include <string>

#include "tarvoni/annotations/pdf_base_annot.h"

namespace Tarvoni {

// The most cells a comb field draws separators between. A maximum length
// of any size is stored (a file may give 2^31 - 1), but a line per cell
// beyond this count would make the appearance grow without bound.
constexpr std::int32_t kMaxCombSeparatorCells = 1 << 16;

struct TFieldFrame {
  std::int32_t Style = bsSolid;  // border style; above bsDashed (and 5) no frame
  double Width = 0, Height = 0;
  double BorderWidth = 0;
  TAnnotColor Back;    // none: transparent
  TAnnotColor Border;  // none: no border line
  bool Down = false;   // the pressed look
  bool CheckBox = false;  // a pressed check box without background is filled gray
  // The border style the field itself has: the inset look asked for a
  // solid push button keeps its lighter upper band.
  std::int32_t OwnStyle = bsSolid;
  std::int32_t CombCells = 0;  // comb text fields: cells separated by lines
};

// A packed colour with each byte lowered by `amount`, none below 0.
TAnnotColor DarkenColor(const TAnnotColor& color, std::int32_t amount);
// "rg"/"k"/"g" (fill) or "RG"/"K"/"G" (stroke) of a packed colour.
std::string ColorOperator(const TAnnotColor& color, bool stroke);
// A number as content streams write it: no exponent, no trailing zeros.
std::string ContentNumber(double value);

// Background, border and clip of a rectangular widget.
std::string FieldFrameOperators(const TFieldFrame& frame);
// The same for a radio button: a disc of radius r around (cx, cy).
std::string RadioFrameOperators(const TFieldFrame& frame, double cx, double cy, double r);

// The distance between the box and the text: text fields lie closer to
// their border than buttons and choice fields.
double FieldTextInset(bool textField, std::int32_t style, double borderWidth);
// List boxes and check marks: the border bands alone.
double FieldBandInset(std::int32_t style, double borderWidth);

} // namespace Tarvoni
