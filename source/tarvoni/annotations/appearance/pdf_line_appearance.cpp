// Appearance of lines: leader lines, the line itself, its caption and its
// two endings.
#include <algorithm>
#include <cmath>

#include "foundation/drv_codetables.h"
#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/fonts/pdf_std_font_data.h"

namespace Tarvoni {

namespace {
// Captions are set in Helvetica.
constexpr std::uint32_t kCaptionFont = 4;

// The frame of a line: start point, unit direction and the normal to its left.
struct TLineFrame {
  TPoint a;
  double ux = 1, uy = 0, len = 0;
  TPoint At(double x, double y) const { return TPoint{a.x + ux * x - uy * y, a.y + uy * x + ux * y}; }
};

bool FrameOf(const float* l, TLineFrame& f) {
  f.a = TPoint{l[0], l[1]};
  const double dx = static_cast<double>(l[2]) - l[0], dy = static_cast<double>(l[3]) - l[1];
  f.len = std::hypot(dx, dy);
  if (!(f.len > 0) || !std::isfinite(f.len)) return false;
  f.ux = dx / f.len;
  f.uy = dy / f.len;
  return true;
}

double GlyphWidth(std::uint32_t unicode) {
  const int glyph = StdFontGlyphOf(kCaptionFont, unicode);
  // Characters Helvetica lacks are drawn as its missing glyph, a space wide.
  if (glyph < 0) return 278;
  return kStdFontData[kCaptionFont].Widths[glyph];
}

// Widest line (in 1/1000 of the size) and number of lines of a caption.
void MeasureCaption(const DOCDRV::CString& text, double& widest, std::int32_t& lines) {
  widest = 0;
  lines = 1;
  double width = 0;
  const std::uint32_t n = text.Length();
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t c = text.IsUnicode() ? text.Units()[i]
                                             : DOCDRV::WinAnsiToUnicode[static_cast<std::uint8_t>(text.Bytes()[i])];
    if (c == '\r' || c == '\n') {
      const std::uint32_t next = i + 1 < n ? (text.IsUnicode() ? text.Units()[i + 1]
                                                                : static_cast<std::uint8_t>(text.Bytes()[i + 1]))
                                           : 0;
      if (c == '\r' && next == '\n') ++i;
      widest = std::max(widest, width);
      width = 0;
      if (i + 1 < n) ++lines;
      continue;
    }
    width += GlyphWidth(c);
  }
  widest = std::max(widest, width);
}

// Distance between caption lines.
double LineStep(float size) { return std::max(9.0, static_cast<double>(size)); }

// The line's part of a caption box: does the box cross the drawn line?
bool Crosses(const float* box, double len, double h) {
  return box[2] >= 0 && box[0] <= len && box[1] <= h && box[3] >= h;
}
} // namespace

bool CPDFLineAnnot::CaptionBox(float* box) const {
  if (!Cap || Contents.IsEmpty()) return false;
  TLineFrame f;
  if (!FrameOf(L, f)) return false;
  double widest = 0;
  std::int32_t lines = 1;
  MeasureCaption(Contents, widest, lines);
  const TStdFontRow& row = kStdFontRows[kCaptionFont];
  const double size = CaptionSize, h = LL, m = std::max(1.0, static_cast<double>(Border.Width));
  const double width = widest * size / 1000;
  double y1 = h + row.Descent * size / 1000, y2 = h + row.Ascent * size / 1000;
  if (CP == "Top") {
    y1 += m + 1;
    y2 += m + 1;
  } else {
    const double d = (row.CapHeight + row.Descent) * size / 2000;
    y1 -= d;
    y2 -= d;
  }
  // Further lines grow the box downwards from the first baseline.
  y1 -= (lines - 1) * LineStep(CaptionSize);
  double x1 = f.len / 2 - width / 2, x2 = f.len / 2 + width / 2;
  if (CO.size() == 2) {
    x1 += CO[0];
    x2 += CO[0];
    y1 += CO[1];
    y2 += CO[1];
  }
  box[0] = static_cast<float>(x1);
  box[1] = static_cast<float>(y1);
  box[2] = static_cast<float>(x2);
  box[3] = static_cast<float>(y2);
  return true;
}

void CPDFLineAnnot::PrepareAppearance() {
  float box[4];
  TLineFrame f;
  if (!CaptionBox(box) || !FrameOf(L, f)) return;
  // The rectangle takes in the caption.
  for (const TPoint& p : {f.At(box[0], box[1]), f.At(box[0], box[3]), f.At(box[2], box[1]), f.At(box[2], box[3])}) {
    Rect[0] = std::min(Rect[0], static_cast<float>(p.x) - 1);
    Rect[1] = std::min(Rect[1], static_cast<float>(p.y) - 1);
    Rect[2] = std::max(Rect[2], static_cast<float>(p.x) + 1);
    Rect[3] = std::max(Rect[3], static_cast<float>(p.y) + 1);
  }
}

bool CPDFLineAnnot::AppearanceBox(TAppearanceBox& box) const { return RectAppearanceBox(Rect, box); }

void CPDFLineAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  if (Color.IsNone() || Border.Width <= 0) return;
  const double w = Border.Width;
  TLineFrame f;
  if (!FrameOf(L, f)) return;
  // Leader lines move the line sideways (to the left of its direction for
  // positive lengths) and run back to the end points.
  const double h = LL;
  const double sign = LL < 0 ? -1.0 : 1.0;
  PutColor(out, Color, true);
  PutColor(out, IC, false);
  PutLineStyle(out, Border);
  if (LL != 0 || LLE != 0) {
    for (double x : {0.0, f.len}) {
      const TPoint from = f.At(x, sign * LLO), to = f.At(x, h + sign * LLE);
      PutMoveTo(out, from.x, from.y);
      PutLineTo(out, to.x, to.y);
    }
  }
  float box[4];
  const bool caption = CaptionBox(box);
  const double gap = std::max(1.0, w);
  auto segment = [&](double x1, double y1, double x2, double y2) {
    const TPoint p = f.At(x1, y1), q = f.At(x2, y2);
    PutMoveTo(out, p.x, p.y);
    PutLineTo(out, q.x, q.y);
  };
  if (caption && Crosses(box, f.len, h)) {
    // The line breaks for an inline caption.
    if (box[0] - gap > 0) segment(0, h, box[0] - gap, h);
    if (box[2] + gap < f.len) segment(box[2] + gap, h, f.len, h);
  } else {
    segment(0, h, f.len, h);
    if (caption) {
      // A caption moved off the line hangs on a connector from its middle.
      const double xm = std::clamp((static_cast<double>(box[0]) + box[2]) / 2, 0.0, f.len);
      const double edge = box[1] > h ? box[1] : box[3];
      if (box[1] > h || box[3] < h) segment(xm, h, xm, edge);
    }
  }
  Put(out, "S\n");
  const TPoint a = f.At(0, h), b = f.At(f.len, h);
  PutLineEnding(out, LEStart, a, b, w, IC);
  PutLineEnding(out, LEEnd, b, a, w, IC);
}

bool CPDFLineAnnot::AppearanceLabel(TAppearanceLabel& label) const {
  float box[4];
  TLineFrame f;
  if (!CaptionBox(box) || !FrameOf(L, f)) return false;
  const TStdFontRow& row = kStdFontRows[kCaptionFont];
  label.Text = &Contents;
  label.Size = CaptionSize;
  label.Color = IC.IsNone() ? TAnnotColor{0, 2} : IC;
  label.Align = 1;
  label.Area = TAppearanceBox{0, 0, box[2] - box[0], box[3] - box[1]};
  label.Placed = true;
  const TPoint origin = f.At(box[0], box[3] - row.Ascent * CaptionSize / 1000.0);
  label.OriginX = origin.x;
  label.OriginY = origin.y;
  label.Cos = f.ux;
  label.Sin = f.uy;
  label.LineStep = LineStep(CaptionSize);
  return true;
}

} // namespace Tarvoni
