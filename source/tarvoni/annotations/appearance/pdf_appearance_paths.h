#pragma once
// Path and colour operators shared by the appearance builders. Everything
// is written in page coordinates: an appearance stream's bounding box is the
// annotation rectangle.

#include <cstdint>
#include <vector>

#include "tarvoni/annotations/pdf_base_annot.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

struct TPoint {
  double x = 0, y = 0;
};

// "rg"/"k"/"g" (fill) or "RG"/"K"/"G" (stroke) for a colour that is not none.
void PutColor(DOCDRV::CStream& out, const TAnnotColor& color, bool stroke);
// Line width and dash pattern of a border.
void PutLineStyle(DOCDRV::CStream& out, const CPDFBorder& border);
void PutMoveTo(DOCDRV::CStream& out, double x, double y);
void PutLineTo(DOCDRV::CStream& out, double x, double y);
// An ellipse inside the box as four Bézier curves, closed.
void PutEllipse(DOCDRV::CStream& out, double x1, double y1, double x2, double y2);
// A polyline through the points; closed when `close` is set.
void PutPolyline(DOCDRV::CStream& out, const std::vector<TPoint>& points, bool close);
// A cloudy outline: arcs bulging outwards along the closed polygon (given
// counter-clockwise), each about `radius` wide.
void PutCloudyPolygon(DOCDRV::CStream& out, const std::vector<TPoint>& points, double radius);
// The painting operator for stroke and/or fill ("S", "f", "B", "s", "b", "n").
void PutPaint(DOCDRV::CStream& out, bool fill, bool stroke, bool close);

// How far a line ending reaches beyond its end point, for bounding boxes.
double LineEndExtent(std::int32_t style, double lineWidth);
// Draws a line ending at `tip`; `from` gives the direction of the line.
// Closed forms are filled with the interior colour when it is set.
void PutLineEnding(DOCDRV::CStream& out, std::int32_t style, TPoint tip, TPoint from, double lineWidth,
                   const TAnnotColor& interior);

// The annotation rectangle, ordered; false when it has no area.
bool RectAppearanceBox(const float* rect, TAppearanceBox& box);

// The points of a flat list of x, y values (a trailing odd value is ignored).
std::vector<TPoint> PointsOf(const std::vector<float>& values);

} // namespace Tarvoni
