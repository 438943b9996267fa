// Icon appearances of text notes, file attachments and stamps. Icons are
// drawn to fill the annotation rectangle.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "foundation/drv_matrix.h"
#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/appearance/pdf_stamp_font.h"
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

// Icons stand upright on their page, turned or not.
bool CPDFTextAnnot::AppearanceBox(TAppearanceBox& box) const { return TurnedAppearanceBox(*this, box); }

void CPDFTextAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!AppearanceBox(box)) return;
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
  } else if (Icon == aiNewParagraph) {
    // A caret over the letters N and P.
    PutPolyline(out, {g.At(10, 19), g.At(3.8, 12), g.At(16.2, 12)}, true);
    Put(out, "B\n");
    PutF(out, "%f w\n0 J\n", std::max(0.5, 1.3 * std::min(g.sx, g.sy)));
    PutPolyline(out, {g.At(3, 2), g.At(3, 9), g.At(8, 2), g.At(8, 9)}, false);
    PutPolyline(out, {g.At(11, 2), g.At(11, 9), g.At(14, 9)}, false);
    const TPoint c = g.At(14, 7.25);
    PutCurveTo(out, c.x + 2 * g.sx, g.At(0, 9).y, c.x + 2 * g.sx, g.At(0, 5.5).y, c.x, g.At(0, 5.5).y);
    PutLineTo(out, g.At(11, 0).x, g.At(0, 5.5).y);
    Put(out, "S\n");
  } else if (Icon == aiParagraph) {
    // A pilcrow on a white disc.
    Put(out, "q\n1 g\n");
    PutEllipse(out, g.x + 0.34 * g.sx, g.y + 0.34 * g.sy, g.x + 19.66 * g.sx, g.y + 19.66 * g.sy);
    Put(out, "B\nQ\n");
    PutEllipse(out, g.At(5, 10).x, g.At(5, 10).y, g.At(11, 16).x, g.At(11, 16).y);
    Put(out, "B\n");
    PutF(out, "%f w\n0 J\n", std::max(0.5, 1.2 * std::min(g.sx, g.sy)));
    PutPolyline(out, {g.At(8, 16), g.At(15, 16)}, false);
    PutGridLine(out, g, 11, 16, 11, 4);
    PutGridLine(out, g, 14, 16, 14, 4);
    Put(out, "S\n");
  } else {
    // Note and custom icons: a sheet with ruled lines.
    PutGridRect(out, g, 1, 1, 18, 18);
    Put(out, "B\n");
    for (double y : {15.0, 11.5, 8.0, 4.5}) PutGridLine(out, g, 4, y, 16, y);
    Put(out, "S\n");
  }
}

bool CPDFFileAttachAnnot::AppearanceBox(TAppearanceBox& box) const { return TurnedAppearanceBox(*this, box); }

void CPDFFileAttachAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!AppearanceBox(box)) return;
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

namespace {
// The proportions of a stamp and the size of its drawing: a frame of
// 200 x 50 units, drawn a unit off for its shadow.
constexpr double kStampWidth = 201.63, kStampHeight = 54.28;

// The built-in word of the stamp, or empty for a custom one.
std::string BuiltInWord(const CPDFStampAnnot& stamp) {
  return stamp.IconName.empty() ? StampWord(stamp.Language, stamp.StampName) : std::string();
}

// The frame and the word in the stamp's own units, filled with the current
// colour.
void PutStampDrawing(DOCDRV::CStream& out, const std::string& word) {
  // Turned by one degree about (1, 0), as a rubber stamp is pressed.
  const double a = DOCDRV::kPi / 180, c = std::cos(a), s = std::sin(a);
  PutF(out, "%f %f %f %f %f %f cm\n", c, s, -s, c, 1 - c, -s);
  // The frame: the band between two rounded rectangles.
  PutRoundedRect(out, 0, 0, 200, 50, 8);
  PutRoundedRect(out, 5, 5, 190, 40, 5);
  Put(out, "f*\n");
  // The word: one line shrunk until it fits, or two lines at a fixed size.
  std::string first = word, second;
  if (!word.empty() && static_cast<std::uint8_t>(word[0]) < 65) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::uint8_t>(word[0]), word.size() - 1);
    first = word.substr(1, n);
    second = word.substr(1 + n);
  }
  auto line = [&](const std::string& text, double y, double scale) {
    double x = (200 - StampTextWidth(text, scale)) / 2;
    for (const char ch : text) {
      const std::uint8_t* glyph = GetStampGlyph(static_cast<std::uint8_t>(ch));
      DrawStampGlyph(out, x, y, scale, glyph);
      x += StampGlyphAdvance(glyph) * scale;
    }
  };
  if (!second.empty()) {
    line(first, 28, 0.0185);
    line(second, 10, 0.0185);
    return;
  }
  double size = 30, scale = size / 1000;
  while (StampTextWidth(first, scale) > 180 && size > 2.5) {
    size -= 2.5;
    scale = size / 1000;
  }
  line(first, (50 - 693 * scale) / 2, scale);
}
} // namespace

void CPDFStampAnnot::PrepareAppearance() {
  if (BuiltInWord(*this).empty()) return;
  TAppearanceBox box;
  if (!RectAppearanceBox(Rect, box)) return;
  // The height follows the width as the stamp shows on its page, measured
  // down from the top edge it shows there.
  Rect[0] = box.x1;
  Rect[1] = box.y1;
  Rect[2] = box.x2;
  Rect[3] = box.y2;
  switch (AppearanceTurn(*this)) {
    case 90: Rect[2] = static_cast<float>(box.x1 + (box.y2 - box.y1) / kStampWidth * kStampHeight); break;
    case 180: Rect[3] = static_cast<float>(box.y1 + (box.x2 - box.x1) / kStampWidth * kStampHeight); break;
    case 270: Rect[0] = static_cast<float>(box.x2 - (box.y2 - box.y1) / kStampWidth * kStampHeight); break;
    default: Rect[1] = static_cast<float>(box.y2 - (box.x2 - box.x1) / kStampWidth * kStampHeight); break;
  }
}

// The stamp reads upright on its page, turned or not.
bool CPDFStampAnnot::AppearanceBox(TAppearanceBox& box) const { return TurnedAppearanceBox(*this, box); }

void CPDFStampAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!AppearanceBox(box)) return;
  const TAnnotColor ink = Color.IsNone() ? TAnnotColor{0x002020C0, 0} : Color;
  const std::string word = BuiltInWord(*this);
  if (!word.empty()) {
    // The stamp font's outlines: a light gray shadow one unit to the right
    // and below, then the stamp in its colour.
    const double s = (box.x2 - box.x1) / kStampWidth;
    Put(out, "q\n0.752941 g\n");
    PutF(out, "%f 0 0 %f %f %f cm\n", s, s, box.x1 + s, box.y1);
    PutStampDrawing(out, word);
    Put(out, "Q\nq\n");
    PutColor(out, ink, false);
    PutF(out, "%f 0 0 %f %f %f cm\n", s, s, box.x1, box.y1 + s);
    PutStampDrawing(out, word);
    Put(out, "Q\n");
    return;
  }
  // A custom stamp: a rounded frame in the stamp colour; its name is added
  // by the document, which owns the fonts.
  const double h = box.y2 - box.y1, w = std::max(1.0, h / 12), r = std::min(h / 5, (box.x2 - box.x1) / 5.0);
  const double x1 = box.x1 + w / 2, y1 = box.y1 + w / 2, x2 = box.x2 - w / 2, y2 = box.y2 - w / 2;
  PutColor(out, ink, true);
  PutF(out, "%f w\n", w);
  PutRoundedRect(out, x1, y1, x2 - x1, y2 - y1, r);
  Put(out, "S\n");
}

bool CPDFStampAnnot::AppearanceLabel(TAppearanceLabel& label) const {
  TAppearanceBox box;
  if (!BuiltInWord(*this).empty() || !AppearanceBox(box)) return false;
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
