// Rectangles, rounded rectangles, ellipses, arcs, chords and pies. Curved
// outlines become Bezier pieces of at most a quarter turn.
#include <cmath>

#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"
#include "foundation/drv_matrix.h"

namespace Tarvoni {

namespace {

using DOCDRV::kPi;

struct TBox {
  double l, t, r, b;
};

TBox ReadBox(CEMFRecordReader& r) {
  double l = r.I32(8), t = r.I32(12), rr = r.I32(16), b = r.I32(20);
  if (l > rr) std::swap(l, rr);
  if (t > b) std::swap(t, b);
  return {l, t, rr, b};
}

// Angle of a point on the ellipse, counter-clockwise on a y-down device.
double AngleOf(double cx, double cy, double rx, double ry, double x, double y) {
  return std::atan2(-(y - cy) / (ry != 0 ? ry : 1), (x - cx) / (rx != 0 ? rx : 1));
}

// The outline of an EMR_ELLIPSE record: four quarter curves from the right
// end of the horizontal axis through the bottom (from the left end when arcs
// run clockwise), their control points 0.55 of a radius from the ends.
void AppendEllipseOutline(CEMFOutputState& out, const TBox& box, bool clockwise) {
  const double w = box.r - box.l, h = box.b - box.t;
  const double cx = box.l + w / 2, cy = box.t + h / 2, kx = 0.275 * w, ky = 0.275 * h;
  // Clockwise is the same outline mirrored at the vertical axis.
  const double side = clockwise ? -1 : 1;
  const auto x = [&](double offset) { return cx + side * offset; };
  const double rx = w / 2;
  out.MoveTo(x(rx), cy);
  out.StartFigureAt(x(rx), cy);
  out.CurveTo(x(rx), cy + ky, x(kx), box.b, cx, box.b);
  out.CurveTo(x(-kx), box.b, x(-rx), cy + ky, x(-rx), cy);
  out.CurveTo(x(-rx), cy - ky, x(-kx), box.t, cx, box.t);
  out.CurveTo(x(kx), box.t, x(rx), cy - ky, x(rx), cy);
  out.ClosePath();
}

} // namespace

void CEMF::AppendArc(double cx, double cy, double rx, double ry, double a0, double sweep, bool move) {
  auto at = [&](double a, double& x, double& y) {
    x = cx + rx * std::cos(a);
    y = cy - ry * std::sin(a);
  };
  double x, y;
  at(a0, x, y);
  if (move) m_OutState.MoveTo(x, y);
  m_OutState.StartFigureAt(x, y);
  if (!move) m_OutState.LineTo(x, y);
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
  const double d = sweep / pieces, k = 4.0 / 3.0 * std::tan(d / 4);
  double a = a0;
  for (int i = 0; i < pieces; ++i) {
    const double a1 = a + d;
    double x0, y0, x3, y3;
    at(a, x0, y0);
    at(a1, x3, y3);
    const double dx0 = -rx * std::sin(a), dy0 = -ry * std::cos(a);
    const double dx1 = -rx * std::sin(a1), dy1 = -ry * std::cos(a1);
    m_OutState.CurveTo(x0 + k * dx0, y0 + k * dy0, x3 - k * dx1, y3 - k * dy1, x3, y3);
    a = a1;
  }
}

void CEMF::AppendEllipse(double l, double t, double r, double b) {
  AppendArc((l + r) / 2, (t + b) / 2, (r - l) / 2, (b - t) / 2, 0, 2 * kPi, true);
  m_OutState.ClosePath();
}

void CEMF::Rectangle(CEMFRecordReader& r) {
  Debug("Rectangle32");
  if (r.Size() < 24) return;
  const TBox box = ReadBox(r);
  if (!m_OutState.InBracket()) m_OutState.FlushFigure();
  m_OutState.AddRect(box.l, box.t, box.r, box.b);
  // Square corners whatever the pen's caps and joins: butt caps and miter
  // joins for this figure only.
  const std::int32_t cap = m_DC.LineCap, join = m_DC.LineJoin;
  m_DC.LineCap = m_DC.LineJoin = 0;
  m_OutState.PaintClosedFigure();
  m_DC.LineCap = cap;
  m_DC.LineJoin = join;
  m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
}

void CEMF::RoundRect(CEMFRecordReader& r) {
  Debug("RoundRectangle32");
  if (r.Size() < 32) return;
  const TBox box = ReadBox(r);
  double rx = std::fabs(static_cast<double>(r.I32(24))) / 2, ry = std::fabs(static_cast<double>(r.I32(28))) / 2;
  rx = std::min(rx, (box.r - box.l) / 2);
  ry = std::min(ry, (box.b - box.t) / 2);
  if (!m_OutState.InBracket()) m_OutState.FlushFigure();
  // Counter-clockwise from the top edge's right end.
  AppendArc(box.r - rx, box.t + ry, rx, ry, 0, kPi / 2, true);
  AppendArc(box.l + rx, box.t + ry, rx, ry, kPi / 2, kPi / 2, false);
  AppendArc(box.l + rx, box.b - ry, rx, ry, kPi, kPi / 2, false);
  AppendArc(box.r - rx, box.b - ry, rx, ry, 3 * kPi / 2, kPi / 2, false);
  m_OutState.ClosePath();
  m_OutState.PaintClosedFigure();
  m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
}

void CEMF::Ellipse(CEMFRecordReader& r) {
  Debug("Ellipse32");
  if (r.Size() < 24) return;
  const TBox box = ReadBox(r);
  if (!m_OutState.InBracket()) m_OutState.FlushFigure();
  AppendEllipseOutline(m_OutState, box, m_DC.ArcClockwise != 0);
  m_OutState.PaintClosedFigure();
  m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
}

void CEMF::ArcRecord(CEMFRecordReader& r, std::uint32_t type) {
  static constexpr const char* kNames[] = {"Arc32", "Chord32", "Pie32"};
  if (type == emrArcTo) Debug("ArcTo32");
  else Debug(kNames[type - emrArc]);
  if (r.Size() < 40) return;
  const TBox box = ReadBox(r);
  const double cx = (box.l + box.r) / 2, cy = (box.t + box.b) / 2;
  const double rx = (box.r - box.l) / 2, ry = (box.b - box.t) / 2;
  const double a0 = AngleOf(cx, cy, rx, ry, r.I32(24), r.I32(28));
  const double a1 = AngleOf(cx, cy, rx, ry, r.I32(32), r.I32(36));
  double sweep = a1 - a0;
  if (m_DC.ArcClockwise) {
    while (sweep >= 0) sweep -= 2 * kPi;
  } else {
    while (sweep <= 0) sweep += 2 * kPi;
  }
  const bool closed = type == emrChord || type == emrPie;
  if (closed && !m_OutState.InBracket()) m_OutState.FlushFigure();
  if (type == emrPie) {
    m_OutState.MoveTo(cx, cy);
    m_OutState.StartFigureAt(cx, cy);
    AppendArc(cx, cy, rx, ry, a0, sweep, false);
  } else if (type == emrArcTo) {
    m_OutState.StartFigureAt(m_DC.CurrentX, m_DC.CurrentY);
    AppendArc(cx, cy, rx, ry, a0, sweep, false);
  } else {
    AppendArc(cx, cy, rx, ry, a0, sweep, true);
  }
  // The chord is the line back to the arc's start: drawn out, so that an
  // arc of one curve still closes an area that is filled.
  if (type == emrChord) m_OutState.LineTo(cx + rx * std::cos(a0), cy - ry * std::sin(a0));
  if (closed) {
    m_OutState.ClosePath();
    m_OutState.PaintClosedFigure();
  }
  if (type == emrArcTo) {
    m_DC.CurrentX = static_cast<std::int32_t>(std::lround(cx + rx * std::cos(a0 + sweep)));
    m_DC.CurrentY = static_cast<std::int32_t>(std::lround(cy - ry * std::sin(a0 + sweep)));
  }
  m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
}

void CEMF::AngleArc(CEMFRecordReader& r) {
  Debug("Arc32");
  if (r.Size() < 28) return;
  const double cx = r.I32(8), cy = r.I32(12), radius = r.U32(16);
  const double a0 = r.F32(20) * kPi / 180;
  double sweep = r.F32(24) * kPi / 180;
  // A sweep of several turns draws the circle once and ends where the
  // last turn ends.
  if (std::fabs(sweep) > 2 * kPi) sweep = std::copysign(std::fmod(std::fabs(sweep), 2 * kPi) + 2 * kPi, sweep);
  m_OutState.StartFigureAt(m_DC.CurrentX, m_DC.CurrentY);
  AppendArc(cx, cy, radius, radius, a0, sweep, false);
  m_DC.CurrentX = static_cast<std::int32_t>(std::lround(cx + radius * std::cos(a0 + sweep)));
  m_DC.CurrentY = static_cast<std::int32_t>(std::lround(cy - radius * std::sin(a0 + sweep)));
  m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
}

} // namespace Tarvoni
