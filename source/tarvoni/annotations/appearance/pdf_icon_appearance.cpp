// Icon appearances of text notes, file attachments and stamps. Icons are
// drawn to fill the annotation rectangle.
#include <algorithm>
#include <cctype>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// Maps icon coordinates of a 20 x 20 design grid onto the box.
struct TIconGrid {
  double x, y, sx, sy;
  TIconGrid(const TAppearanceBox& b) : x(b.x1), y(b.y1), sx((b.x2 - b.x1) / 20), sy((b.y2 - b.y1) / 20) {}
  TPoint At(double gx, double gy) const { return TPoint{x + gx * sx, y + gy * sy}; }
};

void PutGridRect(DOCDRV::CStream& out, const TIconGrid& g, double gx, double gy, double gw, double gh) {
  const TPoint p = g.At(gx, gy);
  PutF(out, "%f %f %f %f re\n", p.x, p.y, gw * g.sx, gh * g.sy);
}

void PutGridLine(DOCDRV::CStream& out, const TIconGrid& g, double x1, double y1, double x2, double y2) {
  const TPoint a = g.At(x1, y1), b = g.At(x2, y2);
  PutMoveTo(out, a.x, a.y);
  PutLineTo(out, b.x, b.y);
}
} // namespace

bool CPDFTextAnnot::AppearanceBox(TAppearanceBox& box) const { return RectAppearanceBox(Rect, box); }

void CPDFTextAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!RectAppearanceBox(Rect, box)) return;
  const TIconGrid g(box);
  const double line = std::max(0.5, std::min(g.sx, g.sy));
  // A sheet in the annotation colour with a dark outline; the icon's own
  // mark is drawn on it in the outline colour.
  PutColor(out, Color.IsNone() ? TAnnotColor{0x00FFFF99, 0} : Color, false);
  Put(out, "0.25 G\n");
  PutF(out, "%f w\n1 j\n", line);
  if (Icon == aiComment) {
    PutPolyline(out, {g.At(1, 5), g.At(19, 5), g.At(19, 19), g.At(1, 19)}, true);
    Put(out, "B\n");
    PutPolyline(out, {g.At(4, 5), g.At(3, 1), g.At(9, 5)}, false);
    Put(out, "B\n");
  } else if (Icon == aiKey) {
    PutEllipse(out, g.At(1, 8).x, g.At(1, 8).y, g.At(10, 17).x, g.At(10, 17).y);
    Put(out, "B\n");
    PutGridRect(out, g, 9, 11, 10, 3);
    Put(out, "B\n");
  } else if (Icon == aiHelp || Icon == aiInsert) {
    PutEllipse(out, g.x + g.sx, g.y + g.sy, g.x + 19 * g.sx, g.y + 19 * g.sy);
    Put(out, "B\n");
    if (Icon == aiInsert) {
      PutPolyline(out, {g.At(5, 6), g.At(10, 14), g.At(15, 6)}, false);
      Put(out, "S\n");
    } else {
      PutGridRect(out, g, 9, 4, 2, 2);
      PutGridRect(out, g, 9, 7, 2, 4);
      Put(out, "0.25 g\nf\n");
    }
  } else {
    // Note, paragraph and custom icons: a sheet with ruled lines.
    PutGridRect(out, g, 1, 1, 18, 18);
    Put(out, "B\n");
    for (double y : {15.0, 11.5, 8.0, 4.5}) PutGridLine(out, g, 4, y, 16, y);
    Put(out, "S\n");
  }
}

bool CPDFFileAttachAnnot::AppearanceBox(TAppearanceBox& box) const { return RectAppearanceBox(Rect, box); }

void CPDFFileAttachAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!RectAppearanceBox(Rect, box)) return;
  const TIconGrid g(box);
  PutColor(out, Color.IsNone() ? TAnnotColor{0x00FFFF99, 0} : Color, false);
  Put(out, "0.25 G\n");
  PutF(out, "%f w\n1 j\n1 J\n", std::max(0.5, std::min(g.sx, g.sy)));
  switch (Icon) {
    case faiGraph:
      PutGridRect(out, g, 1, 1, 18, 18);
      Put(out, "B\n");
      PutGridRect(out, g, 4, 3, 3, 8);
      PutGridRect(out, g, 9, 3, 3, 13);
      PutGridRect(out, g, 14, 3, 3, 5);
      Put(out, "0.25 g\nf\n");
      break;
    case faiPaperClip:
      PutPolyline(out, {g.At(7, 4), g.At(7, 17), g.At(13, 17), g.At(13, 2), g.At(4, 2), g.At(4, 14)}, false);
      PutF(out, "%f w\nS\n", std::max(1.0, 2 * std::min(g.sx, g.sy)));
      break;
    case faiTag:
      PutPolyline(out, {g.At(1, 10), g.At(8, 17), g.At(19, 17), g.At(19, 3), g.At(8, 3)}, true);
      Put(out, "B\n");
      break;
    default:
      // The push pin: a round head on a needle.
      PutGridLine(out, g, 10, 1, 10, 10);
      Put(out, "S\n");
      PutEllipse(out, g.At(4, 9).x, g.At(4, 9).y, g.At(16, 19).x, g.At(16, 19).y);
      Put(out, "B\n");
      break;
  }
}

bool CPDFStampAnnot::AppearanceBox(TAppearanceBox& box) const { return RectAppearanceBox(Rect, box); }

void CPDFStampAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!RectAppearanceBox(Rect, box)) return;
  // A rounded frame in the stamp colour with a light tint inside; the
  // stamp's word is added by the document, which owns the fonts.
  const TAnnotColor ink = Color.IsNone() ? TAnnotColor{0x002020C0, 0} : Color;
  const double h = box.y2 - box.y1, w = std::max(1.0, h / 12), r = std::min(h / 5, (box.x2 - box.x1) / 5.0);
  const double x1 = box.x1 + w / 2, y1 = box.y1 + w / 2, x2 = box.x2 - w / 2, y2 = box.y2 - w / 2;
  PutColor(out, ink, true);
  PutF(out, "%f w\n", w);
  const double k = r * 0.4477;  // r less the Bézier control distance
  PutMoveTo(out, x1 + r, y1);
  PutLineTo(out, x2 - r, y1);
  PutF(out, "%f %f %f %f %f %f c\n", x2 - k, y1, x2, y1 + k, x2, y1 + r);
  PutLineTo(out, x2, y2 - r);
  PutF(out, "%f %f %f %f %f %f c\n", x2, y2 - k, x2 - k, y2, x2 - r, y2);
  PutLineTo(out, x1 + r, y2);
  PutF(out, "%f %f %f %f %f %f c\n", x1 + k, y2, x1, y2 - k, x1, y2 - r);
  PutLineTo(out, x1, y1 + r);
  PutF(out, "%f %f %f %f %f %f c\n", x1, y1 + k, x1 + k, y1, x1 + r, y1);
  Put(out, "h\nS\n");
}

bool CPDFStampAnnot::AppearanceLabel(TAppearanceLabel& label) const {
  TAppearanceBox box;
  if (!RectAppearanceBox(Rect, box)) return false;
  // The stamp's word in capitals, its parts apart: "NotApproved" is shown
  // as NOT APPROVED.
  const char* name = IconName.empty() ? BuiltInStampName(StampName) : IconName.c_str();
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p) {
    if (p != name && std::isupper(static_cast<unsigned char>(*p)) &&
        !std::isupper(static_cast<unsigned char>(p[-1])))
      label.Plain += ' ';
    label.Plain += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  const double pad = (box.y2 - box.y1) / 6;
  label.Area = TAppearanceBox{static_cast<float>(box.x1 + pad), static_cast<float>(box.y1 + pad),
                              static_cast<float>(box.x2 - pad), static_cast<float>(box.y2 - pad)};
  label.Size = 0;
  label.Bold = true;
  label.Color = Color.IsNone() ? TAnnotColor{0x002020C0, 0} : Color;
  label.Align = 1;
  label.Middle = true;
  return true;
}

} // namespace Tarvoni
