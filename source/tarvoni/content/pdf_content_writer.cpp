#include "tarvoni/content/pdf_content_writer.h"

#include "tarvoni/content/pdf_arc_curves.h"

#include <cmath>
#include <cstdarg>

#include "foundation/drv_base_object.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "foundation/drv_stream.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/pdf_resources.h"
#include "foundation/drv_matrix.h"

namespace Tarvoni {

namespace {

using DOCDRV::kDegToRad;
using DOCDRV::kPi;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kUnknownValue = -3.4028233462973677e30;

// Fill modes.
enum : std::int32_t {
  fmFillNoClose = 0, fmStrokeNoClose, fmFillStrokeNoClose, fmFill, fmStroke, fmFillStroke,
  fmFillEvOdd, fmFillStrokeEvOdd, fmFillEvOddNoClose, fmFillStrokeEvOddNoClose, fmNoFill, fmClose
};

// What a painting fill mode flushes and writes.
struct TPaintOp {
  bool Fill, Stroke;
  const char* Op;
};
// Closed shapes: the non-closing modes use the closing operators.
constexpr TPaintOp kShapeOps[10] = {{true, false, "f\n"},  {false, true, "s\n"}, {true, true, "b\n"},
                                    {true, false, "f\n"},  {false, true, "s\n"}, {true, true, "b\n"},
                                    {true, false, "f*\n"}, {true, true, "b*\n"}, {true, false, "f*\n"},
                                    {true, true, "b*\n"}};
constexpr TPaintOp kCloseOps[10] = {{true, false, "f\n"},  {false, true, "S\n"}, {true, true, "B\n"},
                                    {true, false, "f\n"},  {false, true, "s\n"}, {true, true, "b\n"},
                                    {true, false, "f*\n"}, {true, true, "b*\n"}, {true, false, "f*\n"},
                                    {true, true, "B*\n"}};
// The part after "W" or "W*" of a clipping path, by fill mode 0 to 11.
constexpr TPaintOp kClipOps[12] = {{true, false, " f\n"},  {false, true, " s\n"}, {true, true, " B\n"},
                                   {true, false, " f\n"},  {false, true, " s\n"}, {true, true, " B\n"},
                                   {true, false, " f\n"},  {true, true, " b*\n"}, {true, false, " f\n"},
                                   {true, true, " b*\n"}, {false, false, " n\n"}, {false, false, " n\n"}};

void AppendF(std::string& sink, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const std::int32_t n = DOCDRV::FormatStrV(buffer, buffer + sizeof(buffer) - 1, format, args);
  va_end(args);
  sink.append(buffer, static_cast<std::size_t>(n));
}

// Appends the numbers, each in the "%.pf" form with p = decimals and
// followed by a space, then the operator: path operators are most of a
// drawing's content, so they bypass the general formatter.
void AppendNumbers(std::string& sink, const double* values, int count, int decimals, const char* op) {
  char buffer[8 * 23 + 8];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) buffer[n++] = ' ';
    n += DOCDRV::FixedToStr(buffer + n, values[i], decimals);
  }
  buffer[n++] = ' ';
  sink.append(buffer, static_cast<std::size_t>(n));
  sink.append(op);
}

// The parameter of the ellipse point on the ray at `degrees`.
double EllipseParameter(double degrees, double rx, double ry) {
  const double n = std::trunc(std::fabs(degrees) + 0.5);
  double t = degrees * kPi / 180.0;
  const bool axis = n == 0 || n == 90 || n == 180 || n == 270 || n == 360;
  if (!axis) {
    if (t > kTwoPi) return t;  // used as it is
    t = std::atan((rx / ry) * std::tan(t));
    if (n >= 91 && n <= 179) t -= kPi;
    else if (n >= 181 && n <= 269) t += kPi;
  }
  if (t < 0) t += kTwoPi;
  return t;
}

// Angles of more than a thousand turns, or a sweep of as many, are brought
// near zero by whole turns, in degrees, where the remainder of a division by
// 360 is exact: the start and end points stay where the angles put them.
// The turns between them are kept up to that limit; beyond it two or three
// turns are kept, so the even-odd parity stays and the path stays short.
void ReduceArcAngles(double& a0, double& a1) {
  constexpr double kLimit = 360.0 * 1024.0;
  const double span = a1 - a0;
  if (std::fabs(a0) <= kLimit && std::fabs(a1) <= kLimit && std::fabs(span) <= kLimit) return;
  const double r0 = std::fmod(a0, 360.0), r1 = std::fmod(a1, 360.0);
  double turns = std::nearbyint((span - (r1 - r0)) / 360.0);
  if (!std::isfinite(turns)) turns = 0;
  if (std::fabs(turns) > 1024.0) turns = std::fmod(turns, 2.0) + std::copysign(2.0, turns);
  a0 = r0;
  a1 = r1 + 360.0 * turns;
}

} // namespace

TWrittenState::TWrittenState() {
  Fill.InitDevice(esDeviceGray);
  Stroke.InitDevice(esDeviceGray);
}

void TWrittenState::MakeUnknown() noexcept {
  LineWidth = kUnknownValue;
  LineCap = LineJoin = -1;
  MiterLimit = kUnknownValue;
  Dash.clear();
  DashPhase = 0;
  DashUnknown = true;
  Fill.Kind = Stroke.Kind = -1;
  Fill.ColorSpace = Stroke.ColorSpace = nullptr;
  FillPattern = StrokePattern = nullptr;
  ExtGState = nullptr;
  ExtGStateUnknown = true;
  Text.Invalidate();
}

// ---------------------------------------------------------------------------
// Attaching and ending

void CContentWriter::Attach(DOCDRV::CStream* out, CPDFResources* resources) {
  m_Out = out;
  m_Resources = resources;
  m_Written = TWrittenState();
  if (out && out->GetSize() > 0) {
    // Reading or decompressing the stream may have left its position
    // anywhere: new operators go after the old ones, never over them.
    out->SetPosition(out->GetSize());
    // Starts on a line of its own whatever the old content ends with.
    Write("\n", 1);
    m_Written.MakeUnknown();
  }
  m_Saved.clear();
  m_WrittenStack.clear();
  m_BaseQCount = 0;
  m_Path.clear();
  m_Clip.clear();
  m_HasPoint = m_MovePending = m_NewFigure = m_IsRect = m_ClipPaintPending = m_TxOpen = false;
  m_NoColors = false;
  m_Segments = 0;
  m_LastError = 0;
  m_LayerCount = 0;
  m_TagCount = 0;
}

void CContentWriter::AssumeLineState(double width, std::int32_t cap, std::int32_t join, double miterLimit) noexcept {
  m_Written.MakeUnknown();
  m_Written.LineWidth = width >= 0 ? width : kUnknownValue;
  m_Written.LineCap = cap;
  m_Written.LineJoin = join;
  m_Written.MiterLimit = miterLimit >= 0 ? miterLimit : kUnknownValue;
  m_Written.Dash.clear();
  m_Written.DashPhase = 0;
  m_Written.DashUnknown = false;
}

void CContentWriter::Flush() {
  if (!m_Out) return;
  CloseText();
  if (m_ClipPaintPending) FlushClip(false, false);
}

void CContentWriter::Resume(bool rewritten) {
  if (!m_Out) return;
  m_Out->SetPosition(m_Out->GetSize());
  if (!rewritten) return;
  m_Written.MakeUnknown();
  // The states that the open writer "q"s bring back were rewritten too.
  for (TWrittenState& saved : m_WrittenStack) saved.MakeUnknown();
}

void CContentWriter::Finish() {
  if (m_Out) {
    CloseText();
    // A clip still pending is written, with or without painting: the
    // content keeps every path the caller gave.
    FlushClip(false, false);
    while (!m_WrittenStack.empty()) {
      m_Written = std::move(m_WrittenStack.back());
      m_WrittenStack.pop_back();
      Write("Q\n", 2);
    }
    if (m_TxOpen) {
      if (m_Out->GetSize() == 8) m_Out->SetSize(0);  // an appearance that drew nothing stays empty
      else Write("EMC\n", 4);
      m_TxOpen = false;
    }
    // A layer left open would leave the content unbalanced.
    for (; m_LayerCount > 0; --m_LayerCount) Write("EMC\n", 4);
    for (; m_TagCount > 0; --m_TagCount) Write("EMC\n", 4);
  }
  m_LayerCount = 0;
  m_TagCount = 0;
  // The state comes back to what it was before the outermost open save.
  if (!m_Saved.empty()) m_State = std::move(m_Saved.front().Requested);
  m_Saved.clear();
  m_BaseQCount = 0;
  DiscardPath();
  m_HasPoint = m_NewFigure = false;
  m_Out = nullptr;
  m_Resources = nullptr;
}

void CContentWriter::Abandon() noexcept {
  m_Out = nullptr;
  m_Resources = nullptr;
  m_Saved.clear();
  m_WrittenStack.clear();
  m_BaseQCount = 0;
  m_Clip.clear();
  m_ClipPaintPending = m_TxOpen = m_NoColors = false;
  m_LayerCount = 0;
  m_TagCount = 0;
  DiscardPath();
  m_HasPoint = m_NewFigure = m_IsRect = false;
}

void CContentWriter::SetMatrix(const double* m, bool topDown) noexcept {
  for (int i = 0; i < 6; ++i) m_M[i] = m[i];
  m_TopDown = topDown;
}

double CContentWriter::LineScale() const noexcept {
  const double u = (m_M[0] + m_M[2]) * 0.7071067811865476;
  const double v = (m_M[1] + m_M[3]) * 0.7071067811865476;
  return std::sqrt(u * u + v * v);
}

void CContentWriter::Write(const char* bytes, std::size_t length) {
  if (!m_Out) throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 100));
  if (length == 0) return;
  if (m_Out->Write(bytes, static_cast<std::uint32_t>(length)) < 0)
    throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 113));
}

void CContentWriter::WriteRaw(const char* bytes, std::size_t length) { Write(bytes, length); }

void CContentWriter::CloseText() {
  if (m_TextCloser) m_TextCloser(*this, m_TextCloserData);
}

void CContentWriter::Transform(double x, double y, double& tx, double& ty) const noexcept {
  tx = x * m_M[0] + y * m_M[2] + m_M[4];
  ty = x * m_M[1] + y * m_M[3] + m_M[5];
}

void CContentWriter::AppendPoint(double x, double y, const char* op) {
  double tx, ty;
  Transform(x, y, tx, ty);
  const double point[2] = {tx, ty};
  AppendNumbers(m_Path, point, 2, 2, op);
}

// ---------------------------------------------------------------------------
// Path construction

void CContentWriter::WritePendingMove() {
  if (!m_MovePending) return;
  AppendPoint(m_StartX, m_StartY, "m\n");
  m_MovePending = false;
}

void CContentWriter::MoveTo(double x, double y) noexcept {
  m_StartX = x;
  m_StartY = y;
  m_HasPoint = true;
  m_MovePending = true;
}

void CContentWriter::LineTo(double x, double y) {
  if (m_Segments == 0) {
    if (!m_HasPoint) return;
    m_MovePending = true;
  }
  WritePendingMove();
  AppendPoint(x, y, "l\n");
  ++m_Segments;
}

void CContentWriter::Bezier_1_2_3(double x1, double y1, double x2, double y2, double x3, double y3) {
  WritePendingMove();
  double p[6];
  Transform(x1, y1, p[0], p[1]);
  Transform(x2, y2, p[2], p[3]);
  Transform(x3, y3, p[4], p[5]);
  AppendNumbers(m_Path, p, 6, 3, "c\n");
  m_Segments += 2;
}

void CContentWriter::Bezier_1_3(double x1, double y1, double x3, double y3) {
  WritePendingMove();
  double p[4];
  Transform(x1, y1, p[0], p[1]);
  Transform(x3, y3, p[2], p[3]);
  AppendNumbers(m_Path, p, 4, 3, "y\n");
  m_Segments += 2;
}

void CContentWriter::Bezier_2_3(double x2, double y2, double x3, double y3) {
  WritePendingMove();
  double p[4];
  Transform(x2, y2, p[0], p[1]);
  Transform(x3, y3, p[2], p[3]);
  AppendNumbers(m_Path, p, 4, 3, "v\n");
  m_Segments += 2;
}

void CContentWriter::Rectangle(double x, double y, double w, double h) {
  const bool rotated = !(m_M[1] == 0.0) || !(m_M[2] == 0.0);
  if (!rotated && DrawDirection == 0) {
    double x1, y1, x2, y2;
    Transform(x, y, x1, y1);
    Transform(x + w, y + h, x2, y2);
    const double box[4] = {std::fmin(x1, x2), std::fmin(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
    AppendNumbers(m_Path, box, 4, 2, "re\n");
    m_IsRect = true;
  } else {
    AppendPoint(x, y, "m\n");
    if (DrawDirection == 1) {
      AppendPoint(x + w, y, "l\n");
      AppendPoint(x + w, y + h, "l\n");
      AppendPoint(x, y + h, "l\n");
    } else {
      AppendPoint(x, y + h, "l\n");
      AppendPoint(x + w, y + h, "l\n");
      AppendPoint(x + w, y, "l\n");
    }
  }
  m_Segments += 4;
}

void CContentWriter::DiscardPath() noexcept {
  m_Path.clear();
  m_MovePending = false;
  m_Segments = 0;
}

// ---------------------------------------------------------------------------
// Arcs

void CContentWriter::EllipticArcPath(double cx, double cy, double w, double h, double a0, double a1) {
  ArcPath(cx, cy, w * 0.5, h * 0.5, a0, a1, true, false);
}

void CContentWriter::CircularArcPath(double cx, double cy, double r, double a0, double a1) {
  ArcPath(cx, cy, r, r, a0, a1, false, false);
}

void CContentWriter::ContinuedArcPath(double cx, double cy, double r, double a0, double a1) {
  ArcPath(cx, cy, r, r, a0, a1, false, true);
}

void CContentWriter::ArcPath(double cx, double cy, double rx, double ry, double a0, double a1, bool elliptic,
                             bool continued) {
  // Infinite or undefined angles or radii draw nothing, not even the start.
  if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(rx) || !std::isfinite(ry)) return;
  ReduceArcAngles(a0, a1);
  double t0, t1;
  if (elliptic && rx != ry) {
    t0 = EllipseParameter(a0, rx, ry);
    t1 = EllipseParameter(a1, rx, ry);
  } else {
    t0 = a0 * kDegToRad;
    t1 = a1 * kDegToRad;
  }
  const double ys = m_TopDown ? -1.0 : 1.0;
  const double x0 = cx + rx * std::cos(t0), y0 = cy + ys * ry * std::sin(t0);
  if (m_NewFigure) {
    m_NewFigure = false;
    MoveTo(x0, y0);
  } else if (continued) {
    if (!m_HasPoint || m_Segments == 0) MoveTo(x0, y0);
  } else if (m_HasPoint || m_Segments != 0) {
    LineTo(x0, y0);
  } else {
    MoveTo(x0, y0);
  }
  for (const TArcCurve& c : ArcCurves(cx, cy, rx, ry, t0, t1, DrawDirection == 1, ys))
    Bezier_1_2_3(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
}

// ---------------------------------------------------------------------------
// Painting

void CContentWriter::ResetPathAfterPaint() noexcept {
  DiscardPath();
  m_HasPoint = false;
  m_IsRect = false;
}

void CContentWriter::Paint(bool fill, bool stroke, const char* op) {
  FlushClip(false, false);
  m_Scratch.clear();
  if (fill) FlushFillState(m_Scratch);
  if (stroke) FlushStrokeState(m_Scratch);
  m_Scratch += m_Path;
  m_Scratch += op;
  Write(m_Scratch);
}

void CContentWriter::PaintShape(std::int32_t fillMode) {
  CloseText();
  if (fillMode == fmNoFill || fillMode == fmClose) {
    // The subpath is closed; the path stays for more shapes or a clip.
    if (!m_IsRect) m_Path += "h\n";
    m_IsRect = false;
    return;
  }
  if (fillMode >= 0 && fillMode < fmNoFill) {
    const TPaintOp& p = kShapeOps[fillMode];
    Paint(p.Fill, p.Stroke, p.Op);
  }
  ResetPathAfterPaint();
}

void CContentWriter::ClosePath(std::int32_t fillMode) {
  if (m_Segments == 0) return;
  if (m_Segments == 1) {
    StrokePath();
    return;
  }
  CloseText();
  if (fillMode == fmClose) {
    m_Path += "h\n";
    return;
  }
  if (fillMode >= 0 && fillMode < fmNoFill) {
    const TPaintOp& p = kCloseOps[fillMode];
    Paint(p.Fill, p.Stroke, p.Op);
    m_HasPoint = false;
  }
  DiscardPath();
}

void CContentWriter::StrokePath() {
  if (m_Segments != 0) {
    CloseText();
    Paint(false, true, "S\n");
  }
  ResetPathAfterPaint();
}

// ---------------------------------------------------------------------------
// State output

void CContentWriter::WriteExtGState(std::string& sink) {
  DOCDRV::CBaseResource* gstate = m_State.ExtGState;
  if (!gstate || (!m_Written.ExtGStateUnknown && m_Written.ExtGState == gstate)) return;
  // The state may come from an earlier page or a level whose "Q" ended it:
  // it must be in this content's resources under the name written.
  if (m_Resources) {
    const std::int32_t rc = m_Resources->AddResource(gstate);
    if (rc < 0) {
      m_LastError = rc;
      throw DOCDRV::CDrvException(rc);
    }
  }
  gstate->SetUsed();
  AppendF(sink, "%n gs\n", gstate->GetName());
  m_Written.ExtGState = gstate;
  m_Written.ExtGStateUnknown = false;
}

void CContentWriter::FlushFillState(std::string& sink) {
  WriteExtGState(sink);
  if (m_State.FillPattern) WritePattern(sink, false);
  else WriteColor(sink, false);
}

void CContentWriter::FlushStrokeState(std::string& sink) {
  WriteExtGState(sink);
  WriteDash(sink);
  if (m_State.StrokePattern) WritePattern(sink, true);
  else WriteColor(sink, true);
  WriteCapAndJoin(sink);
  WriteLineWidth(sink);
  WriteMiterLimit(sink);
}

void CContentWriter::FlushTextFillState(std::string& sink) {
  if (m_State.FillPattern) WritePattern(sink, false);
  else WriteColor(sink, false);
}

void CContentWriter::FlushTextStrokeState(std::string& sink) {
  if (m_State.StrokePattern) WritePattern(sink, true);
  else WriteColor(sink, true);
  WriteLineWidth(sink);
  WriteCapAndJoin(sink);
  WriteDash(sink);
  // PDF strokes glyph outlines with the miter limit as any other path: the
  // caller's limit applies to stroked text too.
  WriteMiterLimit(sink);
}

void CContentWriter::FlushTextBoldState(std::string& sink, double width) {
  if (!(width >= 0) || !std::isfinite(width)) width = 0;
  if (!(width == m_Written.LineWidth)) {
    AppendF(sink, "%f w\n", width);
    m_Written.LineWidth = width;
  }
  WriteColorValue(sink, false, m_State.Fill);
  WriteColorValue(sink, true, m_State.Fill);
}

void CContentWriter::EndDashForText(std::string& sink) {
  TWrittenState& w = m_Written;
  if (w.Dash.empty() && !w.DashUnknown) return;
  w.Dash.clear();
  w.DashPhase = 0;
  w.DashUnknown = false;
  sink += "[]0 d\n";
}

// The values are kept within what PDF accepts: caps and joins 0 to 2, a
// finite width of at least 0 and a finite miter limit of at least 1.
void CContentWriter::WriteCapAndJoin(std::string& sink) {
  const TDrawState& s = m_State;
  const std::int32_t cap = s.LineCap >= 0 && s.LineCap <= 2 ? s.LineCap : 0;
  const std::int32_t join = s.LineJoin >= 0 && s.LineJoin <= 2 ? s.LineJoin : 0;
  if (cap != m_Written.LineCap) {
    AppendF(sink, "%d J\n", cap);
    m_Written.LineCap = cap;
  }
  if (join != m_Written.LineJoin) {
    AppendF(sink, "%d j\n", join);
    m_Written.LineJoin = join;
  }
}

void CContentWriter::WriteLineWidth(std::string& sink) {
  double width = m_State.LineWidth * LineScale();
  if (!(width >= 0) || !std::isfinite(width)) width = 0;
  if (!(width == m_Written.LineWidth)) {
    AppendF(sink, "%f w\n", width);
    m_Written.LineWidth = width;
  }
}

void CContentWriter::WriteMiterLimit(std::string& sink) {
  const double limit = m_State.MiterLimit;
  const double miter = limit >= 1 && std::isfinite(limit) ? limit : 10.0;
  if (!(miter == m_Written.MiterLimit)) {
    AppendF(sink, "%f M\n", miter);
    m_Written.MiterLimit = miter;
  }
}

void CContentWriter::WriteDash(std::string& sink) {
  const std::vector<float>& dash = m_State.Dash;
  TWrittenState& w = m_Written;
  if (!dash.empty()) {
    if (!w.DashUnknown && w.Dash == dash && w.DashPhase == m_State.DashPhase) return;
    w.Dash = dash;
    w.DashPhase = m_State.DashPhase;
    w.DashUnknown = false;
    sink += "[";
    for (std::size_t i = 0; i + 1 < dash.size(); ++i) AppendF(sink, "%f ", static_cast<double>(dash[i]));
    AppendF(sink, "%f]%d d\n", static_cast<double>(dash.back()), m_State.DashPhase);
  } else if (!w.Dash.empty() || w.DashUnknown) {
    w.Dash.clear();
    w.DashPhase = 0;
    w.DashUnknown = false;
    sink += "[]0 d\n";
  }
}

void CContentWriter::WriteColor(std::string& sink, bool stroke) {
  WriteColorValue(sink, stroke, stroke ? m_State.Stroke : m_State.Fill);
}

void CContentWriter::WriteColorValue(std::string& sink, bool stroke, const TColorValue& want) {
  const DOCDRV::CBaseResource*& writtenPattern = stroke ? m_Written.StrokePattern : m_Written.FillPattern;
  TColorValue& written = stroke ? m_Written.Stroke : m_Written.Fill;
  // After a pattern the colour is always written again.
  if (!writtenPattern && want.SameColor(written)) return;
  if (m_NoColors) return;
  // A pattern was the current colour space since the last colour: the
  // colour's own space is selected again even when it is the one before.
  if (want.Kind > esDeviceGray && want.ColorSpace && (writtenPattern || want.ColorSpace != written.ColorSpace)) {
    if (m_Resources) {
      const std::int32_t rc = m_Resources->AddResource(want.ColorSpace);
      if (rc < 0) {
        m_LastError = rc;
        return;
      }
    }
    AppendF(sink, stroke ? "%n CS\n" : "%n cs\n", want.ColorSpace->GetName());
  }
  if (stroke) want.WriteStrokeOperator(sink, m_NoGrayShortcut);
  else want.WriteFillOperator(sink, m_NoGrayShortcut);
  written = want;
  writtenPattern = nullptr;
}

void CContentWriter::WritePattern(std::string& sink, bool stroke) {
  DOCDRV::CBaseResource* pattern = stroke ? m_State.StrokePattern : m_State.FillPattern;
  const std::uint32_t color = stroke ? m_State.StrokePatternColor : m_State.FillPatternColor;
  IPDFColorSpace* space = stroke ? m_State.StrokePatternSpace : m_State.FillPatternSpace;
  const DOCDRV::CBaseResource*& writtenPattern = stroke ? m_Written.StrokePattern : m_Written.FillPattern;
  std::uint32_t& writtenColor = stroke ? m_Written.StrokePatternColor : m_Written.FillPatternColor;
  if (pattern == writtenPattern && color == writtenColor) return;
  if (m_NoColors) return;
  writtenPattern = pattern;
  writtenColor = color;
  if (m_Resources) {
    const std::int32_t rc = m_Resources->AddResource(pattern);
    if (rc < 0) {
      m_LastError = rc;
      return;
    }
  }
  const char* name = pattern->GetName();
  if (!space) {
    AppendF(sink, stroke ? "/Pattern CS\n%n SCN\n" : "/Pattern cs\n%n scn\n", name);
    return;
  }
  // An uncoloured tiling pattern paints in the base space of its pattern space.
  const IPDFColorSpace* base = space->GetAlternate();
  if (!base) return;
  if (m_Resources) {
    const std::int32_t rc = m_Resources->AddResource(space);
    if (rc < 0) {
      m_LastError = rc;
      return;
    }
  }
  const char* spaceName = space->GetName();
  const char* op = stroke ? "SCN" : "scn";
  const char* select = stroke ? "%n CS\n" : "%n cs\n";
  auto byte = [color](int shift) { return static_cast<double>((color >> shift) & 0xFFu) / 255.0; };
  switch (base->Kind()) {
    case esDeviceRGB:
      AppendF(sink, select, spaceName);
      AppendF(sink, "%f %f %f %n %s\n", byte(0), byte(8), byte(16), name, op);
      break;
    case esDeviceCMYK:
      AppendF(sink, select, spaceName);
      AppendF(sink, "%f %f %f %f %n %s\n", byte(24), byte(16), byte(8), byte(0), name, op);
      break;
    case esDeviceGray:
      AppendF(sink, select, spaceName);
      AppendF(sink, "%f %n %s\n", byte(0), name, op);
      break;
    default:
      break;
  }
}

void CContentWriter::SelectFillColorSpace(std::int32_t code, IPDFColorSpace* const* deviceSpaces) {
  const std::int32_t index = code == 0 ? 0 : code == 1 ? 1 : 2;
  m_State.Fill.InitFromColorSpace(deviceSpaces[index]);
}

void CContentWriter::SelectStrokeColorSpace(std::int32_t code, IPDFColorSpace* const* deviceSpaces) {
  const std::int32_t index = code == 0 ? 0 : code == 1 ? 1 : 2;
  m_State.Stroke.InitFromColorSpace(deviceSpaces[index]);
}

void CContentWriter::SetPattern(DOCDRV::CBaseResource* pattern, IPDFColorSpace* patternSpace, std::int32_t mode,
                                std::uint32_t packedColor) noexcept {
  if (mode == 0 || mode == 2) {
    m_State.FillPattern = pattern;
    m_State.FillPatternColor = packedColor;
    m_State.FillPatternSpace = patternSpace;
  }
  if (mode == 1 || mode == 2) {
    m_State.StrokePattern = pattern;
    m_State.StrokePatternColor = packedColor;
    m_State.StrokePatternSpace = patternSpace;
  }
}

// ---------------------------------------------------------------------------
// Clipping and save levels

void CContentWriter::ClipPath(bool evenOdd, std::int32_t fillMode) {
  if (m_Segments < 2) {
    DiscardPath();
    return;
  }
  CloseText();
  // The state to come back to at the matching "Q": one per writer "q", and
  // the clips buffered at one level share one "q".
  if (m_Clip.empty()) m_WrittenStack.push_back(m_Written);
  if (fillMode >= 0 && fillMode <= fmClose) {
    const TPaintOp& p = kClipOps[fillMode];
    if (p.Fill) FlushFillState(m_Clip);
    if (p.Stroke) FlushStrokeState(m_Clip);
    if (p.Fill || p.Stroke) m_ClipPaintPending = true;
    m_Path += evenOdd ? "W*" : "W";
    m_Path += p.Op;
  } else {
    // Every path must be ended before the next one.
    m_Path += evenOdd ? "W* n\n" : "W n\n";
  }
  m_Clip += m_Path;
  DiscardPath();
}

void CContentWriter::FlushClip(bool force, bool openTx) {
  if (!m_Clip.empty() && (!force || m_ClipPaintPending)) {
    if (openTx && !m_TxOpen) {
      Write("/Tx BMC\n", 8);
      m_TxOpen = true;
    }
    Write("q\n", 2);
    ++LevelQCount();
    Write(m_Clip);
  } else {
    if (!m_Clip.empty()) DropClipLevel();
    if (openTx && !m_TxOpen) {
      Write("/Tx BMC\n", 8);
      m_TxOpen = true;
    }
  }
  m_Clip.clear();
  m_ClipPaintPending = false;
  m_HasPoint = false;
}

void CContentWriter::DropClipLevel() noexcept {
  if (!m_Clip.empty() && !m_WrittenStack.empty()) m_WrittenStack.pop_back();
  m_Clip.clear();
  m_ClipPaintPending = false;
}

void CContentWriter::RestoreWrittenState() {
  if (m_WrittenStack.empty()) return;
  CloseText();
  m_Written = std::move(m_WrittenStack.back());
  m_WrittenStack.pop_back();
  Write("Q\n", 2);
  std::int32_t& count = LevelQCount();
  if (count > 0) --count;
  DiscardPath();
}

void CContentWriter::ApplyExtGState(DOCDRV::CBaseResource* gstate) {
  CloseText();
  FlushClip(false, false);
  // A start point set before does not survive the state change (a line
  // after it is refused), but the segments built so far stay: the path is
  // painted later, after the "gs", and takes the new state.
  m_HasPoint = m_MovePending = false;
  m_State.ExtGState = gstate;
  if (!gstate || (!m_Written.ExtGStateUnknown && m_Written.ExtGState == gstate)) return;
  // PDF has no operator that takes an ExtGState back; only "Q" does. Inside
  // a save level the writer therefore opens a "q" of its own first, so
  // that the caller's restore ends the transparency, blend mode or soft
  // mask it set, as it ends every other value saved with the level.
  // Without it an ExtGState set inside a save would outlive the restore.
  if (!m_Saved.empty() && m_Saved.back().QCount == 0) {
    m_WrittenStack.push_back(m_Written);
    Write("q\n", 2);
    ++LevelQCount();
  }
  m_Scratch.clear();
  WriteExtGState(m_Scratch);
  Write(m_Scratch);
}

void CContentWriter::PlaceTemplate(const double* matrix, const char* name) {
  CloseText();
  FlushClip(false, false);
  double m[6];
  const double* w = m_M;
  m[0] = matrix[0] * w[0] + matrix[1] * w[2];
  m[1] = matrix[0] * w[1] + matrix[1] * w[3];
  m[2] = matrix[2] * w[0] + matrix[3] * w[2];
  m[3] = matrix[2] * w[1] + matrix[3] * w[3];
  m[4] = matrix[4] * w[0] + matrix[5] * w[2] + w[4];
  m[5] = matrix[4] * w[1] + matrix[5] * w[3] + w[5];
  m_Scratch.clear();
  WriteExtGState(m_Scratch);
  AppendF(m_Scratch, "q\n%f %f %f %f %f %f cm\n0 G 0 g 1 w []0 d 0 Tc 0 Tw 0 Tr 100 Tz\n%n Do\nQ\n", m[0], m[1],
          m[2], m[3], m[4], m[5], name);
  Write(m_Scratch);
}

void CContentWriter::PlaceXObjectRaw(const double* m, const char* name) {
  CloseText();
  FlushClip(false, false);
  m_Scratch.clear();
  // The current ExtGState applies to the template as to any other drawing.
  WriteExtGState(m_Scratch);
  AppendF(m_Scratch, "q\n%f %f %f %f %f %f cm\n%n Do\nQ\n", m[0], m[1], m[2], m[3], m[4], m[5], name);
  Write(m_Scratch);
}

void CContentWriter::SaveGraphicState() {
  // A buffered clip belongs to the level being left.
  FlushClip(false, false);
  m_Saved.push_back(TLevel{m_State, 0});
}

void CContentWriter::SaveGraphicStateWritten() {
  SaveGraphicState();
  CloseText();
  // A writer "q" of the new level: its restore (or Finish) writes the "Q".
  m_WrittenStack.push_back(m_Written);
  Write("q\n", 2);
  ++LevelQCount();
}

bool CContentWriter::RestoreGraphicState(bool restorePageCoords) {
  if (m_Saved.empty()) return false;
  // A clip buffered at this level is written when it paints, else
  // forgotten. A painting clip is a shape the caller filled or stroked: it
  // stays visible whether or not anything was drawn inside it, as it does
  // when the content ends, instead of vanishing with the level.
  if (!m_Clip.empty()) {
    if (m_ClipPaintPending) FlushClip(true, false);
    else DropClipLevel();
  }
  while (m_Saved.back().QCount > 0 && !m_WrittenStack.empty()) RestoreWrittenState();
  const std::int32_t pageCoords = m_State.PageCoords;
  const std::int32_t fontOrigin = m_State.Text.FontOrigin;
  m_State = std::move(m_Saved.back().Requested);
  m_Saved.pop_back();
  if (!restorePageCoords) {
    m_State.PageCoords = pageCoords;
    m_State.Text.FontOrigin = fontOrigin;
  }
  return true;
}

} // namespace Tarvoni
