#pragma once

// The bounding-box receiver: the box of what a page actually paints
// (filled and stroked paths, text, images, shadings), each limited by the
// clip in force, ignoring paint in near-white colours. The clip is tracked
// as a rectangle that starts as the page's crop box.

#include <cstdint>
#include <vector>

#include "tarvoni/interpreter/pdf_base_adaptor.h"

namespace Tarvoni {

// Flags of ComputeBBox.
enum TComputeBBoxFlags : std::int32_t {
  cbfNone = 0, cbfIgnoreWhiteAreas = 1, cbfParse1BitImages = 2, cbfParseGrayImages = 4, cbfParseColorImages = 8,
  cbfParseAllImages = 14
};

struct TBoxF {
  float x1 = 3.4028235e37f, y1 = 3.4028235e37f, x2 = -3.4028235e37f, y2 = -3.4028235e37f;
  bool Empty() const noexcept { return x1 > x2 || y1 > y2; }
  void Unite(const TBoxF& o) noexcept;
  void Add(double x, double y) noexcept;
  // Limits this box to o; an empty overlap collapses onto o's edge.
  void Intersect(const TBoxF& o) noexcept;
  bool Overlaps(const TBoxF& o) const noexcept { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
};

class CComputeBBox : public CBaseAdaptor {
 public:
  // clip: the page's crop box (or media box).
  CComputeBBox(std::int32_t flags, const TBoxF& clip);

  std::int32_t Flags;
  TBoxF Box;

  // The result rectangle: the box limited by the clip, or all zero when it
  // is narrower than half a unit.
  void Result(double out[4]) const;

  bool CanModifyContent() const override { return true; }
  std::int32_t MoveTo(double x, double y) override;
  std::int32_t LineTo(double x, double y) override;
  std::int32_t BezierTo1(double x1, double y1, double x3, double y3) override;
  std::int32_t BezierTo2(double x2, double y2, double x3, double y3) override;
  std::int32_t BezierTo3(double x1, double y1, double x2, double y2, double x3, double y3) override;
  std::int32_t Rectangle(double x, double y, double w, double h) override;
  std::int32_t ClosePath(std::int32_t fillMode) override;
  std::int32_t ClipPath(bool evenOdd, std::int32_t fillMode) override;
  std::int32_t BeginTemplate(const TNestedContent& form) override;
  std::int32_t EndTemplate(const void* token) override;
  std::int32_t BeginPattern(const TNestedContent& pattern, bool fill) override;
  void SetFont(DRV_FONT::IFont* font, float size) override;
  std::int32_t SetExtGState(const TContentExtGState& gs) override;
  std::int32_t ShowText(const std::vector<TTextRecord>& records) override;
  std::int32_t InsertImage(const TContentImage& image, std::int32_t value, bool inlineImage) override;
  // A shading the resources do not describe paints the clip area.
  std::int32_t DrawShading(const char* name) override;
  std::int32_t PaintShading(const char* name, const TContentShading& shading) override;

 private:
  // Appends a point a line or rectangle draws through, after the start of
  // the segment when a move left it pending.
  void Add(double x, double y);
  void AddSegmentStart();
  void ClearPath();
  // The box of the path's points (curves by the points they pass through).
  TBoxF PathBox() const;
  // The part of a box of paint that the clip lets through; empty when the
  // box lies wholly outside the clip.
  TBoxF Visible(TBoxF box) const;
  // A curve from the current point through three control points (x, y
  // pairs in page space).
  std::int32_t AddCurve(const double* controls);
  TBoxF Clip() const;
  void SetClip(const TBoxF& box);
  bool NearWhite(const TColorValue& color) const;
  // Unites the part of a polygon (page space) that lies in the area.
  void UnitePolygon(const double* xy, std::int32_t points, const TBoxF& area);
  // The box of a rectangle of user space (two corners) through a matrix.
  static TBoxF Transformed(double x1, double y1, double x2, double y2, const double* m);

  std::vector<double> m_Points;  // x, y pairs in page space
  // The current point and the start of the sub-path, in page space.
  double m_CurX = 0, m_CurY = 0, m_StartX = 0, m_StartY = 0;
  // A move set the current point, which is not yet a point of the path.
  bool m_MovePending = false;
};

} // namespace Tarvoni
