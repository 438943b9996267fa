/*
 * Writes paths, graphics state and save levels as PDF content operators. Setters change m_State,
 * while m_Written mirrors what the stream already holds; the first segment of a path ends any
 * buffered text and writes the differences. Coordinates pass through m_M on output, and a painting
 * operator ends the path. Attach has to come before any output, as Write throws without a stream,
 * and Finish closes whatever is still open.
 */
#include "tarvoni/pdf_content_writer.h"

#include <cmath>
#include <cstdarg>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;

// Fill modes.
enum : std::int32_t {
  // The values index the three tables below, and the comparisons with fmNoFill (10) and fmClose
  // (11) depend on these two staying last.
  fmFillNoClose = 0, fmStrokeNoClose, fmFillStrokeNoClose, fmFill, fmStroke, fmFillStroke,
  fmFillEvOdd, fmFillStrokeEvOdd, fmFillEvOddNoClose, fmFillStrokeEvOddNoClose, fmNoFill, fmClose
};

// Painting operators of closed shapes, of ClosePath and of the part after
// "W" or "W*" of ClipPath, by fill mode 0 to 11.
constexpr const char* kShapeOps[12] = {"f\n", "s\n", "b\n", "f\n", "s\n", "b\n",
                                       "f*\n", "b*\n", "f*\n", "b*\n", "h\n", "h\n"};
constexpr const char* kCloseOps[12] = {"f\n", "S\n", "B\n", "f\n", "s\n", "b\n",
                                       "f*\n", "b*\n", "f*\n", "B*\n", "", "h\n"};
// The leading blank separates the operator from "W" or "W*", which ClipPath writes directly before
// it.
constexpr const char* kClipOps[12] = {" f\n", " s\n", " B\n", " f\n", " s\n", " B\n",
                                      " f\n", " b*\n", " f\n", " b*\n", " n\n", " n\n"};

std::string FormatDash(const TDrawState& state) {
  std::string text = "[";
  char number[64];
  for (std::size_t i = 0; i < state.Dash.size(); ++i) {
    DOCDRV::FormatStr(number, number + sizeof(number) - 1, i ? " %f" : "%f", static_cast<double>(state.Dash[i]));
    text += number;
  }
  DOCDRV::FormatStr(number, number + sizeof(number) - 1, "] %d d\n", state.DashPhase);
  text += number;
  return text;
}

} // namespace

// Resets the tracking of the stream, the path and the text, but not m_State or the matrix, so
// earlier requests apply to the new stream as well.
void CContentWriter::Attach(DOCDRV::CStream* out) {
  m_Out = out;
  m_Written = TStreamState();
  if (out && out->GetSize() > 0) {
    // Starts on a line of its own whatever the old content ends with.
    Write("\n", 1);
    // The state left by the old content is unknown. These values differ from ordinary requests, so
    // the next FlushState writes the operators again.
    m_Written.LineWidth = -1;
    m_Written.LineCap = m_Written.LineJoin = -1;
    m_Written.MiterLimit = -1;
    m_Written.Dash.clear();
    m_Written.Fill.clear();
    m_Written.Stroke.clear();
    m_Written.Text.Invalidate();
  }
  m_Saved.clear();
  m_Text.Buffer.SetSize(0);
  m_Text.Buffer.SetPosition(0);
  m_Text.Decorations.clear();
  m_Text.InShow = false;
  m_HasStart = m_PendingMove = m_NewSubpath = m_IsRect = false;
  m_Segments = 0;
}

void CContentWriter::Finish() {
  if (m_Out) {
    EndText();
    if (m_Segments > 0) Write("n\n", 2);
    // Runs after EndText, which may add a save level of its own for clipping text that needs its Q
    // too.
    for (std::size_t i = m_Saved.size(); i > 0; --i) Write("Q\n", 2);
  }
  m_Saved.clear();
  m_Out = nullptr;
  m_Segments = 0;
  m_HasStart = m_PendingMove = m_NewSubpath = m_IsRect = false;
}

void CContentWriter::SetMatrix(const double* m, bool topDown) noexcept {
  for (int i = 0; i < 6; ++i) m_M[i] = m[i];
  m_TopDown = topDown;
}

// Length of a unit diagonal after the matrix: a uniform scale of 2 gives 2, a plain rotation gives
// 1, and scales of 3 and 4 give about 3.54.
double CContentWriter::LineScale() const noexcept {
  const double u = (m_M[0] + m_M[2]) * 0.7071067811865476;
  const double v = (m_M[1] + m_M[3]) * 0.7071067811865476;
  return std::sqrt(u * u + v * v);
}

void CContentWriter::Write(const char* bytes, std::int32_t length) {
  if (!m_Out) throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 100));
  if (length <= 0) return;
  if (m_Out->Write(bytes, static_cast<std::uint32_t>(length)) < 0)
    throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 113));
}

void CContentWriter::Format(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const std::int32_t n = DOCDRV::FormatStrV(buffer, buffer + sizeof(buffer) - 1, format, args);
  va_end(args);
  Write(buffer, n);
}

void CContentWriter::Transform(double x, double y, double& tx, double& ty) const noexcept {
  tx = x * m_M[0] + y * m_M[2] + m_M[4];
  ty = x * m_M[1] + y * m_M[3] + m_M[5];
}

// Writes just the operators whose values differ from the stream. It has to run before the first
// path operator, since state operators are not allowed inside a path.
void CContentWriter::FlushState() {
  const TDrawState& s = m_State;
  const double width = s.LineWidth * LineScale();
  if (width != m_Written.LineWidth) {
    Format("%.3f w\n", width);
    m_Written.LineWidth = width;
  }
  if (s.LineCap != m_Written.LineCap) {
    Format("%d J\n", s.LineCap);
    m_Written.LineCap = s.LineCap;
  }
  if (s.LineJoin != m_Written.LineJoin) {
    Format("%d j\n", s.LineJoin);
    m_Written.LineJoin = s.LineJoin;
  }
  if (s.MiterLimit != m_Written.MiterLimit) {
    Format("%f M\n", s.MiterLimit);
    m_Written.MiterLimit = s.MiterLimit;
  }
  // Solid lines are by far the most common: no text is built for them.
  static const std::string kSolid = "[] 0 d\n";
  const bool solid = s.Dash.empty() && s.DashPhase == 0;
  // Skips building a string when the line is solid and the stream already has it so.
  if (!solid || m_Written.Dash != kSolid) {
    std::string dash = solid ? kSolid : FormatDash(s);
    if (dash != m_Written.Dash) {
      Write(dash.data(), static_cast<std::int32_t>(dash.size()));
      m_Written.Dash = std::move(dash);
    }
  }
  char op[64];
  std::int32_t n = s.Fill.FormatOperator(op, false);
  // Colours are compared as operator text, so RGB black matches a "0 g" written earlier.
  if (m_Written.Fill.compare(0, std::string::npos, op, static_cast<std::size_t>(n)) != 0) {
    Write(op, n);
    m_Written.Fill.assign(op, static_cast<std::size_t>(n));
  }
  n = s.Stroke.FormatOperator(op, true);
  if (m_Written.Stroke.compare(0, std::string::npos, op, static_cast<std::size_t>(n)) != 0) {
    Write(op, n);
    m_Written.Stroke.assign(op, static_cast<std::size_t>(n));
  }
}

void CContentWriter::WritePoint(double x, double y, const char* op) {
  double tx, ty;
  Transform(x, y, tx, ty);
  Format("%.2f %.2f %s", tx, ty, op);
}

void CContentWriter::BeginSegment() {
  if (m_Segments == 0) {
    // Goes before FlushState because the text object and its decorations change m_Written, and the
    // comparison needs the final values.
    EndText();
    FlushState();
    // A segment after a path that kept its start point starts anew there.
    if (!m_PendingMove && m_HasStart) m_PendingMove = true;
  }
  if (m_PendingMove) {
    WritePoint(m_StartX, m_StartY, "m\n");
    m_PendingMove = false;
    m_CurX = m_StartX;
    m_CurY = m_StartY;
  }
}

void CContentWriter::EndPath() noexcept {
  m_HasStart = false;
  m_PendingMove = false;
  m_Segments = 0;
  m_IsRect = false;
}

// Writes nothing yet; the "m" follows with the first segment. Repeated moves therefore leave just
// the last point, and state operators can still go out before the path begins.
void CContentWriter::MoveTo(double x, double y) noexcept {
  m_StartX = m_CurX = x;
  m_StartY = m_CurY = y;
  m_HasStart = true;
  m_PendingMove = true;
}

void CContentWriter::LineTo(double x, double y) {
  BeginSegment();
  WritePoint(x, y, "l\n");
  m_CurX = x;
  m_CurY = y;
  ++m_Segments;
}

void CContentWriter::Bezier_1_2_3(double x1, double y1, double x2, double y2, double x3, double y3) {
  BeginSegment();
  double p[6];
  Transform(x1, y1, p[0], p[1]);
  Transform(x2, y2, p[2], p[3]);
  Transform(x3, y3, p[4], p[5]);
  Format("%.3f %.3f %.3f %.3f %.3f %.3f c\n", p[0], p[1], p[2], p[3], p[4], p[5]);
  m_CurX = x3;
  m_CurY = y3;
  // A curve counts as two segments because it can enclose an area by itself. ClosePath treats a
  // count of one as a single line, and ClipPath requires at least two.
  m_Segments += 2;
}

void CContentWriter::Bezier_1_3(double x1, double y1, double x3, double y3) {
  BeginSegment();
  double p[4];
  Transform(x1, y1, p[0], p[1]);
  Transform(x3, y3, p[2], p[3]);
  // With "y" the second control point coincides with the end point.
  Format("%.3f %.3f %.3f %.3f y\n", p[0], p[1], p[2], p[3]);
  m_CurX = x3;
  m_CurY = y3;
  m_Segments += 2;
}

void CContentWriter::Bezier_2_3(double x2, double y2, double x3, double y3) {
  BeginSegment();
  double p[4];
  Transform(x2, y2, p[0], p[1]);
  Transform(x3, y3, p[2], p[3]);
  // With "v" the current point serves as the first control point.
  Format("%.3f %.3f %.3f %.3f v\n", p[0], p[1], p[2], p[3]);
  m_CurX = x3;
  m_CurY = y3;
  m_Segments += 2;
}

void CContentWriter::Rectangle(double x, double y, double w, double h) {
  // A rectangle is a subpath of its own: a pending start point is dropped.
  m_PendingMove = false;
  if (m_Segments == 0) {
    EndText();
    FlushState();
  }
  const bool rotated = m_M[1] != 0.0 || m_M[2] != 0.0;
  // "re" can express just an upright rectangle with a fixed direction. Rotation, skew or another
  // draw direction needs separate lines.
  if (!rotated && DrawDirection == 0) {
    double x1, y1, x2, y2;
    Transform(x, y, x1, y1);
    Transform(x + w, y + h, x2, y2);
    // The matrix may flip an axis, so the lower corner is picked after the transformation: with y'
    // = 800 - y, a box at (10, 20) of 100 by 50 becomes 10 730 100 50.
    Format("%.2f %.2f %.2f %.2f re\n", std::fmin(x1, x2), std::fmin(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
    // "re" closes its own subpath, which lets PaintShape leave out the "h".
    m_IsRect = true;
  } else {
    WritePoint(x, y, "m\n");
    if (DrawDirection == 1) {
      WritePoint(x + w, y, "l\n");
      WritePoint(x + w, y + h, "l\n");
      WritePoint(x, y + h, "l\n");
    } else {
      WritePoint(x, y + h, "l\n");
      WritePoint(x + w, y + h, "l\n");
      WritePoint(x + w, y, "l\n");
    }
  }
  m_CurX = x;
  m_CurY = y;
  m_Segments += 4;
}

void CContentWriter::EllipticArcPath(double cx, double cy, double w, double h, double a0, double a1) {
  ArcPath(cx, cy, w * 0.5, h * 0.5, a0, a1);
}

void CContentWriter::CircularArcPath(double cx, double cy, double r, double a0, double a1) {
  ArcPath(cx, cy, r, r, a0, a1);
}

void CContentWriter::ArcPath(double cx, double cy, double rx, double ry, double a0, double a1) {
  // Shift the end angle by whole turns so that the arc runs from a0 to a1 in
  // the draw direction; equal angles give a full turn.
  if (!std::isfinite(a0) || !std::isfinite(a1)) return;
  const bool clockwise = DrawDirection == 1;
  double sweep = a1 - a0;
  if (!clockwise) {
    // From 90 to 0 degrees the sweep of -90 becomes 270. A sweep that is already positive is kept,
    // even beyond a full turn.
    if (sweep <= 0) sweep += 360.0 * (std::floor(-sweep / 360.0) + 1.0);
  } else {
    if (sweep >= 0) sweep -= 360.0 * (std::floor(sweep / 360.0) + 1.0);
  }
  // With y growing downwards the sine is negated, so positive angles still turn counterclockwise
  // on the page.
  const double ySign = m_TopDown ? -1.0 : 1.0;
  // The visual angle of an ellipse as the parameter of its point, kept within
  // half a turn of the angle so that long sweeps stay continuous.
  auto param = [rx, ry](double degrees) {
    const double a = degrees * kDegToRad;
    // For rx = 2, ry = 1 and 45 degrees the parameter is about 63.4 degrees; its point (0.894,
    // 0.894) lies on the 45 degree ray.
    const double t = std::atan2(rx * std::sin(a), ry * std::cos(a));
    return a + std::remainder(t - a, 2.0 * kPi);
  };
  auto point = [&](double t, double& x, double& y) {
    x = cx + rx * std::cos(t);
    y = cy + ySign * ry * std::sin(t);
  };
  double x0, y0;
  double t0 = param(a0);
  point(t0, x0, y0);
  // Without a new subpath, an arc that follows existing segments is joined to them by a line. The
  // request is used up by one arc.
  const bool move = m_NewSubpath || (!m_HasStart && m_Segments == 0);
  m_NewSubpath = false;
  if (move) {
    MoveTo(x0, y0);  // written by the first piece
  } else {
    LineTo(x0, y0);
  }
  double done = 0;
  const double total = std::fabs(sweep);
  const double dir = sweep < 0 ? -1.0 : 1.0;
  // A very long sweep is not worth more than a few turns of pieces.
  std::int32_t guard = 64;
  while (done < total && guard-- > 0) {
    const double step = std::fmin(90.0, total - done);
    done += step;
    const double t1 = param(a0 + dir * done);
    // Control point distance for a circular arc, about 0.5523 for a quarter. It is negative for a
    // clockwise piece, so the formulas below serve both directions.
    const double k = 4.0 / 3.0 * std::tan((t1 - t0) / 4.0);
    const double c1x = cx + rx * (std::cos(t0) - k * std::sin(t0));
    const double c1y = cy + ySign * ry * (std::sin(t0) + k * std::cos(t0));
    double x3, y3;
    point(t1, x3, y3);
    const double c2x = cx + rx * (std::cos(t1) + k * std::sin(t1));
    const double c2y = cy + ySign * ry * (std::sin(t1) - k * std::cos(t1));
    Bezier_1_2_3(c1x, c1y, c2x, c2y, x3, y3);
    t0 = t1;
  }
}

void CContentWriter::PaintShape(std::int32_t fillMode) {
  if (fillMode < 0 || fillMode > fmClose) {
    EndPath();
    return;
  }
  if (m_Segments == 0) {
    if (fillMode < fmNoFill) EndPath();
    return;
  }
  if (fillMode >= fmNoFill) {
    // The subpath is closed; the path stays open for more shapes.
    if (!m_IsRect) Write("h\n", 2);
    return;
  }
  const char* op = kShapeOps[fillMode];
  Write(op, static_cast<std::int32_t>(std::char_traits<char>::length(op)));
  EndPath();
}

void CContentWriter::ClosePath(std::int32_t fillMode) {
  if (fillMode == fmNoFill) {
    m_Segments = 0;
    m_IsRect = false;
    return;
  }
  if (fillMode < 0 || fillMode > fmClose) {
    EndPath();
    return;
  }
  if (m_Segments == 0) return;
  // A single line encloses no area, so it is stroked whichever valid mode was asked for.
  if (m_Segments == 1) {
    Write("S\n", 2);
    EndPath();
    return;
  }
  const char* op = kCloseOps[fillMode];
  Write(op, static_cast<std::int32_t>(std::char_traits<char>::length(op)));
  // After "h" the path remains open, and further subpaths can join it before painting.
  if (fillMode != fmClose) EndPath();
}

void CContentWriter::StrokePath() {
  if (m_Segments > 0) Write("S\n", 2);
  EndPath();
}

void CContentWriter::ClipPath(bool evenOdd, std::int32_t fillMode) {
  if (m_Segments >= 2 && fillMode >= 0 && fillMode <= fmClose) {
    // "W" takes effect with the painting operator that follows, so the two are written together.
    Write(evenOdd ? "W*" : "W", evenOdd ? 2 : 1);
    const char* op = kClipOps[fillMode];
    Write(op, static_cast<std::int32_t>(std::char_traits<char>::length(op)));
  } else if (m_Segments > 0) {
    Write("n\n", 2);  // a path must always be ended before the next one
  }
  // Unlike EndPath this keeps m_HasStart, so a segment that follows without a MoveTo begins at the
  // old start point.
  m_Segments = 0;
  m_PendingMove = false;
  m_IsRect = false;
}

void CContentWriter::SaveGraphicState() {
  // "q" is not allowed inside a path: an unfinished path is dropped.
  if (m_Segments > 0) Write("n\n", 2);
  EndPath();
  // The path has to end first, since BT is not allowed within one. Buffered text goes out before
  // "q", so that it belongs to the outer level and m_Written is current when it is saved.
  EndText();
  Write("q\n", 2);
  m_Saved.push_back({m_State, m_Written});
}

// Ends the clipping text levels on top of the stack and then one level of the caller. Returns
// false if there was nothing to restore.
bool CContentWriter::RestoreGraphicState() {
  EndText();
  // The save levels of clipping text end with the caller's restore.
  bool textClip = false;
  while (!m_Saved.empty() && m_Saved.back().TextClip) {
    if (m_Segments > 0) Write("n\n", 2);
    EndPath();
    Write("Q\n", 2);
    // What the caller asked for since stays asked for.
    m_Written = std::move(m_Saved.back().Written);
    m_Saved.pop_back();
    textClip = true;
  }
  if (m_Saved.empty()) return textClip;
  if (m_Segments > 0) Write("n\n", 2);
  EndPath();
  Write("Q\n", 2);
  // Both halves return together, so the next FlushState compares the old request with what the
  // stream holds after Q.
  m_State = std::move(m_Saved.back().Requested);
  m_Written = std::move(m_Saved.back().Written);
  m_Saved.pop_back();
  return true;
}

} // namespace Tarvoni
