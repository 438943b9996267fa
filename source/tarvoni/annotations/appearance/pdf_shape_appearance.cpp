// Appearances of squares, circles and carets.
#include <algorithm>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/appearance/pdf_cloudy_border.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

void CPDFCircleAnnot::PrepareAppearance() {
  // The rectangle grows by the room of a cloud's arcs, a circle's too.
  if (BE.Style == 0) return;
  GrowRectForCloud(Rect, RD, CloudInset(BE, Border.Width > 0 ? Border.Width : 0));
}

// The template spans the (grown) rectangle from its own origin.
bool CPDFCircleAnnot::AppearanceBox(TAppearanceBox& box) const {
  if (!RectAppearanceBox(Rect, box)) return false;
  box = TAppearanceBox{0, 0, box.x2 - box.x1, box.y2 - box.y1};
  return true;
}

void CPDFCircleAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!AppearanceBox(box)) return;
  const double w = Border.Width > 0 ? Border.Width : 0;
  const bool stroke = w > 0 && !Color.IsNone();
  const bool fill = !IC.IsNone();
  if (!stroke && !fill) return;
  // Ellipses and plain rectangles fill the whole box less half the line
  // width; only a cloud keeps out of the margin its arcs grew the box by.
  const double x1 = box.x1 + w / 2, y1 = box.y1 + w / 2;
  const double x2 = box.x2 - w / 2, y2 = box.y2 - w / 2;
  if (x2 <= x1 || y2 <= y1) return;
  PutColor(out, Color, true);
  PutColor(out, IC, false);
  PutLineStyle(out, Border);
  if (BE.Style != 0 && Type == atSquare && stroke) {
    double inset[4] = {0, 0, 0, 0};
    if (RD.size() == 4) std::copy(RD.begin(), RD.end(), inset);
    const double cx1 = x1 + inset[0], cy1 = y1 + inset[1], cx2 = x2 - inset[2], cy2 = y2 - inset[3];
    if (cx2 <= cx1 || cy2 <= cy1) return;
    // Butt caps keep the stroke from spiking past the cusps where the arcs
    // meet. With an interior the cloud is one path, filled and stroked;
    // without, separate arcs, stroked.
    Put(out, "2 j\n0 J\n");
    PutCloudyBorder(out, {{cx1, cy1}, {cx1, cy2}, {cx2, cy2}, {cx2, cy1}}, BE.Intensity == 1.0f ? 9.0f : 17.0f, fill);
    Put(out, fill ? "b\n" : "S\n");
    return;
  }
  if (Type == atCircle) PutEllipse(out, x1, y1, x2, y2);
  else PutF(out, "%f %f %f %f re\n", x1, y1, x2 - x1, y2 - y1);
  // Closed shapes: closing fill and stroke operators.
  Put(out, fill && stroke ? "b\n" : stroke ? "s\n" : "f\n");
}

// A caret points up on its page, turned or not; its template spans the
// rectangle from its own origin.
bool CPDFCaretAnnot::AppearanceBox(TAppearanceBox& box) const {
  if (!TurnedAppearanceBox(*this, box)) return false;
  box = TAppearanceBox{0, 0, box.x2 - box.x1, box.y2 - box.y1};
  return true;
}

void CPDFCaretAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!AppearanceBox(box) || Color.IsNone()) return;
  const double W = box.x2 - box.x1, H = box.y2 - box.y1;
  if (W <= 0 || H <= 0) return;
  // Drawn with the difference blend: outside CMYK in the complement of its
  // colour, so that it shows in that colour on white.
  const TAnnotColor color{Color.Space == 1 ? Color.Value : ~Color.Value, Color.Space};
  PutColor(out, color, false);
  PutColor(out, color, true);
  // Two curves from the base line up to the tip, closed along the base,
  // filled and stroked with a line of a twelfth of the height.
  const double x = box.x1, y = box.y1;
  const double base = static_cast<float>(H / 24), midX = static_cast<float>(W / 2), midY = static_cast<float>(H / 2);
  PutF(out, "0 J\n2 j\n%f w\n", static_cast<double>(static_cast<float>(H / 12)));
  PutMoveTo(out, x, y + base);
  PutF(out, "%f %f %f %f %f %f c\n", x + midX, y + base, x + midX, y + midY, x + midX, y + H);
  PutF(out, "%f %f %f %f %f %f c\n", x + midX, y + midY, x + midX, y + base, x + W, y + base);
  Put(out, "b\n");
}

} // namespace Tarvoni
