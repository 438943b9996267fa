// Drawing operations of the engine object: paths and their painting,
// coordinate changes, save and restore, line styles, opacity and viewports.
#include <cmath>
#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_matrix.h"
#include "foundation/drv_scan.h"
#include "tarvoni/api/pdf_graphics_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/graphics/drawing_pass.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_gstate_sync.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/pdf_base_adaptor.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
constexpr std::int32_t kNoStartPoint = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 117);
constexpr std::int32_t kNoPathToStroke = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 118);
constexpr std::int32_t kNoPathToClose = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 120);
constexpr std::int32_t kRadiusNotPositive = MakeErrCode(DOCDRV::E_VALUE_ERROR, 164);
constexpr std::uint32_t kRestorePageCoords = 1;  // gfRestorePageCoords
// gfRealTopDownCoords: coordinate changes act on the writer matrix itself,
// so that top-down coordinates stay top-down.
constexpr std::uint32_t kRealTopDownCoords = 2;

using DOCDRV::kDegToRad;
constexpr std::int32_t kMaxDashValues = 64;

double LineScaleOf(const double* m) noexcept {
  const double u = (m[0] + m[2]) * 0.7071067811865476;
  const double v = (m[1] + m[3]) * 0.7071067811865476;
  return std::sqrt(u * u + v * v);
}

double SnapSmall(double v) noexcept { return std::fabs(v) < 0.0001 ? 0.0 : v; }

// Skew angles whose tangent is useless or undefined.
bool IsRightAngleMultiple(double a) noexcept {
  const double m = std::fabs(a);
  return m == 90.0 || m == 180.0 || m == 270.0 || m == 360.0;
}

bool FiniteAll(std::initializer_list<double> values) noexcept {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

} // namespace

void RecordDrawingSessionEnd(CPDFTemplate& target, const TWrittenState& written) {
  const std::uint32_t flags = target.GetUserFlags();
  // Without a flush in this pass the content's state was never taken over.
  if (!(flags & kGSSynchronised)) {
    target.ForgetRecordedContent();
    return;
  }
  // The content written before the session leaves what an earlier session
  // of the pass recorded (or, after the flush, nothing); operators of the
  // caller's own may have set anything else.
  if (written.ExtGStateUnknown) {
    target.ForgetRecordedContent();
    return;
  }
  const DOCDRV::CBaseResource* last = written.ExtGState;
  const auto* gstate = last && last->GetTypeCode() == DOCDRV::otExtGState ? static_cast<const CPDFExtGState*>(last) : nullptr;
  // The values the content now ends with; one the writer does not know
  // (never written since the content was taken over) counts as changed.
  TWrittenGState state;
  state.CharSpacing = static_cast<float>(written.Text.CharSpacing);
  state.DashCount = written.DashUnknown ? 1 : static_cast<std::int32_t>(written.Dash.size());
  state.LineCap = written.LineCap;
  state.LineJoin = written.LineJoin;
  state.LineWidth = written.LineWidth;
  state.MiterLimit = static_cast<float>(written.MiterLimit);
  state.TextRenderMode = written.Text.RenderMode;
  state.HorzScaling = static_cast<float>(written.Text.HorzScaling);
  state.WordSpacing = static_cast<float>(written.Text.WordSpacing);
  target.RecordGStateUse(state, gstate);
  target.StampRecordedContent();
  // The pass goes on: its flush is done, and a later session records again.
  target.SetFlags(flags & (kGSFlushed | kGSSynchronised));
}

void EndDrawingPass(CPDFTemplate& target) { target.ClearFlags(kGSFlushed | kGSSynchronised); }

void ForgetRecordedGStateUse(CPDFTemplate& target) {
  target.ClearFlags(kGSUseMask & ~(kGSFlushed | kGSSynchronised));
}

CContentWriter* CPDF::DrawingTarget() {
  CPDFTemplate* target = OpenTarget();
  if (!target) return nullptr;
  if (m_WriterPage != target || !m_Writer.Attached()) {
    if (!target->CurrentStream()) {
      const std::int32_t rc = target->BeginContent(*this, static_cast<std::uint32_t>(m_AllocBy));
      if (rc < 0) throw DOCDRV::CDrvException(rc);
    }
    // Content this writer drew and recorded at the end of an earlier pass,
    // unchanged since, leaves the recorded line parameters changed and the
    // others at their defaults.
    bool lineStateKnown = false;
    std::uint32_t leftChanged = 0;
    if (!(target->GetUserFlags() & kGSFlushed)) {
      leftChanged = target->GetUserFlags();
      lineStateKnown = (leftChanged & kGSEndStateKnown) && target->RecordedContentUnchanged();
      // Content of an opened or imported page may end with a matrix, saves
      // or a clip in effect, and a page drawn on before may have left an
      // alpha, blend mode or soft mask set: new drawing starts from the
      // default state.
      TWrittenGState unused;
      if (target->FlushGState(*this, unused, m_LineCap, m_LineJoin)) ForgetRecordedGStateUse(*target);
    }
    m_Writer.Attach(target->CurrentStream(), &target->Resources());
    if (lineStateKnown) {
      // The flush wrote the current line cap and join for those the content
      // left changed and cleared its dash; a changed width or miter limit
      // stays unknown.
      m_Writer.AssumeLineState((leftChanged & kGSLineWidth) ? -1.0 : 1.0, (leftChanged & kGSLineCap) ? m_LineCap : 0,
                               (leftChanged & kGSLineJoin) ? m_LineJoin : 0,
                               (leftChanged & kGSMiterLimit) ? -1.0 : 10.0);
    } else if (target->GetContentSize() > target->CurrentStream()->GetSize()) {
      // Content in earlier streams (an imported page, or a page opened again
      // whose old stream could not be drawn into) leaves whatever state it set
      // behind, even when the stream drawn into now is empty: every value is
      // written again before it is used.
      m_Writer.ForgetWrittenState();
    }
    m_WriterPage = target;
    if (m_UncoloredTarget) m_Writer.SuppressColors();
    TDrawState& s = m_Writer.State();
    s.LineWidth = m_LineWidth;
    s.MiterLimit = m_MiterLimit;
    s.LineCap = m_LineCap;
    s.LineJoin = m_LineJoin;
  }
  m_Writer.SetUntaggedTagger(&CPDF::TagUntaggedContent, this);
  m_Writer.DrawDirection = m_DrawDirection;
  m_Writer.State().DrawDirection = m_DrawDirection;
  m_Writer.State().PageCoords = m_PageCoords;
  UpdateWriterMatrix();
  return &m_Writer;
}

void CPDF::PageWriterMatrix(double* w) noexcept {
  const double page[6] = {1, 0, 0, m_PageCoords == 1 ? -1.0 : 1.0, m_OriginX, m_OriginY};
  MultiplyMatrix(m_Writer.State().UserMatrix, page, w);
}

void CPDF::UpdateWriterMatrix() {
  const bool topDown = m_PageCoords == 1;
  if (m_HasDirectMatrix) {
    m_Writer.SetMatrix(m_DirectMatrix, topDown);
    return;
  }
  double w[6];
  PageWriterMatrix(w);
  m_Writer.SetMatrix(w, topDown);
}

void CPDF::FinishDrawing() {
  if (m_Writer.Attached() && m_WriterPage == OpenTarget()) {
    // Save levels still open end here: the state, the text settings
    // included, comes back to what it was before the outermost of them.
    // The page coordinates and the font origin stay, as they do at a
    // restore.
    const bool levelsOpen = m_Writer.SaveDepth() > 0;
    const std::int32_t origin = m_FontOrigin;
    m_Writer.Finish();
    if (levelsOpen) {
      TakeTextGState(m_Writer.State().Text, false);
      m_FontOrigin = origin;
    }
    RecordDrawingSessionEnd(*OpenTarget(), m_Writer.Written());
  }
  m_WriterPage = nullptr;
  m_HasDirectMatrix = false;
  // The coordinate system and the dash pattern belong to the page.
  TDrawState& s = m_Writer.State();
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  std::memcpy(s.UserMatrix, identity, sizeof(identity));
  s.Dash.clear();
  s.DashPhase = 0;
  SyncLineMembers();
}

bool CPDF::FlushDrawing() {
  if (!m_Writer.Attached() || m_WriterPage != OpenTarget()) return false;
  m_Writer.Flush();
  return true;
}

void CPDF::ResumeDrawing(bool rewritten) { m_Writer.Resume(rewritten); }

void CPDF::DropDrawingDocument() noexcept {
  // The pages and the streams the writer points into go with the document.
  m_Writer.Abandon();
  m_TextWalk.reset();
  m_WriterPage = nullptr;
  // Templates, patterns and groups still open go with the document.
  m_ParentFrames.clear();
  m_AutoTemplates.clear();
  m_OpenTemplate = nullptr;
  m_UncoloredTarget = false;
  m_UserTarget = true;
  m_HasDirectMatrix = false;
  m_Writer.State() = TDrawState();
  ForgetDocumentColorSpaces();
  m_ColorSpaces.Clear();
  DropSpotColorDocument();
}

void CPDF::SyncLineMembers() noexcept {
  const TDrawState& s = m_Writer.State();
  m_LineWidth = s.LineWidth;
  m_MiterLimit = s.MiterLimit;
  m_LineCap = s.LineCap;
  m_LineJoin = s.LineJoin;
  m_DrawDirection = s.DrawDirection;
}

template <class F>
std::int32_t CPDF::Draw(const char* operation, F&& step) {
  try {
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, operation);
    return step(*writer);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (...) {
    return SetError(EngineErr::kUnknown, operation);
  }
}

// ---------------------------------------------------------------------------
// Paths

std::int32_t CPDF::MoveTo(double posX, double posY) {
  return Draw("MoveTo", [&](CContentWriter& w) {
    w.MoveTo(posX, posY);
    return 0;
  });
}

std::int32_t CPDF::LineTo(double posX, double posY) {
  return Draw("LineTo", [&](CContentWriter& w) {
    if (!w.HasStartPoint() && w.SegmentCount() == 0) return SetError(kNoStartPoint, "LineTo");
    w.LineTo(posX, posY);
    return 0;
  });
}

std::int32_t CPDF::Bezier_1_2_3(double x1, double y1, double x2, double y2, double x3, double y3) {
  return Draw("Bezier_1_2_3", [&](CContentWriter& w) {
    if (!w.HasStartPoint() && w.SegmentCount() == 0) return SetError(kNoStartPoint, "Bezier_1_2_3");
    w.Bezier_1_2_3(x1, y1, x2, y2, x3, y3);
    return 0;
  });
}

std::int32_t CPDF::Bezier_1_3(double x1, double y1, double x3, double y3) {
  return Draw("Bezier_1_3", [&](CContentWriter& w) {
    if (!w.HasStartPoint() && w.SegmentCount() == 0) return SetError(kNoStartPoint, "Bezier_1_3");
    w.Bezier_1_3(x1, y1, x3, y3);
    return 0;
  });
}

std::int32_t CPDF::Bezier_2_3(double x2, double y2, double x3, double y3) {
  return Draw("Bezier_2_3", [&](CContentWriter& w) {
    if (!w.HasStartPoint() && w.SegmentCount() == 0) return SetError(kNoStartPoint, "Bezier_2_3");
    w.Bezier_2_3(x2, y2, x3, y3);
    return 0;
  });
}

std::int32_t CPDF::Rectangle(double posX, double posY, double width, double height, std::int32_t fillMode) {
  return Draw("Rectangle", [&](CContentWriter& w) {
    w.Rectangle(posX, posY, width, height);
    w.PaintShape(fillMode);
    return 0;
  });
}

std::int32_t CPDF::RoundRect(double posX, double posY, double width, double height, double radius,
                             std::int32_t fillMode) {
  return Draw("RoundRect", [&](CContentWriter& w) {
    if (!(radius > 0) || radius > width * 0.5 || radius > height * 0.5) return SetError(EngineErr::kInvalidValue, "RoundRect");
    const double r = radius;
    const double t = std::sqrt(r * r + (0.55 * r) * (0.55 * r));
    const double p = 0.87621591557 * t, q = 0.48191873723 * t;
    const double xl = posX + r, xr = posX + width - r, yb = posY + r, yt = posY + height - r;
    struct Corner {
      double sx, sy, c1x, c1y, c2x, c2y, ex, ey;
    };
    const Corner ccw[4] = {{xr + r, yt, xr + p, yt + q, xr + q, yt + p, xr, yt + r},
                           {xl, yt + r, xl - q, yt + p, xl - p, yt + q, xl - r, yt},
                           {xl - r, yb, xl - p, yb - q, xl - q, yb - p, xl, yb - r},
                           {xr, yb - r, xr + q, yb - p, xr + p, yb - q, xr + r, yb}};
    const Corner cw[4] = {{xr, yt + r, xr + q, yt + p, xr + p, yt + q, xr + r, yt},
                          {xr + r, yb, xr + p, yb - q, xr + q, yb - p, xr, yb - r},
                          {xl, yb - r, xl - q, yb - p, xl - p, yb - q, xl - r, yb},
                          {xl - r, yt, xl - p, yt + q, xl - q, yt + p, xl, yt + r}};
    const Corner* corners = m_DrawDirection == 1 ? cw : ccw;
    for (int i = 0; i < 4; ++i) {
      const Corner& c = corners[i];
      if (i == 0) {
        w.MoveTo(c.sx, c.sy);
      } else {
        w.LineTo(c.sx, c.sy);
      }
      w.Bezier_1_2_3(c.c1x, c.c1y, c.c2x, c.c2y, c.ex, c.ey);
    }
    w.PaintShape(fillMode);
    return 0;
  });
}

std::int32_t CPDF::RoundRectEx(double posX, double posY, double width, double height, double rWidth,
                               double rHeight, std::int32_t fillMode) {
  return Draw("RoundRectEx", [&](CContentWriter& w) {
    if (!(2 * rWidth > 0) || !(2 * rHeight > 0) || !(width >= 2 * rWidth) || !(height >= 2 * rHeight))
      return SetError(EngineErr::kInvalidValue, "RoundRectEx");
    const double xl = posX + rWidth, xr = posX + width - rWidth;
    double y1 = posY + rHeight, y2 = posY + height - rHeight;
    if (m_PageCoords == 1) std::swap(y1, y2);
    struct Corner {
      double cx, cy, a0, a1;
    };
    const Corner ccw[4] = {{xr, y2, 0, 90}, {xl, y2, 90, 180}, {xl, y1, 180, 270}, {xr, y1, 270, 360}};
    const Corner cw[4] = {{xl, y2, 180, 90}, {xr, y2, 90, 0}, {xr, y1, 0, -90}, {xl, y1, -90, -180}};
    const Corner* corners = m_DrawDirection == 1 ? cw : ccw;
    w.SetNewSubpath();
    for (int i = 0; i < 4; ++i)
      w.EllipticArcPath(corners[i].cx, corners[i].cy, 2 * rWidth, 2 * rHeight, corners[i].a0, corners[i].a1);
    w.PaintShape(fillMode);
    return 0;
  });
}

std::int32_t CPDF::Triangle(double x1, double y1, double x2, double y2, double x3, double y3, std::int32_t fillMode) {
  return Draw("Triangle", [&](CContentWriter& w) {
    w.MoveTo(x1, y1);
    if (m_DrawDirection == 1) {
      w.LineTo(x3, y3);
      w.LineTo(x2, y2);
    } else {
      w.LineTo(x2, y2);
      w.LineTo(x3, y3);
    }
    w.PaintShape(fillMode);
    return 0;
  });
}

std::int32_t CPDF::Ellipse(double posX, double posY, double width, double height, std::int32_t fillMode) {
  return Draw("Ellipse", [&](CContentWriter& w) {
    w.SetNewSubpath();
    w.EllipticArcPath(posX + width * 0.5, posY + height * 0.5, width, height, 0, 360.5);
    w.PaintShape(fillMode);
    return 0;
  });
}

std::int32_t CPDF::DrawCircle(double posX, double posY, double radius, std::int32_t fillMode) {
  return Draw("DrawCircle", [&](CContentWriter& w) {
    if (!(radius > 0)) return SetError(kRadiusNotPositive, "DrawCircle");
    w.SetNewSubpath();
    w.CircularArcPath(posX, posY, radius, 0, 360.0000001192093);
    w.PaintShape(fillMode);
    return 0;
  });
}

// A radius (width, height) of 0 is refused and nothing is drawn: a refused
// call leaves the content and the path as they were, rather than reporting
// an error and adding a degenerate arc anyway.
std::int32_t CPDF::DrawArc(double posX, double posY, double radius, double startAngle, double endAngle) {
  return Draw("DrawArc", [&](CContentWriter& w) {
    if (radius == 0 || !FiniteAll({radius, startAngle, endAngle})) return SetError(EngineErr::kInvalidValue, "DrawArc");
    w.CircularArcPath(posX, posY, radius, startAngle, endAngle);
    return 0;
  });
}

std::int32_t CPDF::DrawArcEx(double posX, double posY, double width, double height, double startAngle,
                             double endAngle) {
  return Draw("DrawArcEx", [&](CContentWriter& w) {
    if (width == 0 || height == 0 || !FiniteAll({width, height, startAngle, endAngle}))
      return SetError(EngineErr::kInvalidValue, "DrawArcEx");
    if (!w.HasStartPoint()) w.SetNewSubpath();
    w.EllipticArcPath(posX, posY, width, height, startAngle, endAngle);
    return 0;
  });
}

std::int32_t CPDF::DrawChord(double posX, double posY, double width, double height, double startAngle,
                             double endAngle, std::int32_t fillMode) {
  return Draw("DrawChord", [&](CContentWriter& w) {
    if (!FiniteAll({startAngle, endAngle})) return SetError(EngineErr::kInvalidValue, "DrawChord");
    w.SetNewSubpath();
    w.EllipticArcPath(posX, posY, width, height, startAngle, endAngle);
    w.PaintShape(fillMode);
    return 0;
  });
}

std::int32_t CPDF::DrawPie(double posX, double posY, double width, double height, double startAngle,
                           double endAngle, std::int32_t fillMode) {
  return Draw("DrawPie", [&](CContentWriter& w) {
    if (!(width > 0) || !(height > 0) || !FiniteAll({startAngle, endAngle}))
      return SetError(EngineErr::kInvalidValue, "DrawPie");
    w.MoveTo(posX, posY);
    w.EllipticArcPath(posX, posY, width, height, startAngle, endAngle);
    w.PaintShape(fillMode);
    return 0;
  });
}

std::int32_t CPDF::ClosePath(std::int32_t fillMode) {
  return Draw("ClosePath", [&](CContentWriter& w) {
    if (fillMode != fmNoFill && w.SegmentCount() == 0) return SetError(kNoPathToClose, "ClosePath");
    w.ClosePath(fillMode);
    return 0;
  });
}

// The older form: the same fill modes, the same work.
std::int32_t CPDF::ClosePath(TPathFillMode fillMode) { return ClosePath(static_cast<std::int32_t>(fillMode)); }

std::int32_t CPDF::StrokePath() {
  return Draw("StrokePath", [&](CContentWriter& w) {
    if (w.SegmentCount() == 0) return SetError(kNoPathToStroke, "StrokePath");
    w.StrokePath();
    return 0;
  });
}

std::int32_t CPDF::ClipPath(std::int32_t clipMode, std::int32_t fillMode) {
  return Draw("ClipPath", [&](CContentWriter& w) {
    w.ClipPath(clipMode == cmEvenOdd, fillMode);
    return 0;
  });
}

// ---------------------------------------------------------------------------
// Coordinates
//
// A coordinate change never writes "cm": the writer maps every point
// itself by its matrix (the user matrix and the page-coordinate
// transform), so that GetMatrix, the line and dash scale and the
// top-down mode all follow one matrix and no save level is needed.

void CPDF::ChangeUserMatrix(const double* t, bool after) {
  double* u = m_Writer.State().UserMatrix;
  if (after) {
    MultiplyMatrix(u, t, u);
  } else {
    MultiplyMatrix(t, u, u);
  }
  // After a coordinate change the y axis points up.
  SetPageCoords(0);
}

void CPDF::ChangeWriterMatrix(const double* t, bool after) {
  if (!m_HasDirectMatrix) {
    PageWriterMatrix(m_DirectMatrix);
    m_HasDirectMatrix = true;
  }
  double* w = m_DirectMatrix;
  if (after) {
    // Applied before the page-coordinate transform P, as a change of the
    // user matrix is (W x P^-1 x t x P): scaling a top-down system keeps
    // its origin at the page corner instead of moving it off the page.
    const double f = m_PageCoords == 1 ? -1.0 : 1.0;
    const double page[6] = {1, 0, 0, f, m_OriginX, m_OriginY};
    const double inverse[6] = {1, 0, 0, f, -m_OriginX, -f * m_OriginY};
    MultiplyMatrix(w, inverse, w);
    MultiplyMatrix(w, t, w);
    MultiplyMatrix(w, page, w);
  } else {
    MultiplyMatrix(t, w, w);
  }
  if (m_Writer.Attached() && m_WriterPage == OpenTarget()) UpdateWriterMatrix();
}

void CPDF::NewUserOrigin(double originX, double originY, double& x0, double& y0) const {
  x0 = originX + m_OriginX;
  y0 = m_PageCoords == 1 ? m_OriginY - originY : originY + m_OriginY;
  // The bottom-up system set after the change adds its own origin (the
  // crop box corner with visible coordinates): counted once, not twice.
  double bx = 0, by = 0, height = 0;
  PageCoordsOrigin(0, bx, by, height);
  x0 -= bx;
  y0 -= by;
}

std::int32_t CPDF::TranslateCoords(double originX, double originY) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "TranslateCoords");
  if (m_GStateFlags & kRealTopDownCoords) {
    const double t[6] = {1, 0, 0, 1, originX, originY};
    ChangeWriterMatrix(t, false);
    return 0;
  }
  double x0 = 0, y0 = 0;
  NewUserOrigin(originX, originY, x0, y0);
  const double t[6] = {1, 0, 0, 1, x0, y0};
  ChangeUserMatrix(t, false);
  return 0;
}

std::int32_t CPDF::RotateCoords(double alpha, double originX, double originY) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "RotateCoords");
  const double s = SnapSmall(std::sin(alpha * kDegToRad));
  const double c = SnapSmall(std::cos(alpha * kDegToRad));
  if (m_GStateFlags & kRealTopDownCoords) {
    const double t[6] = {c, s, -s, c, originX, originY};
    ChangeWriterMatrix(t, false);
    return 0;
  }
  double x0 = 0, y0 = 0;
  NewUserOrigin(originX, originY, x0, y0);
  const double t[6] = {c, s, -s, c, x0, y0};
  ChangeUserMatrix(t, false);
  return 0;
}

std::int32_t CPDF::ScaleCoords(double sx, double sy) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "ScaleCoords");
  if (sx == 0 || sy == 0 || !FiniteAll({sx, sy})) return SetError(EngineErr::kInvalidValue, "ScaleCoords");
  const double t[6] = {sx, 0, 0, sy, 0, 0};
  if (m_GStateFlags & kRealTopDownCoords) {
    ChangeWriterMatrix(t, true);
    return 0;
  }
  ChangeUserMatrix(t, true);
  return 0;
}

std::int32_t CPDF::SkewCoords(double alpha, double beta, double originX, double originY) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "SkewCoords");
  if (IsRightAngleMultiple(alpha) || IsRightAngleMultiple(beta)) return SetError(EngineErr::kInvalidValue, "SkewCoords");
  const double k = m_PageCoords == 1 ? -kDegToRad : kDegToRad;
  if (m_GStateFlags & kRealTopDownCoords) {
    const double t[6] = {1, std::tan(alpha * k), std::tan(beta * k), 1, originX, originY};
    ChangeWriterMatrix(t, false);
    return 0;
  }
  double x0 = 0, y0 = 0;
  NewUserOrigin(originX, originY, x0, y0);
  const double t[6] = {1, std::tan(alpha * k), std::tan(beta * k), 1, x0, y0};
  ChangeUserMatrix(t, false);
  return 0;
}

std::int32_t CPDF::SetMatrix(const TPDFMatrix* matrix) {
  if (!matrix) return SetError(EngineErr::kNullPointer, "SetMatrix");
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "SetMatrix");
  const double t[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->x, matrix->y};
  ChangeUserMatrix(t, false);
  return 0;
}

std::int32_t CPDF::GetMatrix(TPDFMatrix* matrix) {
  if (!matrix) return SetError(EngineErr::kNullPointer, "GetMatrix");
  const double* u = m_Writer.State().UserMatrix;
  *matrix = TPDFMatrix{u[0], u[1], u[2], u[3], u[4], u[5]};
  return 0;
}

// ---------------------------------------------------------------------------
// Graphics state

std::int32_t CPDF::SaveGraphicState() {
  return Draw("SaveGraphicState", [&](CContentWriter& w) {
    StoreTextGState(w.State().Text);
    w.SaveGraphicState();
    return 0;
  });
}

std::int32_t CPDF::RestoreGraphicState() {
  return Draw("RestoreGraphicState", [&](CContentWriter& w) {
    // The settings in force now: the font origin stays unless the page
    // coordinates come back too.
    StoreTextGState(w.State().Text);
    // A restore without a matching save changes nothing.
    if (w.RestoreGraphicState((m_GStateFlags & kRestorePageCoords) != 0)) {
      SyncLineMembers();
      m_PageCoords = w.State().PageCoords;
      m_TopDown = m_PageCoords == 1;
      ApplyPageCoords(m_PageCoords);
      const std::int32_t rc = TakeTextGState(w.State().Text, true);
      if (rc < 0) return SetError(rc, "RestoreGraphicState");
    }
    return 0;
  });
}

std::int32_t CPDF::SetLineDashPattern(const char* dash, std::int32_t phase) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "SetLineDashPattern");
  TDrawState& s = m_Writer.State();
  if (!dash || !*dash) {
    s.Dash.clear();
    s.DashPhase = 0;
    return 0;
  }
  const char* cursor = dash;
  const char* end = dash + std::strlen(dash);
  std::vector<float> values;
  DOCDRV::SkipSpaces(cursor, end);
  float value = 0;
  while (cursor < end && static_cast<std::int32_t>(values.size()) < kMaxDashValues &&
         DOCDRV::ParseFloat(cursor, end, cursor, value)) {
    if (value < 0 || !std::isfinite(value)) return SetError(EngineErr::kInvalidValue, "SetLineDashPattern");
    values.push_back(value);
    DOCDRV::SkipSpaces(cursor, end);
  }
  if (values.empty()) return SetError(EngineErr::kInvalidValue, "SetLineDashPattern");
  const float g = static_cast<float>(LineScaleOf(s.UserMatrix));
  for (float& v : values) v *= g;
  s.Dash = std::move(values);
  s.DashPhase = phase;
  return 0;
}

std::int32_t CPDF::SetLineDashPatternEx(const double* values, std::int32_t numValues, std::int32_t phase) {
  return Draw("SetLineDashPatternEx", [&](CContentWriter& w) {
    TDrawState& s = w.State();
    // No values (a null array or a count of 0) means a solid line.
    if (!values || numValues <= 0) {
      s.Dash.clear();
      s.DashPhase = 0;
      return 0;
    }
    const std::int32_t count = numValues > kMaxDashValues ? kMaxDashValues : numValues;
    for (std::int32_t i = 0; i < count; ++i)
      if (!(values[i] >= 0) || !std::isfinite(values[i])) return SetError(EngineErr::kInvalidValue, "SetLineDashPatternEx");
    const double g = w.LineScale();
    s.Dash.assign(static_cast<std::size_t>(count), 0.0f);
    for (std::int32_t i = 0; i < count; ++i) s.Dash[static_cast<std::size_t>(i)] = static_cast<float>(values[i] * g);
    s.DashPhase = phase;
    return 0;
  });
}

std::int32_t CPDF::ResetLineDashPattern() {
  m_Writer.State().Dash.clear();
  m_Writer.State().DashPhase = 0;
  return 0;
}

// Plain setters: the values are stored as given; the content writer keeps
// the operators it writes within what PDF allows.
std::int32_t CPDF::SetLineWidth(double value) {
  m_LineWidth = m_Writer.State().LineWidth = value;
  return 0;
}

std::int32_t CPDF::SetLineCapStyle(std::int32_t style) {
  m_LineCap = m_Writer.State().LineCap = style;
  return 0;
}

std::int32_t CPDF::SetLineJoinStyle(std::int32_t style) {
  m_LineJoin = m_Writer.State().LineJoin = style;
  return 0;
}

std::int32_t CPDF::SetMiterLimit(double value) {
  // The miter limit of PDF is at least 1.
  if (!(value >= 1)) value = 1.0;
  m_MiterLimit = m_Writer.State().MiterLimit = value;
  return 0;
}

std::int32_t CPDF::SetDrawDirection(std::int32_t direction) {
  m_DrawDirection = m_Writer.State().DrawDirection = direction;
  return 0;
}

// ---------------------------------------------------------------------------
// Opacity

std::int32_t CPDF::SetOpacity(double value) {
  if (!(value >= 0 && value <= 1)) return SetError(EngineErr::kInvalidValue, "SetOpacity");
  m_Opacity = value;
  return 0;
}

} // namespace Tarvoni
