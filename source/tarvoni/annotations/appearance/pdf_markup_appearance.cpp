// Appearances of text markup (highlight, underline, squiggly, strike-out)
// and the frame of free text.
#include <algorithm>
#include <cmath>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// One quadrilateral of text: its baseline from (x1, y1) to (x2, y2) and
// its top edge; viewers write the points in either of two orders.
struct TQuad {
  TPoint BottomLeft, BottomRight, TopLeft, TopRight;
};

TQuad QuadAt(const std::vector<float>& q, std::size_t i) {
  TPoint p[4];
  for (int k = 0; k < 4; ++k) p[k] = TPoint{q[i + 2 * k], q[i + 2 * k + 1]};
  // Most writers give top-left, top-right, bottom-left, bottom-right; the
  // other order in use (counter-clockwise from the bottom left) is
  // recognised by its third point lying above its first.
  if (p[2].y > p[0].y) return TQuad{p[0], p[1], p[3], p[2]};
  return TQuad{p[2], p[3], p[0], p[1]};
}
} // namespace

bool CPDFHighlightAnnot::AppearanceBox(TAppearanceBox& box) const {
  return QuadPoints.size() >= 8 && RectAppearanceBox(Rect, box);
}

void CPDFHighlightAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  if (Color.IsNone()) return;
  for (std::size_t i = 0; i + 8 <= QuadPoints.size(); i += 8) {
    const TQuad q = QuadAt(QuadPoints, i);
    const double height = std::hypot(q.TopLeft.x - q.BottomLeft.x, q.TopLeft.y - q.BottomLeft.y);
    const double ux = (q.TopLeft.x - q.BottomLeft.x) / (height > 0 ? height : 1);
    const double uy = (q.TopLeft.y - q.BottomLeft.y) / (height > 0 ? height : 1);
    switch (Type) {
      case atHighlight:
        PutColor(out, Color, false);
        PutPolyline(out, {q.BottomLeft, q.BottomRight, q.TopRight, q.TopLeft}, true);
        Put(out, "f\n");
        break;
      case atUnderline:
      case atStrikeOut: {
        const double w = std::max(height / 14, 0.5);
        const double at = Type == atUnderline ? w : height / 2.5;
        PutColor(out, Color, true);
        PutF(out, "%f w\n", w);
        PutMoveTo(out, q.BottomLeft.x + ux * at, q.BottomLeft.y + uy * at);
        PutLineTo(out, q.BottomRight.x + ux * at, q.BottomRight.y + uy * at);
        Put(out, "S\n");
        break;
      }
      case atSquiggly: {
        const double w = std::max(height / 18, 0.5), amp = std::max(height / 12, 1.0);
        const double dx = q.BottomRight.x - q.BottomLeft.x, dy = q.BottomRight.y - q.BottomLeft.y;
        const double length = std::hypot(dx, dy);
        const int waves = std::max(1, static_cast<int>(length / (2 * amp)));
        PutColor(out, Color, true);
        PutF(out, "%f w\n", w);
        for (int k = 0; k <= waves; ++k) {
          const double t = static_cast<double>(k) / waves, lift = (k % 2 ? 2 * amp : 0) + w;
          const double x = q.BottomLeft.x + dx * t + ux * lift, y = q.BottomLeft.y + dy * t + uy * lift;
          if (k == 0) PutMoveTo(out, x, y);
          else PutLineTo(out, x, y);
        }
        Put(out, "S\n");
        break;
      }
      default: break;
    }
  }
}

bool CPDFFreeTextAnnot::AppearanceBox(TAppearanceBox& box) const { return RectAppearanceBox(Rect, box); }

void CPDFFreeTextAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!RectAppearanceBox(Rect, box)) return;
  double inset[4] = {0, 0, 0, 0};
  if (RD.size() == 4) std::copy(RD.begin(), RD.end(), inset);
  const double w = Border.Width > 0 ? Border.Width : 0;
  const double x1 = box.x1 + inset[0] + w / 2, y1 = box.y1 + inset[1] + w / 2;
  const double x2 = box.x2 - inset[2] - w / 2, y2 = box.y2 - inset[3] - w / 2;
  const bool fill = !Color.IsNone(), stroke = w > 0;
  if ((fill || stroke) && x2 > x1 && y2 > y1) {
    PutColor(out, Color, false);
    PutColor(out, TextColor, true);
    PutLineStyle(out, Border);
    PutF(out, "%f %f %f %f re\n", x1, y1, x2 - x1, y2 - y1);
    PutPaint(out, fill, stroke, false);
  }
  // The callout line with its ending at the first point.
  const std::vector<TPoint> callout = PointsOf(CL);
  if (callout.size() >= 2 && stroke) {
    PutColor(out, TextColor, true);
    PutPolyline(out, callout, false);
    Put(out, "S\n");
    std::int32_t style = leNone;
    for (std::int32_t s = leButt; s <= leSquare; ++s)
      if (LE == LineEndingName(s) + 1) style = s;
    PutLineEnding(out, style, callout[0], callout[1], w, TAnnotColor{});
  }
}

bool CPDFFreeTextAnnot::AppearanceLabel(TAppearanceLabel& label) const {
  TAppearanceBox box;
  if (Contents.IsEmpty() || !RectAppearanceBox(Rect, box)) return false;
  double inset[4] = {0, 0, 0, 0};
  if (RD.size() == 4) std::copy(RD.begin(), RD.end(), inset);
  // The text keeps two points and the border away from the edges.
  const double pad = 2 + (Border.Width > 0 ? Border.Width : 0);
  label.Area = TAppearanceBox{static_cast<float>(box.x1 + inset[0] + pad), static_cast<float>(box.y1 + inset[1] + pad),
                              static_cast<float>(box.x2 - inset[2] - pad), static_cast<float>(box.y2 - inset[3] - pad)};
  label.Text = &Contents;
  label.Size = FontSize > 0 ? FontSize : 10;
  label.Color = TextColor;
  label.Align = Q;
  return true;
}

} // namespace Tarvoni
