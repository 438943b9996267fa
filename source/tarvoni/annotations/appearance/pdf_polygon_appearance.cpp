// Appearances of polygons, polylines and ink.
#include <algorithm>
#include <cmath>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/appearance/pdf_cloudy_border.h"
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
  // Round joins and butt caps: the stroke reaches half its width beyond
  // the path, line endings included.
  CPathBoundsRecorder::FitRect(*this, Border.Width > 0 ? Border.Width / 2.0 : 0.0);
}

bool CPDFPolygonAnnot::AppearanceBox(TAppearanceBox& box) const {
  return Vertices.size() >= 4 && RectAppearanceBox(Rect, box);
}

void CPDFPolygonAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  std::vector<TPoint> points = PointsOf(Vertices);
  if (points.size() < 2) return;
  const double w = Border.Width > 0 ? Border.Width : 0;
  const bool stroke = w > 0 && !Color.IsNone();
  const bool polygon = Type == atPolygon;
  const bool fill = polygon && !IC.IsNone();
  if (!stroke && !fill) return;
  PutColor(out, Color, true);
  PutColor(out, IC, false);
  PutLineStyle(out, Border);
  Put(out, "1 j\n");
  if (IsCloudy(*this)) DropClosingPoints(points);
  if (polygon && BE.Style == 1 && points.size() >= 3) {
    // The cloud's arcs lie to the left of each edge: clockwise, they bulge
    // outwards. With an interior and a border one path, filled and
    // stroked; with a border alone separate arcs, stroked; with an
    // interior alone the cloud's outline filled. Equal neighbouring points
    // give an edge of no length, which the cloud passes over: an outline
    // that repeats a point is valid input, not refused with an error.
    if (SignedArea(points) > 0) std::reverse(points.begin(), points.end());
    Put(out, "0 J\n");
    PutCloudyBorder(out, points, BE.Intensity == 1.0f ? 9.0f : 17.0f, fill);
    Put(out, fill && stroke ? "b\n" : stroke ? "S\n" : "f\n");
    return;
  }
  PutPolyline(out, points, polygon);
  PutPaint(out, fill, stroke, false);
  if (!polygon && stroke) {
    PutLineEnding(out, LEStart, points.front(), points[1], w, IC, false);
    PutLineEnding(out, LEEnd, points.back(), points[points.size() - 2], w, IC, true);
  }
}

namespace {
// The tension of ink strokes: control points a third of the way to the
// neighbouring point.
constexpr double kInkTension = 1.0 / 3.0;
} // namespace

void CPDFInkAnnot::PrepareAppearance() {
  if (InkList.empty()) return;
  // The rectangle is that of the smoothed strokes with their round caps.
  CPathBoundsRecorder::FitRect(*this, std::max(0.0, static_cast<double>(Border.Width)) / 2 + 0.5);
}

bool CPDFInkAnnot::AppearanceBox(TAppearanceBox& box) const {
  return !InkList.empty() && RectAppearanceBox(Rect, box);
}

void CPDFInkAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  if (Color.IsNone() || Border.Width <= 0) return;
  PutColor(out, Color, true);
  PutLineStyle(out, Border);
  Put(out, "1 J\n1 j\n");
  for (const std::vector<float>& stroke : InkList) {
    // Each stroke becomes a chain of cubic curves through its points.
    const std::vector<TPoint> curve = SmoothStroke(stroke, kInkTension);
    if (curve.size() < 4) {
      PutPolyline(out, PointsOf(stroke), false);
    } else {
      PutMoveTo(out, curve[0].x, curve[0].y);
      for (std::size_t i = 1; i + 2 < curve.size(); i += 3)
        PutCurveTo(out, curve[i].x, curve[i].y, curve[i + 1].x, curve[i + 1].y, curve[i + 2].x, curve[i + 2].y);
    }
    Put(out, "S\n");
  }
}

} // namespace Tarvoni
