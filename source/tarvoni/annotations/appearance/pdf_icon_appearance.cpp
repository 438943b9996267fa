// Icon appearances of text notes, file attachments and stamps. A note or
// attachment icon has a size of its own, which its rectangle takes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "foundation/drv_matrix.h"
#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/appearance/pdf_icon_programs.h"
#include "tarvoni/annotations/appearance/pdf_stamp_font.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// The fill of an icon: the annotation colour, a light yellow when it has none.
TAnnotColor IconFill(const TAnnotColor& color) { return color.IsNone() ? TAnnotColor{0x0099FFFF, 0} : color; }

// The rectangle of an icon becomes the icon's size as it shows on its page,
// its lower left corner staying where it shows. An annotation that viewers
// keep upright on a turned page (afNoRotate) shows unturned, hung from the
// upper left corner of its rectangle: that corner moves down the shown page
// by what the height loses. (Giving such an icon a rectangle of its turned
// size at another corner while its drawing stays unturned would stretch the
// icon across the rectangle and show it away from where it was put.)
void FitRectToIcon(CPDFBaseAnnot& annot, double w, double h) {
  float* r = annot.Rect;
  const double x1 = std::min(r[0], r[2]), y1 = std::min(r[1], r[3]);
  const double x2 = std::max(r[0], r[2]), y2 = std::max(r[1], r[3]);
  double fit[4];
  switch (AppearanceTurn(annot)) {
    case 90: fit[0] = x2 - h, fit[1] = y1, fit[2] = x2, fit[3] = y1 + w; break;
    case 180: fit[0] = x2 - w, fit[1] = y2 - h, fit[2] = x2, fit[3] = y2; break;
    case 270: fit[0] = x1, fit[1] = y2 - w, fit[2] = x1 + h, fit[3] = y2; break;
    default: {
      const std::int32_t turns = (annot.Flags & afNoRotate) ? QuarterTurns(annot.Rotate) : 0;
      if (turns == 0) {
        fit[0] = x1, fit[1] = y1, fit[2] = x1 + w, fit[3] = y1 + h;
        break;
      }
      // Down the page as it shows, in page space.
      static const double kDownX[4] = {0, 1, 0, -1}, kDownY[4] = {-1, 0, 1, 0};
      const double drop = (y2 - y1) - h, cx = x1 + drop * kDownX[turns], cy = y2 + drop * kDownY[turns];
      fit[0] = cx, fit[1] = cy - h, fit[2] = cx + w, fit[3] = cy;
      break;
    }
  }
  for (int i = 0; i < 4; ++i) r[i] = static_cast<float>(fit[i]);
}
} // namespace

// Icons stand upright on their page, turned or not.
bool CPDFTextAnnot::AppearanceBox(TAppearanceBox& box) const { return TurnedAppearanceBox(*this, box); }

void CPDFTextAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!AppearanceBox(box)) return;
  // A note keeps the rectangle it was given; its icon is drawn at its own
  // size (smaller when the rectangle is) in the upper left corner, where a
  // viewer that keeps the note upright hangs it.
  const TIconProgram& icon = TextIconProgram(Icon);
  const double boxW = box.x2 - box.x1, boxH = box.y2 - box.y1;
  double scale = 1;
  if (icon.Width > 0 && icon.Height > 0) scale = std::min({1.0, boxW / icon.Width, boxH / icon.Height});
  const TAppearanceBox iconBox{box.x1, static_cast<float>(box.y2 - icon.Height * scale),
                               static_cast<float>(box.x1 + icon.Width * scale), box.y2};
  RunIconProgram(out, icon, iconBox, IconFill(Color));
}

void CPDFFileAttachAnnot::PrepareAppearance() {
  const TIconProgram& icon = FileAttachIconProgram(Icon);
  FitRectToIcon(*this, icon.Width, icon.Height);
}

bool CPDFFileAttachAnnot::AppearanceBox(TAppearanceBox& box) const { return TurnedAppearanceBox(*this, box); }

void CPDFFileAttachAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (AppearanceBox(box)) RunIconProgram(out, FileAttachIconProgram(Icon), box, IconFill(Color));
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
