// Appearances of polygons, polylines and ink.
#include <algorithm>
#include <cmath>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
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
  if (polygon && BE.Style == 1 && points.size() >= 3) {
    if (SignedArea(points) < 0) std::reverse(points.begin(), points.end());
    PutCloudyPolygon(out, points, (BE.Intensity > 1.5f ? 6.0 : 4.0) + w);
    PutPaint(out, fill, stroke, false);
    return;
  }
  PutPolyline(out, points, polygon);
  PutPaint(out, fill, stroke, false);
  if (!polygon && stroke) {
    PutLineEnding(out, LEStart, points.front(), points[1], w, IC);
    PutLineEnding(out, LEEnd, points.back(), points[points.size() - 2], w, IC);
  }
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
    PutPolyline(out, PointsOf(stroke), false);
    Put(out, "S\n");
  }
}

} // namespace Tarvoni
