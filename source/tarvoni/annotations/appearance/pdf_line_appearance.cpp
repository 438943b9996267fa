// Appearance of lines: leader lines, the line itself, its caption and its
// two endings.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/drv_codetables.h"
#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/appearance/pdf_line_geometry.h"
#include "tarvoni/annotations/appearance/pdf_stroked_bounds.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/fonts/pdf_ifont.h"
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

// A line whose end points coincide runs along the x axis: its endings are
// drawn all the same, as on any line too short for them.
bool FrameOf(const float* l, TLineFrame& f) {
  f.a = TPoint{l[0], l[1]};
  const double dx = static_cast<double>(l[2]) - l[0], dy = static_cast<double>(l[3]) - l[1];
  f.len = std::hypot(dx, dy);
  if (!std::isfinite(f.len)) return false;
  if (f.len > 0) {
    f.ux = dx / f.len;
    f.uy = dy / f.len;
  }
  return true;
}

double GlyphWidth(std::uint32_t unicode) {
  const int glyph = StdFontGlyphOf(kCaptionFont, unicode);
  // Characters Helvetica lacks are drawn as its missing glyph, a space wide.
  if (glyph < 0) return 278;
  return kStdFontData[kCaptionFont].Widths[glyph];
}

// The caption's lines: breaks at CR, LF and CR LF; an empty last line does not count.
std::vector<std::u16string> CaptionLines(const DOCDRV::CString& text) {
  std::vector<std::u16string> lines(1);
  const std::uint32_t n = text.Length();
  for (std::uint32_t i = 0; i < n; ++i) {
    const char16_t c = text.IsUnicode() ? static_cast<char16_t>(text.Units()[i])
                                        : static_cast<char16_t>(
                                              DOCDRV::WinAnsiToUnicode[static_cast<std::uint8_t>(text.Bytes()[i])]);
    if (c == u'\r' || c == u'\n') {
      const bool pair = c == u'\r' && i + 1 < n &&
                        (text.IsUnicode() ? text.Units()[i + 1] : static_cast<std::uint8_t>(text.Bytes()[i + 1])) == '\n';
      if (pair) ++i;
      if (i + 1 < n) lines.emplace_back();
      continue;
    }
    lines.back() += c;
  }
  return lines;
}

// Widest line (in 1/1000 of the size) and number of lines of a caption,
// measured in the caption's font or, without one, in Helvetica.
void MeasureCaption(const DOCDRV::CString& text, DRV_FONT::IFont* font, double size, double& widest,
                    std::int32_t& lines) {
  const std::vector<std::u16string> parts = CaptionLines(text);
  lines = static_cast<std::int32_t>(parts.size());
  widest = 0;
  for (const std::u16string& line : parts) {
    double width = 0;
    if (font && size > 0) {
      font->SetFontSize(size);
      width = font->GetTextWidthW(reinterpret_cast<const std::uint16_t*>(line.c_str()),
                                  static_cast<std::uint32_t>(line.size()), 0, 0, 100) *
              1000 / size;
    } else {
      for (const char16_t c : line) width += GlyphWidth(c);
    }
    widest = std::max(widest, width);
  }
}

// Ascent, descent and cap height of the caption font in 1/1000 of the size.
struct TCaptionMetrics {
  double Ascent, Descent, CapHeight;
};
TCaptionMetrics CaptionMetrics(DRV_FONT::IFont* font, double size) {
  if (font && size > 0) {
    font->SetFontSize(size);
    const double k = 1000 / size;
    return {font->GetAscent() * k, font->GetDescent() * k, font->GetCapHeight() * k};
  }
  const TStdFontRow& row = kStdFontRows[kCaptionFont];
  return {static_cast<double>(row.Ascent), static_cast<double>(row.Descent), static_cast<double>(row.CapHeight)};
}

// Distance between caption lines.
double LineStep(double size) { return std::max(9.0, size); }

} // namespace

bool CPDFLineAnnot::CaptionBox(float* box) const {
  if (!Cap || Contents.IsEmpty()) return false;
  TLineFrame f;
  if (!FrameOf(L, f)) return false;
  double widest = 0;
  std::int32_t lines = 1;
  // The caption stands on the line, which the leader lines move sideways.
  const double size = CaptionSize(), h = LineLeaders(LL, LLE, LLO).h;
  const double m = std::max(1.0, static_cast<double>(Border.Width));
  DRV_FONT::IFont* font = DA ? DA->Font : nullptr;
  MeasureCaption(Contents, font, size, widest, lines);
  const TCaptionMetrics row = CaptionMetrics(font, size);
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
  // Further lines stand above the first one, so that a caption on top of
  // the line never runs down across it; the lines step by the font size
  // (at least 9) rather than a fixed 9, which would set larger lines
  // over each other.
  y2 += (lines - 1) * LineStep(size);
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

namespace {
// How far a line ending reaches into the line from its end point: an ending
// inside the end point by its length, one centred on it by half of it;
// reversed arrows lie outside the line.
double EndingDepth(std::int32_t style, double lineWidth) {
  const TLineEndExtent e = LineEndingExtent(style, lineWidth);
  return e.Kind == 0 ? e.Length : e.Kind == 1 ? e.Length / 2 : 0;
}

// An arrow that does not fit inside the line points at the end from outside.
std::int32_t Reversed(std::int32_t style) {
  if (style == leClosedArrow) return leRClosedArrow;
  if (style == leOpenArrow) return leROpenArrow;
  return style;
}
} // namespace

void CPDFLineAnnot::PrepareAppearance() {
  TLineFrame f;
  if (!FrameOf(L, f)) return;
  const double w = std::max(0.0, static_cast<double>(Border.Width));
  float box[4];
  const bool caption = CaptionBox(box);
  // Room check: the line must keep some length beside its endings and an
  // inline caption; otherwise its arrows turn round and stand outside it.
  double available = f.len - EndingDepth(LEStart, w) - EndingDepth(LEEnd, w);
  if (caption && CaptionCrossesLine(box, f.len, LineLeaders(LL, LLE, LLO).h))
    available -= static_cast<double>(box[2]) - box[0];
  if (available - 4 * w <= 0) {
    LEStart = Reversed(LEStart);
    LEEnd = Reversed(LEEnd);
  }
  // The rectangle is the box of everything drawn, as a reader strokes it
  // (butt caps, miter joins): the line, its leader lines from the end
  // points on, its endings (a circle by the square around it) and the
  // outline of the caption's box.
  CStrokedBounds bounds;
  DOCDRV::CStream scratch(4096);
  DrawLine(scratch, true);
  bounds.AddContent(scratch);
  if (!bounds.Empty()) {
    const TLineLeaders leaders = LineLeaders(LL, LLE, LLO);
    if (leaders.Drawn())
      for (const double x : {0.0, f.len}) bounds.AddStroked({f.At(x, 0), f.At(x, leaders.hE)}, false, w);
    if (caption)
      bounds.AddStroked({f.At(box[0], box[1]), f.At(box[0], box[3]), f.At(box[2], box[3]), f.At(box[2], box[1])},
                        true, w);
    bounds.Get(Rect);
    return;
  }
  // Nothing drawn (a line without colour): the end points.
  CPathBoundsRecorder points;
  points.Add(L[0], L[1]);
  points.Add(L[2], L[3]);
  if (caption)
    for (const TPoint& p : {f.At(box[0], box[1]), f.At(box[0], box[3]), f.At(box[2], box[1]), f.At(box[2], box[3])})
      points.Add(p.x, p.y);
  points.Get(Rect, w / 2);
}

bool CPDFLineAnnot::AppearanceBox(TAppearanceBox& box) const { return RectAppearanceBox(Rect, box); }

void CPDFLineAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const { DrawLine(out, false); }

void CPDFLineAnnot::DrawLine(DOCDRV::CStream& out, bool forBounds) const {
  // A border of width 0 is the thinnest line a device can show (written
  // "0 w"), not an invisible one.
  if (Color.IsNone()) return;
  const double w = std::max(0.0, static_cast<double>(Border.Width));
  TLineFrame f;
  if (!FrameOf(L, f)) return;
  const TLineLeaders leaders = LineLeaders(LL, LLE, LLO);
  const double h = leaders.h;
  PutColor(out, Color, true);
  PutColor(out, IC, false);
  PutLineStyle(out, Border);
  // Paths in the line's frame.
  bool drawn = false;
  auto polyline = [&](const std::vector<TPoint>& points) {
    drawn = drawn || !points.empty();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const TPoint q = f.At(points[i].x, points[i].y);
      if (i == 0) PutMoveTo(out, q.x, q.y);
      else PutLineTo(out, q.x, q.y);
    }
  };
  // A leader line starts its offset away from the end point and runs past
  // the line by its extension.
  auto leader = [&](double x) {
    if (leaders.Drawn()) polyline({{x, leaders.hE > 0 ? LLO : -LLO}, {x, leaders.hE}});
  };
  float box[4];
  const bool caption = CaptionBox(box);
  // The line proper stops where its endings ask it to.
  const double a = LineEndingExtent(LEStart, w).Inset, e = LineEndingExtent(LEEnd, w).Inset;
  leader(0);
  for (const std::vector<TPoint>& path : LinePaths(caption ? box : nullptr, f.len, h, a, e)) polyline(path);
  leader(f.len);
  // A caption wider than the line may leave no part of it to stroke.
  if (drawn) Put(out, "S\n");
  const TPoint start = f.At(0, h), end = f.At(f.len, h);
  PutLineEnding(out, LEStart, start, end, w, IC, false, forBounds);
  PutLineEnding(out, LEEnd, end, start, w, IC, true, forBounds);
}

bool CPDFLineAnnot::AppearanceLabel(TAppearanceLabel& label) const {
  float box[4];
  TLineFrame f;
  if (!CaptionBox(box) || !FrameOf(L, f)) return false;
  const double size = CaptionSize();
  const TCaptionMetrics row = CaptionMetrics(DA ? DA->Font : nullptr, size);
  label.Text = &Contents;
  label.DA = DA.get();
  label.Size = static_cast<float>(size);
  label.Color = IC.IsNone() ? TAnnotColor{0, 2} : IC;
  // Every line starts at the left edge of the caption's box, where the
  // first one starts.
  label.Align = 0;
  label.Area = TAppearanceBox{0, 0, box[2] - box[0], box[3] - box[1]};
  label.Placed = true;
  const TPoint origin = f.At(box[0], box[3] - row.Ascent * size / 1000.0);
  label.OriginX = origin.x;
  label.OriginY = origin.y;
  label.Cos = f.ux;
  label.Sin = f.uy;
  label.LineStep = LineStep(size);
  return true;
}

} // namespace Tarvoni
