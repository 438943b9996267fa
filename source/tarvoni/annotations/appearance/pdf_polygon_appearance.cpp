// Appearances of polygons, polylines and ink.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/appearance/pdf_cloudy_border.h"
#include "tarvoni/annotations/appearance/pdf_stroked_bounds.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// Twice the signed area: positive for counter-clockwise polygons.
double SignedArea(const std::vector<TPoint>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TPoint& u = p[i];
    const TPoint& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a;
}
} // namespace

namespace {
// Makes the annotation's rectangle the box of what its appearance paints,
// stroked as a reader strokes it (butt caps, miter joins); false when it
// paints nothing.
bool FitRectToStroke(CPDFBaseAnnot& annot, const std::function<void(DOCDRV::CStream&)>& draw) {
  CStrokedBounds bounds;
  DOCDRV::CStream scratch(4096);
  draw(scratch);
  bounds.AddContent(scratch);
  if (bounds.Empty()) return false;
  bounds.Get(annot.Rect);
  return true;
}

bool IsCloudy(const CPDFPolygonAnnot& annot) { return annot.Type == atPolygon && annot.BE.Style == 1; }

// The points of a closed outline without the copies of the first point
// at its end.
void DropClosingPoints(std::vector<TPoint>& points) {
  while (points.size() > 2 && points.back().x == points.front().x && points.back().y == points.front().y)
    points.pop_back();
}
} // namespace

void CPDFPolygonAnnot::PrepareAppearance() {
  if (Vertices.size() < 4) return;
  if (IsCloudy(*this)) {
    // The stored outline ends closed, with exactly one copy of its first
    // point, however often it is rebuilt.
    std::vector<TPoint> points = PointsOf(Vertices);
    DropClosingPoints(points);
    // A cloudy outline is kept clockwise: a counter-clockwise one is
    // stored in the reverse order when its cloud is built (the drawing
    // takes its own copy in the order it needs).
    if (SignedArea(points) > 0) std::reverse(points.begin(), points.end());
    Vertices.clear();
    for (const TPoint& p : points) {
      Vertices.push_back(static_cast<float>(p.x));
      Vertices.push_back(static_cast<float>(p.y));
    }
    if (points.size() > 1) {
      Vertices.push_back(static_cast<float>(points.front().x));
      Vertices.push_back(static_cast<float>(points.front().y));
    }
  }
  if (!IsCloudy(*this)) {
    FitRectToStroke(*this, [this](DOCDRV::CStream& out) { DrawOutline(out, true); });
    return;
  }
  // A cloud's box is that of its arcs, half the line width around them.
  CPathBoundsRecorder::FitRect(*this, Border.Width > 0 ? Border.Width / 2.0 : 0.0);
}

bool CPDFPolygonAnnot::AppearanceBox(TAppearanceBox& box) const {
  return Vertices.size() >= 4 && RectAppearanceBox(Rect, box);
}

void CPDFPolygonAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const { DrawOutline(out, false); }

void CPDFPolygonAnnot::DrawOutline(DOCDRV::CStream& out, bool forBounds) const {
  std::vector<TPoint> points = PointsOf(Vertices);
  if (points.size() < 2) return;
  // A border of width 0 is stroked as the thinnest line a device shows.
  const double w = Border.Width > 0 ? Border.Width : 0;
  const bool stroke = !Color.IsNone();
  const bool polygon = Type == atPolygon;
  const bool fill = polygon && !IC.IsNone();
  if (!stroke && !fill) return;
  PutColor(out, Color, true);
  PutColor(out, IC, false);
  PutLineStyle(out, Border);
  if (IsCloudy(*this)) DropClosingPoints(points);
  if (polygon && BE.Style == 1 && points.size() >= 3) {
    // The cloud's arcs lie to the left of each edge: clockwise, they bulge
    // outwards. With an interior and a border one path, filled and
    // stroked; with a border alone separate arcs, stroked; with an
    // interior alone the cloud's outline filled. Equal neighbouring points
    // give an edge of no length, which the cloud passes over: an outline
    // that repeats a point is valid input, not refused with an error.
    // A cloud is joined as every cloud of the engine: with join style 2.
    Put(out, "2 j\n");
    if (SignedArea(points) > 0) std::reverse(points.begin(), points.end());
    Put(out, "0 J\n");
    PutCloudyBorder(out, points, BE.Intensity == 1.0f ? 9.0f : 17.0f, fill);
    Put(out, fill && stroke ? "b\n" : stroke ? "S\n" : "f\n");
    return;
  }
  PutPolyline(out, points, polygon);
  PutPaint(out, fill, stroke, false);
  if (!polygon && stroke) {
    PutLineEnding(out, LEStart, points.front(), points[1], w, IC, false, forBounds);
    PutLineEnding(out, LEEnd, points.back(), points[points.size() - 2], w, IC, true, forBounds);
  }
}

namespace {
// The tension of ink strokes: control points a third of the way to the
// neighbouring point.
constexpr double kInkTension = 1.0 / 3.0;
} // namespace

void CPDFInkAnnot::PrepareAppearance() {
  if (InkList.empty()) return;
  // The rectangle is that of the smoothed strokes as a reader strokes them.
  FitRectToStroke(*this, [this](DOCDRV::CStream& out) { DrawAppearanceContent(out); });
}

bool CPDFInkAnnot::AppearanceBox(TAppearanceBox& box) const {
  return !InkList.empty() && RectAppearanceBox(Rect, box);
}

void CPDFInkAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  // A width of 0 draws the thinnest line a device shows.
  if (Color.IsNone()) return;
  PutColor(out, Color, true);
  PutLineStyle(out, Border);
  for (const std::vector<float>& stroke : InkList) {
    // Each stroke becomes a chain of cubic curves through its points; a
    // stroke of a single point has no length to draw.
    const std::vector<TPoint> curve = SmoothStroke(stroke, kInkTension);
    if (curve.size() < 4) continue;
    PutMoveTo(out, curve[0].x, curve[0].y);
    for (std::size_t i = 1; i + 2 < curve.size(); i += 3)
      PutCurveTo(out, curve[i].x, curve[i].y, curve[i + 1].x, curve[i + 1].y, curve[i + 2].x, curve[i + 2].y);
    Put(out, "S\n");
  }
}

} // namespace Tarvoni
