#pragma once

// What formatted-text layout needs of the engine around it: the text state
// it draws with, the place the drawn lines go, and the marks the page keeps
// of the last text written. The engine object implements it for the open
// page or template; tests implement it to watch the layout.

#include <cstdint>

#include "tarvoni/colour/pdf_color_value.h"

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

// The text state of one formatted-text call.
struct TFTextState {
  DRV_FONT::IFont* Font = nullptr;
  double CharSpacing = 0;
  double WordSpacing = 0;
  double Leading = 0;
  double TextRise = 0;
  double HorzScaling = 100;  // per cent
  TColorValue Fill;
};

// Text rectangle in bottom-up page units.
struct TFTextRect {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
  bool HasBottom = true;
  double Width() const noexcept { return Right - Left; }
};

// Marks the page or template keeps of the text written on it.
struct TFTextMarks {
  double LowestBaseline = 0;
  double LastX = 0;
  double LastY = 0;
};

// One word, or the share of a long word that fits, on the current line, with the state it was
// collected in.
struct TFTextRun {
  TColorValue Color;
  DRV_FONT::IFont* Font = nullptr;
  double FontSize = 0;
  double CharSpacing = 0;
  double TextRise = 0;
  double HorzScaling = 100;
  double Width = 0;
  double X = 0;                  // relative to the line start
  std::uint32_t Decoration = 0;  // 4 underline, 8 strike-out
  std::uint32_t CodeOffset = 0;  // in the layout's code buffer
  std::uint32_t CodeLength = 0;  // bytes of the encoded, escaped string
  bool SpaceFollows = false;
};

class IFTextOutput {
 public:
  virtual ~IFTextOutput() = default;
  virtual TFTextState& State() noexcept = 0;
  virtual TFTextMarks& Marks() noexcept = 0;
  // Shows the run's encoded codes with its font at its size, spacing and
  // scaling in its colour, the baseline starting at (x, y). 0 or a negative
  // engine error code.
  virtual std::int32_t ShowRun(const TFTextRun& run, const char* codes, double x, double y) = 0;
  // Strokes a decoration line in the colour at the width.
  virtual std::int32_t StrokeLine(double x1, double x2, double y, double width, const TColorValue& color) = 0;
};

} // namespace Tarvoni
