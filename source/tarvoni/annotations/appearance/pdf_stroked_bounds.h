#pragma once
// The box an appearance's paths cover as a reader paints them: a stroked
// path by the outline of its stroke, a filled one by the area it encloses.
// The stroke is that of a PDF reader's defaults: butt caps and miter joins
// (miter limit 10), so an open line reaches no farther than its end points
// along its direction while the corners of a closed shape stick out by
// their miter.

#include <cstdint>
#include <vector>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class CStrokedBounds {
 public:
  // The paths a content paints (path operators, "w", and the painting
  // operators; text and everything else add nothing). The content draws in
  // the coordinates of the box: it has no "cm".
  void AddContent(const DOCDRV::CStream& content);
  // A polyline stroked with `width`, closed when `closed` is set: geometry
  // that belongs to the drawing without being written as it is stroked.
  void AddStroked(const std::vector<TPoint>& points, bool closed, double width);

  bool Empty() const noexcept { return m_Box[0] > m_Box[2] || m_Box[1] > m_Box[3]; }
  // The box (x1 y1 x2 y2).
  void Get(float* rect) const;

  // One piece of a path: a move-to, a line-to, a curve (three points) or
  // the closing of the sub-path.
  struct TSegment {
    enum TKind : std::uint8_t { Move, Line, Curve, Close } Kind;
    TPoint p[3];
  };
  // The stroke outline of a path with the line width (widths below 0.1
  // stroke as 0.1, the thinnest line the box allows for).
  void AddStroke(const std::vector<TSegment>& path, double width);
  // The area a filled path covers: its points and the turning points of
  // its curves.
  void AddFill(const std::vector<TSegment>& path);

 private:
  void Add(double x, double y);
  double m_Box[4] = {3.4028235e37, 3.4028235e37, -3.4028235e37, -3.4028235e37};
};

} // namespace Tarvoni
