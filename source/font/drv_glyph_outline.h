#pragma once

namespace DRV_FONT {

// Receiver of a glyph's outline in font units (y up): the font-program
// readers walk a glyph and call these in drawing order. Every contour starts
// with MoveTo; Close ends a contour that the next MoveTo or the glyph's end
// would otherwise leave open.
class IGlyphOutlineSink {
 public:
  virtual ~IGlyphOutlineSink() = default;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  // Quadratic segment (TrueType outlines).
  virtual void QuadTo(double cx, double cy, double x, double y) = 0;
  // Cubic segment (CFF and Type 1 outlines).
  virtual void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
  virtual void Close() = 0;
};

} // namespace DRV_FONT
