// Appearances of text markup (highlight, underline, squiggly, strike-out)
// and the frame of free text.
#include <algorithm>
#include <cmath>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/appearance/pdf_cloudy_border.h"
#include "tarvoni/annotations/appearance/pdf_markup_geometry.h"
#include "tarvoni/annotations/appearance/pdf_stroked_bounds.h"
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
  // Most writers give top-left, top-right, bottom-left, bottom-right in
  // reading direction, whichever way the text runs on the page; the other
  // order in use (counter-clockwise from the bottom left) is recognised by
  // its second edge running against its first.
  const double along = (p[1].x - p[0].x) * (p[3].x - p[2].x) + (p[1].y - p[0].y) * (p[3].y - p[2].y);
  if (along < 0) return TQuad{p[0], p[1], p[3], p[2]};
  return TQuad{p[2], p[3], p[0], p[1]};
}

// The frame of a quadrilateral: x runs along its top edge, y at right
// angles to it, up; W is the length of the top edge, H that of the right
// one.
struct TQuadFrame {
  double c = 1, s = 0, W = 0, H = 0;
  TPoint At(TPoint o, double x, double y) const { return TPoint{o.x + x * c - y * s, o.y + x * s + y * c}; }
};

TQuadFrame QuadFrameOf(const TQuad& q) {
  TQuadFrame f;
  const double dx = q.TopRight.x - q.TopLeft.x, dy = q.TopRight.y - q.TopLeft.y;
  f.W = std::hypot(dx, dy);
  f.H = std::hypot(q.BottomRight.x - q.TopRight.x, q.BottomRight.y - q.TopRight.y);
  const double a = std::atan2(dy, dx);
  f.c = std::cos(a);
  f.s = std::sin(a);
  // Axis-parallel text stays exactly so.
  if (std::fabs(f.c) < 0.0001) f.c = 0;
  if (std::fabs(f.s) < 0.0001) f.s = 0;
  return f;
}

// The width of the line that underlines or strikes out text of this height.
double MarkLineWidth(std::int32_t type, double height) { return type == atStrikeOut ? height / 18 : height * 0.0625; }
} // namespace

std::vector<TSquiggleBand> SquiggleBands(const std::vector<float>& quadPoints) {
  std::vector<TSquiggleBand> bands;
  for (std::size_t i = 0; i + 8 <= quadPoints.size(); i += 8) {
    const TQuad q = QuadAt(quadPoints, i);
    const TQuadFrame f = QuadFrameOf(q);
    if (!(f.W > 0) || !(f.H > 0) || !std::isfinite(f.W) || !std::isfinite(f.H)) continue;
    TSquiggleBand b;
    b.c = f.c;
    b.s = f.s;
    b.ox = q.TopLeft.x;
    b.oy = q.TopLeft.y;
    b.W = f.W;
    b.H = f.H;
    b.k = static_cast<float>(12.0f / static_cast<float>(f.H / 5.85));
    bands.push_back(b);
  }
  return bands;
}

void SquiggleBandBox(const TSquiggleBand& band, double& y1, double& y2) {
  y1 = std::min(band.k, 1.0) - band.H;
  y2 = y1 + band.H / 5.85;
}

void CPDFHighlightAnnot::PrepareAppearance() {
  // An incomplete group of quad points is dropped; the rectangle is the box
  // of the marks as a reader paints them: the bands' curved ends, the
  // stroked lines with their width and butt ends, the squiggles' bands.
  QuadPoints.resize(QuadPoints.size() / 8 * 8);
  if (QuadPoints.empty()) return;
  CStrokedBounds bounds;
  if (Type == atSquiggly) {
    for (const TSquiggleBand& b : SquiggleBands(QuadPoints)) {
      double y1 = 0, y2 = 0;
      SquiggleBandBox(b, y1, y2);
      std::vector<CStrokedBounds::TSegment> band;
      for (const double x : {0.0, b.W})
        for (const double y : {y1, y2})
          band.push_back({CStrokedBounds::TSegment::Line, {{b.ox + x * b.c - y * b.s, b.oy + x * b.s + y * b.c}, {}, {}}});
      bounds.AddFill(band);
    }
  } else {
    DOCDRV::CStream scratch(4096);
    DrawAppearanceContent(scratch);
    bounds.AddContent(scratch);
  }
  if (!bounds.Empty()) bounds.Get(Rect);
}

bool CPDFHighlightAnnot::AppearanceBox(TAppearanceBox& box) const {
  return QuadPoints.size() >= 8 && RectAppearanceBox(Rect, box);
}

void CPDFHighlightAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  if (Color.IsNone()) return;
  for (std::size_t i = 0; i + 8 <= QuadPoints.size(); i += 8) {
    const TQuad q = QuadAt(QuadPoints, i);
    switch (Type) {
      case atHighlight: {
        // A band over the text with rounded ends: each end a curve bulging
        // out by three quarters of r, r being a third of the height over
        // the square root of 2 (at most half the width).
        const TQuadFrame f = QuadFrameOf(q);
        const double W = f.W, H = f.H, r = std::min(H * 0.7071067811865476 / 3, W / 2);
        auto at = [&](double x, double y) { return f.At(q.TopLeft, x, y); };
        PutColor(out, Color, false);
        const TPoint p0 = at(0, -H), c1 = at(-r, r - H), c2 = at(-r, -r), p1 = at(0, 0), p2 = at(W, 0),
                     c3 = at(W + r, -r), c4 = at(W + r, r - H), p3 = at(W, -H);
        PutMoveTo(out, p0.x, p0.y);
        PutCurveTo(out, c1.x, c1.y, c2.x, c2.y, p1.x, p1.y);
        PutLineTo(out, p2.x, p2.y);
        PutCurveTo(out, c3.x, c3.y, c4.x, c4.y, p3.x, p3.y);
        Put(out, "f\n");
        break;
      }
      case atUnderline:
      case atStrikeOut: {
        // A strike-out runs a little below the middle of the text, an
        // underline just above its bottom edge.
        const TQuadFrame f = QuadFrameOf(q);
        const double w = MarkLineWidth(Type, f.H);
        const double at = Type == atUnderline ? 2 * w + 0.5 : f.H / 2 - w;
        const TPoint a = f.At(q.BottomLeft, 0, at), b = f.At(q.BottomLeft, f.W, at);
        PutColor(out, Color, true);
        PutF(out, "%f w\n", w);
        PutMoveTo(out, a.x, a.y);
        PutLineTo(out, b.x, b.y);
        Put(out, "S\n");
        break;
      }
      // Squiggles are tiled with a zig-zag pattern, which the document
      // makes (a resource of the appearance).
      default: break;
    }
  }
}

namespace {
// The largest size free text is set in.
constexpr float kLargestContentSize = 24;
} // namespace

void CPDFFreeTextAnnot::PrepareAppearance() {
  // Text that keeps its orientation whatever the page's is.
  if (Flags & afNoRotate) Rotate = 0;
  // A larger size given for the contents is the one they are set in from
  // now on, also for a viewer that sets them again from /DA.
  if (DA.FontSize > kLargestContentSize) DA.FontSize = kLargestContentSize;
  if (BE.Style == 0) return;
  GrowRectForCloud(Rect, RD, CloudInset(BE, Border.Width > 0 ? Border.Width : 0));
}

bool CPDFFreeTextAnnot::AppearanceBox(TAppearanceBox& box) const {
  // A turned text is drawn upright in a frame of its own, which the
  // appearance's matrix turns onto the rectangle.
  return TurnedAppearanceBox(*this, box);
}

double CPDFFreeTextAnnot::ContentFontSize() const {
  TAppearanceBox box;
  AppearanceBox(box);
  const double size = DA.FontSize > 0 ? DA.FontSize : 0.8 * (box.y2 - box.y1);
  return std::min(static_cast<double>(kLargestContentSize), std::max(size, 1.0));
}

void CPDFFreeTextAnnot::DrawAppearanceContent(DOCDRV::CStream& out) const {
  TAppearanceBox box;
  if (!AppearanceBox(box)) return;
  const double bw = Border.Width > 0 ? Border.Width : 0, hw = bw / 2;
  const double d = BE.Style != 0 ? CloudInset(BE, bw) : 0;
  const bool fill = !Color.IsNone(), stroke = bw > 0;
  const double x1 = box.x1 + hw + d, y1 = box.y1 + hw + d, x2 = box.x2 - hw - d, y2 = box.y2 - hw - d;
  if (stroke && x2 > x1 && y2 > y1) {
    PutColor(out, Color, false);
    PutColor(out, DA.TextColor, true);
    PutLineStyle(out, Border);
    if (BE.Style != 0) {
      // The cloud runs along the frame, clockwise, its arcs bulging
      // outwards into the room the rectangle grew by: one path filled and
      // stroked with a background, separate arcs stroked without.
      Put(out, "2 j\n0 J\n");
      PutCloudyBorder(out, {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}}, BE.Intensity == 1.0f ? 9.0f : 17.0f, fill);
      Put(out, fill ? "b\n" : "S\n");
    } else {
      PutF(out, "%f %f %f %f re\n", box.x1 + hw, box.y1 + hw, box.x2 - box.x1 - bw, box.y2 - box.y1 - bw);
      PutPaint(out, fill, true, false);
    }
  } else if (fill) {
    PutColor(out, Color, false);
    PutF(out, "%f %f %f %f re\nf\n", box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
  }
  // The callout line with its ending at the first point, given on the page
  // and drawn in the frame.
  std::vector<TPoint> callout = PointsOf(CL);
  TAppearanceBox page;
  RectAppearanceBox(Rect, page);
  for (TPoint& p : callout) {
    const double x = p.x - page.x1, y = p.y - page.y1, w = page.x2 - page.x1, h = page.y2 - page.y1;
    switch (QuarterTurns(Rotate)) {
      case 1: p = TPoint{y, w - x}; break;
      case 2: p = TPoint{w - x, h - y}; break;
      case 3: p = TPoint{h - y, x}; break;
      default: break;
    }
  }
  if (callout.size() >= 2 && stroke) {
    PutColor(out, DA.TextColor, true);
    PutPolyline(out, callout, false);
    Put(out, "S\n");
    std::int32_t style = leNone;
    for (std::int32_t s = leButt; s <= leSquare; ++s)
      if (LE == LineEndingName(s) + 1) style = s;
    PutLineEnding(out, style, callout[0], callout[1], bw, TAnnotColor{}, false);
  }
}

bool CPDFFreeTextAnnot::AppearanceLabel(TAppearanceLabel& label) const {
  TAppearanceBox box;
  if (Contents.IsEmpty() || !AppearanceBox(box)) return false;
  // The contents are formatted text inside the frame: the lines break at
  // the frame's inner width, the first one hangs from its top.
  const double bw = Border.Width > 0 ? Border.Width : 0;
  const double inset = bw + (BE.Style != 0 ? CloudInset(BE, bw) : 0);
  label.Area = TAppearanceBox{static_cast<float>(box.x1 + inset), static_cast<float>(box.y1 + inset),
                              static_cast<float>(box.x2 - inset), static_cast<float>(box.y2 - inset)};
  label.Text = &Contents;
  label.DA = &DA;
  label.Wrap = true;
  label.Size = static_cast<float>(ContentFontSize());
  // Without a text colour /DA names none, and a viewer sets the text in
  // black, as the frame is drawn.
  label.Color = DA.TextColor.IsNone() ? TAnnotColor{0, 2} : DA.TextColor;
  label.Align = Q;
  return true;
}

} // namespace Tarvoni
