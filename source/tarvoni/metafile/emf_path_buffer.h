#pragma once

// A PDF path under construction: operators and their coordinates in PDF
// user space, written out in one piece when the path is painted.

#include <cstdint>
#include <vector>

namespace DOCDRV {
class CStream;
struct CPolygonSet;
class CMemPool;
} // namespace DOCDRV

namespace Tarvoni {

class CPathBuffer {
 public:
  // opCurveY: a curve whose second control point is its end point ("y").
  enum TOp : std::uint8_t { opMove, opLine, opCurve, opRect, opClose, opCurveY };

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // A curve with the control point (x1, y1) whose second control point is
  // its end point (x3, y3).
  void CurveToY(double x1, double y1, double x3, double y3);
  // A rectangle element "re" with its corner and size.
  void Rect(double x, double y, double w, double h);
  void ClosePath();
  void Clear() noexcept {
    m_Ops.clear();
    m_Coords.clear();
    m_Segments = 0;
  }

  bool Empty() const noexcept { return m_Ops.empty(); }
  // Lines and curves count one, rectangles four; moves and closes none.
  std::int32_t SegmentCount() const noexcept { return m_Segments; }
  // Whether the path can bound an area: two segments or more, or a single
  // curve, which its chord closes (a single line cannot).
  bool EnclosesArea() const noexcept;
  // The last point appended (0, 0 for an empty path).
  void LastPoint(double& x, double& y) const noexcept;
  // The box of what the figure draws (control points included; a move
  // that starts no segment adds nothing); false when it draws nothing.
  bool Bounds(double& x1, double& y1, double& x2, double& y2) const noexcept;

  // Writes the path followed by the painting operator line (for example
  // "S\n" or "W n\n").
  void WriteAndPaint(DOCDRV::CStream& out, const char* paintOp) const;
  // Adds the flattened path as closed contours to a polygon set. Curves are
  // split into as many straight pieces as their bend needs, which takes
  // subdivision steps from the caller's budget; once it is spent, curves
  // get sixteen equal pieces. A metafile of many huge curves could
  // otherwise take millions of points each.
  void ToPolygons(DOCDRV::CMemPool& pool, DOCDRV::CPolygonSet& set, std::int64_t& curveSteps) const;
  // The budget of one conversion: enough for thousands of page-sized curves.
  static constexpr std::int64_t kCurveStepsPerConversion = std::int64_t{1} << 20;

 private:
  void Add(TOp op, std::initializer_list<double> coords);

  std::vector<TOp> m_Ops;
  std::vector<double> m_Coords;
  std::int32_t m_Segments = 0;
};

} // namespace Tarvoni
