// Graphics-state operators of the metafile converter, written only when a
// value changed, and the painting of its figure and path bracket.
#include "tarvoni/metafile/emf_output_state.h"

#include <cmath>
#include <cstring>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

namespace {

// An open figure is painted once it holds this many segments, so that a
// metafile of endless polylines does not build one giant path.
constexpr std::int32_t kMaxFigureSegments = 200;

} // namespace

std::uint32_t CEMFOutputState::ConvertColor(std::uint32_t c) const noexcept {
  const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  switch (m_ColorModel) {
    case 1: {
      const std::uint32_t mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
      const std::uint32_t k = 255 - mx;
      return ((255 - r - k) << 24) | ((255 - g - k) << 16) | ((255 - b - k) << 8) | k;
    }
    case 2:
      return (77 * r + 151 * g + 28 * b + 128) >> 8;
    default:
      return c & 0xFFFFFF;
  }
}

void CEMFOutputState::ApplyMetafileState(const TEMFPageState& page) noexcept {
  m_Page.LineCap = page.LineCap;
  m_Page.LineJoin = page.LineJoin;
  m_Page.LineWidth = page.LineWidth;
  m_Page.MiterLimit = static_cast<float>(page.MiterLimit);
  // A dash of the page is never equal to a pen's dash text: the first
  // stroke writes its own dash, or "[]0 d" for a solid pen.
  m_Page.Dash = page.Solid ? std::string() : std::string("\x01page dash");
  m_Page.CharSpacing = page.CharSpacing;
  m_Page.WordSpacing = page.WordSpacing;
  m_Page.HorzScaling = page.HorzScaling;
  m_Page.RenderMode = page.RenderMode;
  if (page.FillColor >= 0) m_Page.FillColor = static_cast<std::uint32_t>(page.FillColor);
  if (page.StrokeColor >= 0) m_Page.StrokeColor = static_cast<std::uint32_t>(page.StrokeColor);
}

void CEMFOutputState::WriteTextState(double charSpacing, double horzScaling, std::int32_t renderMode) {
  // Exact comparisons: a value the page left unknown (NaN) is written too.
  if (!(m_Page.CharSpacing == charSpacing)) {
    m_Page.CharSpacing = charSpacing;
    m_Stream.Printf("%f Tc\n", charSpacing);
  }
  if (!(m_Page.WordSpacing == 0)) {
    m_Page.WordSpacing = 0;
    m_Stream.Printf("0 Tw\n");
  }
  if (!(m_Page.HorzScaling == horzScaling)) {
    m_Page.HorzScaling = horzScaling;
    m_Stream.Printf("%f Tz\n", horzScaling);
  }
  if (m_Page.RenderMode != renderMode) {
    m_Page.RenderMode = renderMode;
    m_Stream.Printf("%d Tr\n", renderMode);
  }
}

void CEMFOutputState::WriteOutlineState(std::uint32_t color, double width) {
  if (!m_Page.Dash.empty()) {
    m_Page.Dash.clear();
    m_Stream.Printf("[]0 d\n");
  }
  WriteStrokeColor(color);
  if (!(m_Page.LineWidth == width)) {
    m_Page.LineWidth = width;
    m_Stream.Printf("%f w\n", width);
  }
}

void CEMFOutputState::SetMatrix(const double* m) noexcept {
  std::memcpy(m_Matrix, m, sizeof(m_Matrix));
  const double u = (m[0] + m[2]) * 0.7071067811865476, v = (m[1] + m[3]) * 0.7071067811865476;
  double s = std::sqrt(u * u + v * v);
  if ((s > 0.9999 && s < 1.0001) || s == 0 || !std::isfinite(s)) s = 1;
  m_LineWidthScale = s;
}

void CEMFOutputState::Transform(double x, double y, double& ox, double& oy) const noexcept {
  const double* m = m_Matrix;
  ox = m[0] * x + m[2] * y + m[4];
  oy = m[1] * x + m[3] * y + m[5];
}

// ---------------------------------------------------------------------------
// Path building

void CEMFOutputState::MoveTo(double x, double y) {
  m_PosX = x;
  m_PosY = y;
  m_HasPosition = m_MovePending = true;
}

void CEMFOutputState::LineTo(double x, double y) {
  double ox, oy;
  if (!m_Current->Empty()) {
    if (m_Current->SegmentCount() >= kMaxFigureSegments && m_Current != &m_Bracket && !m_KeepWhole) {
      FlushFigure();
      m_MovePending = true;
    }
  } else if (!m_HasPosition) {
    return;
  } else {
    m_MovePending = true;
  }
  if (m_MovePending) {
    Transform(m_PosX, m_PosY, ox, oy);
    m_Current->MoveTo(ox, oy);
  }
  Transform(x, y, ox, oy);
  m_Current->LineTo(ox, oy);
  m_PosX = x;
  m_PosY = y;
  m_HasPosition = true;
  m_MovePending = false;
}

void CEMFOutputState::StartFigureAt(double x, double y) {
  double ox, oy;
  if (m_MovePending) {
    Transform(m_PosX, m_PosY, ox, oy);
    m_Current->MoveTo(ox, oy);
    m_MovePending = false;
  } else if (!m_HasPosition && m_Current->Empty()) {
    Transform(x, y, ox, oy);
    m_Current->MoveTo(ox, oy);
  } else if (m_Current->Empty()) {
    Transform(m_PosX, m_PosY, ox, oy);
    m_Current->MoveTo(ox, oy);
  }
}

void CEMFOutputState::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  double a, b, c, d, e, f;
  Transform(x1, y1, a, b);
  Transform(x2, y2, c, d);
  Transform(x3, y3, e, f);
  m_Current->CurveTo(a, b, c, d, e, f);
  m_PosX = x3;
  m_PosY = y3;
  m_HasPosition = true;
}

void CEMFOutputState::CurveToY(double x1, double y1, double x3, double y3) {
  double a, b, e, f;
  Transform(x1, y1, a, b);
  Transform(x3, y3, e, f);
  m_Current->CurveToY(a, b, e, f);
  m_PosX = x3;
  m_PosY = y3;
  m_HasPosition = true;
}

void CEMFOutputState::AddRectTo(CPathBuffer& path, double x1, double y1, double x2, double y2) {
  const double* m = m_Matrix;
  double ax, ay, bx, by;
  Transform(x1, y1, ax, ay);
  Transform(x2, y2, bx, by);
  if (m[1] == 0 && m[2] == 0 && m_DC.ArcClockwise == 0) {
    path.Rect(ax, ay, bx - ax, by - ay);
    return;
  }
  // Rotated or clockwise rectangles go corner by corner.
  double cx, cy, dx, dy;
  if (m_DC.ArcClockwise) {
    Transform(x2, y1, cx, cy);
    Transform(x1, y2, dx, dy);
  } else {
    Transform(x1, y2, cx, cy);
    Transform(x2, y1, dx, dy);
  }
  path.MoveTo(ax, ay);
  path.LineTo(cx, cy);
  path.LineTo(bx, by);
  path.LineTo(dx, dy);
  path.ClosePath();
}

void CEMFOutputState::BeginPath() {
  FlushFigure();
  m_Bracket.Clear();
  m_Current = &m_Bracket;
}

// ---------------------------------------------------------------------------
// State operators

void CEMFOutputState::WriteColor(std::uint32_t color, bool stroke) {
  const std::uint32_t c = ConvertColor(color);
  const auto byte = [](std::uint32_t v, int shift) { return static_cast<double>((v >> shift) & 0xFF) / 255.0; };
  if (m_ColorModel == 1) {
    // No ink at all is white and full black ink is black: both are
    // written as gray levels.
    if (c == 0) m_Stream.Printf(stroke ? "1 G\n" : "1 g\n");
    else if ((c & 0xFF) == 0xFF) m_Stream.Printf(stroke ? "0 G\n" : "0 g\n");
    else m_Stream.Printf(stroke ? "%f %f %f %f K\n" : "%f %f %f %f k\n", byte(c, 24), byte(c, 16), byte(c, 8), byte(c, 0));
  } else if (m_ColorModel == 2) {
    m_Stream.Printf(stroke ? "%f G\n" : "%f g\n", byte(c, 0));
  } else if (c == 0) {
    m_Stream.Printf(stroke ? "0 G\n" : "0 g\n");
  } else if (c == 0xFFFFFF) {
    m_Stream.Printf(stroke ? "1 G\n" : "1 g\n");
  } else {
    m_Stream.Printf(stroke ? "%f %f %f RG\n" : "%f %f %f rg\n", byte(c, 0), byte(c, 8), byte(c, 16));
  }
}

void CEMFOutputState::WriteFillColor(std::uint32_t color) {
  if (color == m_Page.FillColor && !m_Page.FillPattern) return;
  WriteColor(color, false);
  m_Page.FillColor = color;
  m_Page.FillPattern = nullptr;
}

void CEMFOutputState::WriteStrokeColor(std::uint32_t color) {
  if (color == m_Page.StrokeColor && !m_Page.StrokePattern) return;
  WriteColor(color, true);
  m_Page.StrokeColor = color;
  m_Page.StrokePattern = nullptr;
}

bool CEMFOutputState::WritePattern(const TEMFPaintPattern& paint, std::uint32_t color, bool stroke) {
  if (!paint.Any() || !m_Patterns) return false;
  if (paint.Hatch && paint.HatchColor <= 0xFFFFFFu) color = paint.HatchColor;
  DOCDRV::CBaseResource* pattern = m_Patterns->PaintPattern(paint, color);
  if (!pattern) return false;
  SelectPattern(pattern, stroke);
  return true;
}

void CEMFOutputState::SelectPattern(DOCDRV::CBaseResource* pattern, bool stroke) {
  const DOCDRV::CBaseResource*& written = stroke ? m_Page.StrokePattern : m_Page.FillPattern;
  if (written == pattern) return;
  m_Stream.Printf(stroke ? "/Pattern CS\n%n SCN\n" : "/Pattern cs\n%n scn\n", pattern->GetName());
  written = pattern;
  // The colour operators after a pattern are written again.
  (stroke ? m_Page.StrokeColor : m_Page.FillColor) = 0xFFFFFFF1u;
}

void CEMFOutputState::WriteFillState() {
  if (!WritePattern(m_DC.BrushPattern, m_DC.BrushColor, false)) WriteFillColor(m_DC.BrushColor);
}

void CEMFOutputState::WriteStrokeState() {
  if (m_DC.DashText != m_Page.Dash) {
    m_Page.Dash = m_DC.DashText;
    if (m_Page.Dash.empty()) m_Stream.Printf("[]0 d\n");
    else m_Stream.Write(m_Page.Dash.data(), static_cast<std::uint32_t>(m_Page.Dash.size()));
  }
  if (!WritePattern(m_DC.PenPattern, m_DC.PenColor, true)) WriteStrokeColor(m_DC.PenColor);
  if (m_DC.LineCap != m_Page.LineCap) {
    m_Page.LineCap = m_DC.LineCap;
    m_Stream.Printf("%d J\n", m_DC.LineCap);
  }
  if (m_DC.LineJoin != m_Page.LineJoin) {
    m_Page.LineJoin = m_DC.LineJoin;
    m_Stream.Printf("%d j\n", m_DC.LineJoin);
  }
  const double width = m_DC.PenWidth;
  if (!(width == m_Page.LineWidth)) {
    m_Page.LineWidth = std::isfinite(width) ? width : 0;
    m_Stream.Printf("%f w\n", m_Page.LineWidth);
  }
  if (m_DC.MiterLimit != m_Page.MiterLimit) {
    m_Page.MiterLimit = m_DC.MiterLimit;
    m_Stream.Printf("%f M\n", static_cast<double>(m_DC.MiterLimit));
  }
}

// ---------------------------------------------------------------------------
// Painting

void CEMFOutputState::Paint(CPathBuffer& path, const char* op) {
  path.WriteAndPaint(m_Stream, op);
  path.Clear();
}

void CEMFOutputState::FlushFigure() {
  if (!m_Figure.Empty() && !(m_DC.DCFlags & dcNullPen) && m_Figure.SegmentCount() > 0) {
    WriteStrokeState();
    Paint(m_Figure, "S\n");
  }
  m_Figure.Clear();
}

// Whether a path is painted as a filled shape: a single line encloses
// nothing and is only drawn as its line, but a single curve back to its
// start (or closed by its chord) bounds a shape like any figure of two or
// more segments, and leaving it unfilled would lose the drawing's area.
void CEMFOutputState::FillFigure() {
  if (m_Figure.EnclosesArea()) PaintWithBrush(m_Figure, false);
  m_Figure.Clear();
}

void CEMFOutputState::FillFigureWithPattern(DOCDRV::CBaseResource* pattern) {
  if (m_Figure.EnclosesArea()) {
    SelectPattern(pattern, false);
    Paint(m_Figure, FillOp("f\n", "f*\n"));
  }
  m_Figure.Clear();
}

void CEMFOutputState::PaintWithBrush(CPathBuffer& path, bool stroke) {
  WriteFillState();
  if (stroke) WriteStrokeState();
  Paint(path, stroke ? FillOp("b\n", "b*\n") : FillOp("f\n", "f*\n"));
}

void CEMFOutputState::PaintClosedFigure() {
  if (m_Current == &m_Bracket) return;
  if (!m_Figure.EnclosesArea()) {
    FlushFigure();
    return;
  }
  const bool brush = !(m_DC.DCFlags & dcNullBrush), pen = !(m_DC.DCFlags & dcNullPen);
  if (brush) {
    PaintWithBrush(m_Figure, pen);
  } else if (pen) {
    WriteStrokeState();
    Paint(m_Figure, "s\n");
  }
  m_Figure.Clear();
}

void CEMFOutputState::StrokePath() {
  if (!m_Bracket.Empty() && !(m_DC.DCFlags & dcNullPen) && m_Bracket.SegmentCount() > 0) {
    WriteStrokeState();
    Paint(m_Bracket, "S\n");
  }
  m_Bracket.Clear();
}

void CEMFOutputState::FillPath() {
  if (m_Bracket.EnclosesArea()) {
    if (!(m_DC.DCFlags & dcNullBrush)) PaintWithBrush(m_Bracket, false);
  } else if (m_Bracket.SegmentCount() == 1 && !(m_DC.DCFlags & dcNullPen)) {
    // A path of one line encloses nothing: it is drawn as its line.
    WriteStrokeState();
    Paint(m_Bracket, "S\n");
  }
  m_Bracket.Clear();
}

void CEMFOutputState::StrokeAndFillPath() {
  // A lone line is left in the bracket for a later painting record.
  if (!m_Bracket.EnclosesArea()) return;
  const bool brush = !(m_DC.DCFlags & dcNullBrush), pen = !(m_DC.DCFlags & dcNullPen);
  if (brush) {
    PaintWithBrush(m_Bracket, pen);
  } else if (pen) {
    WriteStrokeState();
    Paint(m_Bracket, "S\n");
  }
  m_Bracket.Clear();
}

void CEMFOutputState::SetPixel(std::int32_t x, std::int32_t y, std::uint32_t color) {
  FlushFigure();
  double ax, ay, bx, by;
  Transform(x, y, ax, ay);
  Transform(x + 1.0, y + 1.0, bx, by);
  // Inside an open path bracket the pixel's line is part of the path being
  // built: the record that paints the bracket draws it with the rest.
  if (InBracket()) {
    m_Bracket.MoveTo(ax, ay);
    m_Bracket.LineTo(bx, by);
    return;
  }
  // A pixel is a line across it in the pixel's colour, as wide as a unit
  // of the picture is on the page, with butt caps. It is set whatever pen is selected: a null, dashed or
  // patterned pen does not hide or break it.
  const std::int32_t cap = m_DC.LineCap, join = m_DC.LineJoin;
  const double width = m_DC.PenWidth;
  const std::uint32_t penColor = m_DC.PenColor, flags = m_DC.DCFlags;
  std::string dash = std::move(m_DC.DashText);
  const TEMFPaintPattern pattern = m_DC.PenPattern;
  m_DC.LineCap = m_DC.LineJoin = 0;
  m_DC.PenWidth = m_LineWidthScale;
  m_DC.PenColor = color;
  m_DC.DCFlags &= ~dcNullPen;
  m_DC.DashText.clear();
  m_DC.PenPattern = {};
  m_Figure.MoveTo(ax, ay);
  m_Figure.LineTo(bx, by);
  FlushFigure();
  m_DC.LineCap = cap;
  m_DC.LineJoin = join;
  m_DC.PenWidth = width;
  m_DC.PenColor = penColor;
  m_DC.DCFlags = flags;
  m_DC.DashText = std::move(dash);
  m_DC.PenPattern = pattern;
}

// ---------------------------------------------------------------------------
// Save levels and clipping

namespace {

// Four corners of a rectangle with upright sides, in either order.
bool IsUprightRectangle(const std::vector<DOCDRV::TPolyPoint>& c) noexcept {
  if (c.size() != 4) return false;
  const bool sideFirst = c[0].x == c[1].x && c[1].y == c[2].y && c[2].x == c[3].x && c[3].y == c[0].y;
  const bool baseFirst = c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y && c[3].x == c[0].x;
  return sideFirst || baseFirst;
}

} // namespace

void CEMFOutputState::SaveState() {
  m_States.push_back(m_Page);
  m_Stream.Printf("q\n");
}

void CEMFOutputState::RestoreState() {
  if (m_States.empty()) return;
  m_Page = std::move(m_States.back());
  m_States.pop_back();
  m_Stream.Printf("Q\n");
}

void CEMFOutputState::UnwindStates() {
  while (!m_States.empty()) RestoreState();
}

void CEMFOutputState::RestoreToDCLevel(CEMFDCState& level) {
  for (; level.ClipDepth > 0; --level.ClipDepth) RestoreState();
}

void CEMFOutputState::ApplyClipRegion(CEMFDCState& level) {
  if (m_Current == &m_Bracket) return;
  FlushFigure();
  RestoreToDCLevel(level);
  const CClipRegion& r = m_DC.ClipRegion;
  if (r.Empty()) return;
  SaveState();
  ++level.ClipDepth;
  if (r.Contours.empty()) {
    // Nothing remains visible.
    m_Stream.Printf("0 0 0 0 re\nW n\n");
    return;
  }
  // A region of one upright rectangle is written as that rectangle.
  if (r.Contours.size() == 1 && IsUprightRectangle(r.Contours[0])) {
    const auto& c = r.Contours[0];
    const double x = std::fmin(c[0].x, c[2].x), y = std::fmin(c[0].y, c[2].y);
    m_Stream.Printf("%.2f %.2f %.2f %.2f re\nW n\n", x, y, std::fmax(c[0].x, c[2].x) - x,
                    std::fmax(c[0].y, c[2].y) - y);
    return;
  }
  // Other regions as their contours, "h" between them. The contours of a
  // combined region include its holes, whichever way they run: the
  // even-odd rule keeps the holes open.
  bool first = true;
  for (const auto& contour : r.Contours) {
    if (contour.size() < 2) continue;
    if (!first) m_Stream.Printf("h\n");
    first = false;
    m_Stream.Printf("%.2f %.2f m\n", contour[0].x, contour[0].y);
    for (std::size_t i = 1; i < contour.size(); ++i) m_Stream.Printf("%.2f %.2f l\n", contour[i].x, contour[i].y);
  }
  m_Stream.Printf("W* n\n");
}

} // namespace Tarvoni
