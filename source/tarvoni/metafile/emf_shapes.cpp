// Rectangles, rounded rectangles, ellipses, arcs, chords and pies. Curved
// outlines become Bezier pieces of at most a quarter turn.
#include <cmath>
#include <cstring>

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
  // The corners are kept inside the box (a corner ellipse larger than the
  // box gives a circle or ellipse of the box): unlimited, the outline
  // would loop far outside the rectangle the record gives, where GDI
  // clamps them.
  double rx = std::fabs(static_cast<double>(r.I32(24))) / 2, ry = std::fabs(static_cast<double>(r.I32(28))) / 2;
  rx = std::min(rx, (box.r - box.l) / 2);
  ry = std::min(ry, (box.b - box.t) / 2);
  if (!m_OutState.InBracket()) m_OutState.FlushFigure();
  const double l = box.l, t = box.t, rr = box.r, b = box.b;
  const auto start = [&](double x, double y) {
    m_OutState.MoveTo(x, y);
    m_OutState.StartFigureAt(x, y);
  };
  if (m_DC.ArcClockwise) {
    // Clockwise from the left edge's top end.
    start(l, t + ry);
    AppendArcFrom(l + rx, t + ry, rx, ry, kPi, kPi / 2, true);
    m_OutState.LineTo(rr - rx, t);
    AppendArcFrom(rr - rx, t + ry, rx, ry, kPi / 2, 0, true);
    m_OutState.LineTo(rr, b - ry);
    AppendArcFrom(rr - rx, b - ry, rx, ry, 0, -kPi / 2, true);
    m_OutState.LineTo(l + rx, b);
    AppendArcFrom(l + rx, b - ry, rx, ry, -kPi / 2, -kPi, true);
  } else {
    // Counter-clockwise from the right edge's top end.
    start(rr, t + ry);
    AppendArcFrom(rr - rx, t + ry, rx, ry, 0, kPi / 2, false);
    m_OutState.LineTo(l + rx, t);
    AppendArcFrom(l + rx, t + ry, rx, ry, kPi / 2, kPi, false);
    m_OutState.LineTo(l, b - ry);
    AppendArcFrom(l + rx, b - ry, rx, ry, kPi, 3 * kPi / 2, false);
    m_OutState.LineTo(rr - rx, b);
    AppendArcFrom(rr - rx, b - ry, rx, ry, 3 * kPi / 2, 2 * kPi, false);
  }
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
  if (type != emrArcTo) m_OutState.FlushFigure();
  const TBox box = ReadBox(r);
  // The bottom edge of the box is outside the ellipse: the vertical radius
  // is taken from one unit less than the box height.
  const double rx = (box.r - box.l) / 2, ry = (box.b - box.t - 1) / 2;
  const bool open = type == emrArc || type == emrArcTo;
  if (open && (rx < 0.01 || ry < 0.01)) return;
  const double cx = box.l + rx, cy = box.t + ry;
  const double a1 = EllipseAngle(r.I32(24) - cx, cy - r.I32(28), rx, ry);
  const double a2 = EllipseAngle(r.I32(32) - cx, cy - r.I32(36), rx, ry);
  // A start or end point at the centre names no direction: no arc.
  if (std::isnan(a1) || std::isnan(a2)) return;
  const bool clockwise = m_DC.ArcClockwise != 0;
  const double sx = cx + rx * std::cos(a1), sy = cy - ry * std::sin(a1);
  if (type == emrPie) {
    m_OutState.MoveTo(cx, cy);
    m_OutState.StartFigureAt(cx, cy);
    m_OutState.LineTo(sx, sy);
  } else if (type == emrArcTo) {
    // ArcTo draws a line from the current position to the arc's start and
    // moves the current position to the arc's end, as GDI and every reader
    // do: otherwise that line would be missing and the next line would
    // start from the point before the arc.
    m_OutState.StartFigureAt(m_DC.CurrentX, m_DC.CurrentY);
    m_OutState.LineTo(sx, sy);
  } else {
    m_OutState.MoveTo(sx, sy);
    m_OutState.StartFigureAt(sx, sy);
  }
  AppendArcFrom(cx, cy, rx, ry, a1, a2, clockwise);
  if (type == emrArcTo) {
    m_DC.CurrentX = static_cast<std::int32_t>(std::lround(cx + rx * std::cos(a2)));
    m_DC.CurrentY = static_cast<std::int32_t>(std::lround(cy - ry * std::sin(a2)));
  }
  // The chord is the line back to the arc's start: drawn out, so that an
  // arc of one curve still closes an area that is filled.
  if (type == emrChord) m_OutState.LineTo(sx, sy);
  if (open) {
    m_OutState.FlushFigure();
  } else {
    m_OutState.ClosePath();
    m_OutState.PaintClosedFigure();
  }
  m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
}

void CEMF::AngleArc(CEMFRecordReader& r) {
  Debug("Arc32");
  if (r.Size() < 28) return;
  const double cx = r.I32(8), cy = r.I32(12), radius = r.U32(16);
  // Whole turns of the start angle change nothing (and would leave no
  // precision for the segments); an infinite angle counts as 0.
  double a1 = std::fmod(SafeFloat(r.U32(20)), 360.0) * kPi / 180;
  double sweep = SafeFloat(r.U32(24)) * kPi / 180;
  if (!std::isfinite(a1)) a1 = 0;
  if (!std::isfinite(sweep)) sweep = 0;
  // A sweep of several turns draws the circle once and ends where the
  // last turn ends.
  if (std::fabs(sweep) > 2 * kPi) sweep = std::copysign(std::fmod(std::fabs(sweep), 2 * kPi) + 2 * kPi, sweep);
  const double a2 = a1 + sweep;
  // As in GDI: a line from the current position to the arc's start, the
  // arc turning by the sweep (a negative one clockwise, whatever the arc
  // direction), and the current position moved to its end. Turning in the
  // arc direction instead would draw three quarters of the circle for a
  // sweep of -90 degrees, and a zero sweep would give a full circle.
  m_OutState.StartFigureAt(m_DC.CurrentX, m_DC.CurrentY);
  m_OutState.LineTo(cx + radius * std::cos(a1), cy - radius * std::sin(a1));
  if (sweep != 0) AppendArcFrom(cx, cy, radius, radius, a1, a2, sweep < 0);
  m_DC.CurrentX = static_cast<std::int32_t>(std::lround(cx + radius * std::cos(a2)));
  m_DC.CurrentY = static_cast<std::int32_t>(std::lround(cy - radius * std::sin(a2)));
  m_OutState.FlushFigure();
  m_OutState.MoveTo(m_DC.CurrentX, m_DC.CurrentY);
}

double CEMF::EllipseAngle(double dx, double dy, double rx, double ry) noexcept {
  double a = std::acos(dx / std::sqrt(dx * dx + dy * dy));
  if (dy < 0) a = -a;
  if (rx == ry) return a;
  const double degrees = std::trunc(std::fabs(a) / 0.017453292519943295 + 0.5);
  if (degrees != 0 && degrees != 90 && degrees != 180) {
    // The parametric angle of the point on the ray, back in its quadrant.
    a = std::atan(rx / ry * std::tan(a));
    if (degrees > 90 && degrees < 180) a -= kPi;
  }
  if (a < 0) a += 2 * kPi;
  return a;
}

void CEMF::AppendArcFrom(double cx, double cy, double rx, double ry, double a1, double a2, bool clockwise) {
  if (std::isnan(a1) || std::isnan(a2)) return;
  constexpr double kQuarter = 1.5707963267948966, kTurn = 6.283185307179586;
  // Equal angles are a full turn.
  if (clockwise) {
    if (a2 > a1) a1 += kTurn * std::ceil((a2 - a1) / kTurn);
    if (a1 == a2) a1 += kTurn;
    while (a1 - a2 >= kQuarter) {
      ArcSegment(cx, cy, rx, ry, a1, a1 - kQuarter);
      a1 -= kQuarter;
    }
  } else {
    if (a1 > a2) a2 += kTurn * std::ceil((a1 - a2) / kTurn);
    if (a1 == a2) a2 += kTurn;
    while (a2 - a1 >= kQuarter) {
      ArcSegment(cx, cy, rx, ry, a1, a1 + kQuarter);
      a1 += kQuarter;
    }
  }
  if (a1 != a2) ArcSegment(cx, cy, rx, ry, a1, a2);
}

void CEMF::ArcSegment(double cx, double cy, double rx, double ry, double a1, double a2) {
  const double h = (a2 - a1) / 2, k = 1.3333333333333333 * (1 - std::cos(h)) / std::sin(h);
  const double c1 = std::cos(a1), s1 = std::sin(a1), c2 = std::cos(a2), s2 = std::sin(a2);
  m_OutState.CurveTo(cx + rx * (c1 - k * s1), cy - ry * (s1 + k * c1), cx + rx * (c2 + k * s2), cy - ry * (s2 - k * c2),
                     cx + rx * c2, cy - ry * s2);
}

double CEMF::SafeFloat(std::uint32_t bits) noexcept {
  // Positive values below 2^-7 (zero included) and the patterns from
  // 0xCF800002 up (negative values from about -4.29e9 on, negative NaNs).
  if (bits + 0x307FFFFEu <= 0x6C7FFFFDu) return 0;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  if (std::isnan(value) || (value > -0.00001f && value < 0.00001f)) return 0;
  return value;
}

} // namespace Tarvoni
