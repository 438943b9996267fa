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

struct TBorderEffectRecord;

struct TPoint {
  double x = 0, y = 0;
};

// "rg"/"k"/"g" (fill) or "RG"/"K"/"G" (stroke) for a colour that is not none.
void PutColor(DOCDRV::CStream& out, const TAnnotColor& color, bool stroke);
// Line width and dash pattern of a border.
void PutLineStyle(DOCDRV::CStream& out, const CPDFBorder& border);
void PutMoveTo(DOCDRV::CStream& out, double x, double y);
void PutLineTo(DOCDRV::CStream& out, double x, double y);
void PutCurveTo(DOCDRV::CStream& out, double x1, double y1, double x2, double y2, double x3, double y3);

// While alive, the box grows by every point the path operators above
// write on this thread (curve control points included: a curve lies
// inside them), so that a rectangle can be fitted to what is drawn.
class CPathBoundsRecorder {
 public:
  CPathBoundsRecorder();
  ~CPathBoundsRecorder();
  CPathBoundsRecorder(const CPathBoundsRecorder&) = delete;
  CPathBoundsRecorder& operator=(const CPathBoundsRecorder&) = delete;
  void Add(double x, double y);
  bool Empty() const noexcept { return m_Empty; }
  // The box grown by `margin` on every side (x1 y1 x2 y2).
  void Get(float* rect, double margin) const;
  // Draws the annotation's appearance content aside and, when it draws
  // anything, makes its rectangle the box of the drawing grown by `margin`.
  static void FitRect(CPDFBaseAnnot& annot, double margin);

 private:
  CPathBoundsRecorder* m_Outer;
  bool m_Empty = true;
  double m_Box[4] = {0, 0, 0, 0};
};

// The cubic Bézier points of an ink stroke (x, y pairs): the start point,
// then two control points and an end point per segment, the control points
// on the tangent through each point at `tension` of the distance to the
// neighbour. Fewer than two points give nothing.
std::vector<TPoint> SmoothStroke(const std::vector<float>& stroke, double tension);
// An ellipse inside the box as four Bézier curves, closed.
void PutEllipse(DOCDRV::CStream& out, double x1, double y1, double x2, double y2);
// A circle as one arc of a full turn counter-clockwise from the angle 0,
// begun with a move-to and closed; a negative radius starts it on the
// opposite side.
void PutCircle(DOCDRV::CStream& out, double cx, double cy, double r);
// A rectangle with rounded corners of radius r, closed.
void PutRoundedRect(DOCDRV::CStream& out, double x, double y, double w, double h, double r);
// A polyline through the points; closed when `close` is set.
void PutPolyline(DOCDRV::CStream& out, const std::vector<TPoint>& points, bool close);
// The radius of a cloudy border's arcs by the cloud's intensity: 4.5 for
// intensity 1, else 8.5, whatever the border width.
double CloudRadius(const TBorderEffectRecord& be);
// The room a cloudy border takes beyond the outline it runs along: the
// arcs' radius and half the border width.
double CloudInset(const TBorderEffectRecord& be, double borderWidth);
// Grows a rectangle by the room of a cloudy border on every side and notes
// that room as the rectangle differences (/RD). A rebuild starts again from
// the rectangle without the room noted before, so that the annotation does
// not grow at every change.
void GrowRectForCloud(float* rect, std::vector<float>& rd, double room);
// The painting operator for stroke and/or fill ("S", "f", "B", "s", "b", "n").
void PutPaint(DOCDRV::CStream& out, bool fill, bool stroke, bool close);

// What a line ending takes of its line, with m the line width (at least
// 1): kind 0 stands inside the end point (arrows, butt), kind 1 is centred
// on it (circle, square, diamond, slash), kind 2 lies outside it (reversed
// arrows). The line proper stops `Inset` before the end point; `Length`
// runs along the line, `Above` and `Below` across it.
struct TLineEndExtent {
  std::int32_t Kind = 0;
  double Inset = 0, Above = 0, Length = 0, Below = 0;
};
TLineEndExtent LineEndingExtent(std::int32_t style, double lineWidth);
// How far a line ending's drawing reaches from its end point, stroke
// included, for bounding boxes.
double LineEndExtent(std::int32_t style, double lineWidth);
// Draws a line ending at `tip`, the start (`atEnd` false) or the end of a
// line whose neighbouring point is `from`. Closed forms are closed and
// stroked, and filled with the interior colour when it is set; open forms
// are stroked. Drawn for a bounding box (`forBounds`), a circle is the
// square around it.
void PutLineEnding(DOCDRV::CStream& out, std::int32_t style, TPoint tip, TPoint from, double lineWidth,
                   const TAnnotColor& interior, bool atEnd, bool forBounds = false);

// The quarter turns (0 to 3) of a rotation in degrees.
std::int32_t QuarterTurns(std::int32_t rotate);
// The angle (0, 90, 180, 270) an appearance is turned by onto its
// rectangle, so that it shows upright on a page turned by as much: the
// /Rotate of free text, carets, notes, file attachments and stamps; 0 for
// other kinds, whose drawing has no top, and for annotations that viewers
// do not turn with the page (afNoRotate).
std::int32_t AppearanceTurn(const CPDFBaseAnnot& annot);

// The annotation rectangle, ordered; false when it has no area.
bool RectAppearanceBox(const float* rect, TAppearanceBox& box);
// The frame an appearance is drawn in: the ordered rectangle, or for a
// turned appearance a box at the origin as wide and high as the rectangle
// shows on the turned page (the appearance's matrix turns it onto the
// rectangle).
bool TurnedAppearanceBox(const CPDFBaseAnnot& annot, TAppearanceBox& box);
// The rectangle differences (/RD of the page's left, bottom, right and top
// sides) as insets of the sides of that frame.
void TurnedInsets(const std::vector<float>& rd, std::int32_t turn, double inset[4]);

// The points of a flat list of x, y values (a trailing odd value is ignored).
std::vector<TPoint> PointsOf(const std::vector<float>& values);

} // namespace Tarvoni
