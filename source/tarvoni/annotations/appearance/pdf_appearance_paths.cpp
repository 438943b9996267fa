// Paths, colours and line endings of appearance streams.
#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "tarvoni/annotations/pdf_markup_annot.h"
#include "tarvoni/content/pdf_arc_curves.h"
#include "tarvoni/document/pdf_output.h"
#include "foundation/drv_matrix.h"

namespace Tarvoni {

namespace {
// Control-point distance of a quarter ellipse drawn with one Bézier curve.
constexpr double kKappa = 0.5522847498;
using DOCDRV::kPi;

double Component(std::uint32_t value, int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; }
} // namespace

// Accepts the corners in any order. False means the box has no width or no height; box is filled
// in either case.
bool RectAppearanceBox(const float* rect, TAppearanceBox& box) {
  box = TAppearanceBox{std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
                       std::max(rect[1], rect[3])};
  return box.x2 > box.x1 && box.y2 > box.y1;
}

// The added 4 keeps negative angles in 0..3: -90 gives -1, then 3. Angles between quarters are cut
// towards zero, so 135 counts as 1.
std::int32_t QuarterTurns(std::int32_t rotate) { return ((rotate / 90) % 4 + 4) % 4; }

std::int32_t AppearanceTurn(const CPDFBaseAnnot& annot) {
  // Viewers keep such an annotation upright themselves.
  if (annot.Flags & afNoRotate) return 0;
  switch (annot.Type) {
    case atFreeText:
    case atCaret:
    case atText:
    case atFileAttach:
    case atStamp: return QuarterTurns(annot.Rotate) * 90;
    default: return 0;
  }
}

bool TurnedAppearanceBox(const CPDFBaseAnnot& annot, TAppearanceBox& box) {
  if (!RectAppearanceBox(annot.Rect, box)) return false;
  const std::int32_t turn = AppearanceTurn(annot);
  if (turn == 0) return true;
  const float w = box.x2 - box.x1, h = box.y2 - box.y1;
  // A turned box starts at the origin, and a quarter or three-quarter turn swaps its sides: 100 by
  // 40 at 90 degrees becomes 40 by 100. An unturned box keeps its page coordinates.
  box = turn % 180 ? TAppearanceBox{0, 0, h, w} : TAppearanceBox{0, 0, w, h};
  return true;
}

void TurnedInsets(const std::vector<float>& rd, std::int32_t turn, double inset[4]) {
  for (int i = 0; i < 4; ++i) inset[i] = 0;
  if (rd.size() != 4) return;
  // Each quarter turn brings the next side of the page to the frame's left.
  const std::int32_t k = QuarterTurns(turn);
  // At 90 degrees k is 1, so the frame's entries 0..3 come from rd 1, 2, 3, 0.
  for (int i = 0; i < 4; ++i) inset[i] = rd[static_cast<std::size_t>((i + k) % 4)];
}

std::vector<TPoint> PointsOf(const std::vector<float>& values) {
  std::vector<TPoint> points;
  points.reserve(values.size() / 2);
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) points.push_back({values[i], values[i + 1]});
  return points;
}

void PutColor(DOCDRV::CStream& out, const TAnnotColor& color, bool stroke) {
  if (color.IsNone()) return;
  const std::uint32_t v = color.Value;
  // Space 0 is RGB with red in the lowest byte, so 0x0000FF fills with 1 0 0. Space 1 is CMYK with
  // cyan in the highest byte; other spaces take the lowest byte as grey.
  if (color.Space == 0)
    PutF(out, stroke ? "%f %f %f RG\n" : "%f %f %f rg\n", Component(v, 0), Component(v, 8), Component(v, 16));
  else if (color.Space == 1)
    PutF(out, stroke ? "%f %f %f %f K\n" : "%f %f %f %f k\n", Component(v, 24), Component(v, 16), Component(v, 8),
         Component(v, 0));
  else
    PutF(out, stroke ? "%f G\n" : "%f g\n", Component(v, 0));
}

void PutLineStyle(DOCDRV::CStream& out, const CPDFBorder& border) {
  PutF(out, "%f w\n", static_cast<double>(border.Width));
  // An explicit dash array wins over the style. Otherwise a dashed border gets dashes and gaps of
  // three line widths: width 2 gives [6].
  if (!border.Dash.empty()) {
    Put(out, "[");
    for (std::size_t i = 0; i < border.Dash.size(); ++i)
      PutF(out, i == 0 ? "%f" : " %f", static_cast<double>(border.Dash[i]));
    Put(out, "] 0 d\n");
  } else if (border.Style == bsDashed && border.Width > 0) {
    // (A dash array of zeros only is invalid: a line of width 0 is solid.)
    PutF(out, "[%f] 0 d\n", 3.0 * static_cast<double>(border.Width));
  }
}

namespace {
thread_local CPathBoundsRecorder* t_Bounds = nullptr;

void Record(double x, double y) {
  if (t_Bounds) t_Bounds->Add(x, y);
}
} // namespace

// Recorders nest: the new one takes over and the destructor puts the outer one back, so they must
// end in reverse order on the thread that made them. Points added meanwhile do not reach the outer
// one.
CPathBoundsRecorder::CPathBoundsRecorder() : m_Outer(t_Bounds) { t_Bounds = this; }

CPathBoundsRecorder::~CPathBoundsRecorder() { t_Bounds = m_Outer; }

void CPathBoundsRecorder::Add(double x, double y) {
  // A NaN or infinite coordinate would spoil the box for good, so the point is left out of it.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (m_Empty) {
    m_Box[0] = m_Box[2] = x;
    m_Box[1] = m_Box[3] = y;
    m_Empty = false;
    return;
  }
  m_Box[0] = std::min(m_Box[0], x);
  m_Box[1] = std::min(m_Box[1], y);
  m_Box[2] = std::max(m_Box[2], x);
  m_Box[3] = std::max(m_Box[3], y);
}

void CPathBoundsRecorder::Get(float* rect, double margin) const {
  rect[0] = static_cast<float>(m_Box[0] - margin);
  rect[1] = static_cast<float>(m_Box[1] - margin);
  rect[2] = static_cast<float>(m_Box[2] + margin);
  rect[3] = static_cast<float>(m_Box[3] + margin);
}

// Measures by drawing: the content goes to a scratch stream that is dropped, while the path
// functions report their points to the recorder made just before. Content without a recorded point
// leaves Rect unchanged.
void CPathBoundsRecorder::FitRect(CPDFBaseAnnot& annot, double margin) {
  CPathBoundsRecorder bounds;
  DOCDRV::CStream scratch(4096);
  annot.DrawAppearanceContent(scratch);
  if (!bounds.Empty()) bounds.Get(annot.Rect, margin);
}

void PutMoveTo(DOCDRV::CStream& out, double x, double y) {
  Record(x, y);
  PutF(out, "%f %f m\n", x, y);
}

void PutLineTo(DOCDRV::CStream& out, double x, double y) {
  Record(x, y);
  PutF(out, "%f %f l\n", x, y);
}

void PutCurveTo(DOCDRV::CStream& out, double x1, double y1, double x2, double y2, double x3, double y3) {
  // The control points count too. A Bézier curve stays within the hull of its four points, so the
  // box may be larger than the curve but not smaller.
  Record(x1, y1);
  Record(x2, y2);
  Record(x3, y3);
  PutF(out, "%f %f %f %f %f %f c\n", x1, y1, x2, y2, x3, y3);
}

// Returns a start point followed by three points per curve (two controls and an end), 3n - 2 in
// all: 4 input points give 10. Fewer than two points give an empty list.
std::vector<TPoint> SmoothStroke(const std::vector<float>& stroke, double tension) {
  const std::vector<TPoint> p = PointsOf(stroke);
  const std::size_t n = p.size();
  std::vector<TPoint> out;
  if (n < 2) return out;
  out.reserve(3 * n - 2);
  auto along = [](TPoint a, double k, TPoint d) { return TPoint{a.x + k * d.x, a.y + k * d.y}; };
  out.push_back(p[0]);
  out.push_back(along(p[0], tension, TPoint{p[1].x - p[0].x, p[1].y - p[0].y}));
  for (std::size_t k = 1; k + 1 < n; ++k) {
    // The tangent through the point runs parallel to its neighbours' chord.
    const double dx = p[k + 1].x - p[k - 1].x, dy = p[k + 1].y - p[k - 1].y;
    const double d = std::hypot(dx, dy);
    // When both neighbours coincide there is no direction; the zero tangent puts both control
    // points on the point itself.
    const TPoint t = d > 0 ? TPoint{dx / d, dy / d} : TPoint{0, 0};
    const double before = std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
    const double after = std::hypot(p[k + 1].x - p[k].x, p[k + 1].y - p[k].y);
    // Each handle is scaled by the segment on its own side: with tension 0.3 and segments of 10
    // and 20 the handles are 3 and 6 long.
    out.push_back(along(p[k], -tension * before, t));
    out.push_back(p[k]);
    out.push_back(along(p[k], tension * after, t));
  }
  out.push_back(along(p[n - 1], -tension, TPoint{p[n - 1].x - p[n - 2].x, p[n - 1].y - p[n - 2].y}));
  out.push_back(p[n - 1]);
  return out;
}

void PutEllipse(DOCDRV::CStream& out, double x1, double y1, double x2, double y2) {
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const double rx = std::fabs(x2 - x1) / 2, ry = std::fabs(y2 - y1) / 2;
  const double kx = rx * kKappa, ky = ry * kKappa;
  PutMoveTo(out, cx + rx, cy);
  PutCurveTo(out, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  PutCurveTo(out, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  PutCurveTo(out, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  PutCurveTo(out, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  Put(out, "h\n");
}

void PutCircle(DOCDRV::CStream& out, double cx, double cy, double r) {
  // Exactly a full turn: four quarters, no remainder.
  constexpr double kFullTurn = 2 * kPi;
  const std::vector<TArcCurve> curves = ArcCurves(cx, cy, r, r, 0, kFullTurn, false, 1);
  if (curves.empty()) return;
  PutMoveTo(out, cx + r, cy);
  for (const TArcCurve& c : curves) PutCurveTo(out, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
  Put(out, "h\n");
}

void PutRoundedRect(DOCDRV::CStream& out, double x, double y, double w, double h, double r) {
  // With r 10, k is about 4.48. r should not exceed half the shorter side, or the straight edges
  // run backwards.
  const double k = r * (1 - kKappa);  // the corner's control points lie k from its ends
  PutMoveTo(out, x + r, y);
  PutLineTo(out, x + w - r, y);
  PutCurveTo(out, x + w - k, y, x + w, y + k, x + w, y + r);
  PutLineTo(out, x + w, y + h - r);
  PutCurveTo(out, x + w, y + h - k, x + w - k, y + h, x + w - r, y + h);
  PutLineTo(out, x + r, y + h);
  PutCurveTo(out, x + k, y + h, x, y + h - k, x, y + h - r);
  PutLineTo(out, x, y + r);
  PutCurveTo(out, x, y + k, x + k, y, x + r, y);
  Put(out, "h\n");
}

void PutPolyline(DOCDRV::CStream& out, const std::vector<TPoint>& points, bool close) {
  if (points.empty()) return;
  PutMoveTo(out, points[0].x, points[0].y);
  // A single point becomes a dot with round caps.
  if (points.size() == 1) PutLineTo(out, points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) PutLineTo(out, points[i].x, points[i].y);
  if (close) Put(out, "h\n");
}

double CloudRadius(const TBorderEffectRecord& be) { return be.Intensity == 1.0f ? 4.5 : 8.5; }

double CloudInset(const TBorderEffectRecord& be, double borderWidth) { return borderWidth / 2 + CloudRadius(be); }

// Takes the old insets out before adding the new room, so a second call does not grow the box
// again: a side from 0 to 100 with insets 5 and room 9 becomes -4 to 104, and stays so when
// repeated with rd now 9.
void GrowRectForCloud(float* rect, std::vector<float>& rd, double room) {
  const float d = static_cast<float>(room);
  float old[4] = {0, 0, 0, 0};
  if (rd.size() == 4) std::copy(rd.begin(), rd.end(), old);
  const float r[4] = {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
                      std::max(rect[1], rect[3])};
  rect[0] = r[0] + old[0] - d;
  rect[1] = r[1] + old[1] - d;
  rect[2] = r[2] - old[2] + d;
  rect[3] = r[3] - old[3] + d;
  rd.assign(4, d);
}

// Ends the path just built. Filling closes open sub-paths by itself, so close only matters where
// the line is drawn; with neither, n drops the path unpainted.
void PutPaint(DOCDRV::CStream& out, bool fill, bool stroke, bool close) {
  if (fill && stroke) PutText(out, close ? "b\n" : "B\n");
  else if (fill) Put(out, "f\n");
  else if (stroke) PutText(out, close ? "s\n" : "S\n");
  else Put(out, "n\n");
}

namespace {
// The sizes of the endings: m the line width (at least 1), b the side of
// an arrow head (an equilateral triangle) and f its height.
struct TEndingSizes {
  double w, m, b, f, R;
  // The initializers run in declaration order, as b needs m and f needs b. At line width 1 they
  // give b 9, f about 7.79 and R 4.5.
  explicit TEndingSizes(double lineWidth)
      : w(lineWidth), m(std::max(lineWidth, 1.0)), b(9 * m), f(std::sqrt(b * b - (b / 2) * (b / 2))), R(4.5 * m) {}
};
} // namespace

// Sizes follow m, so lines thinner than 1 keep the ending of width 1, while the w terms shrink
// with the real width. For a closed arrow at width 2, z.f + z.w is about 17.59.
TLineEndExtent LineEndingExtent(std::int32_t style, double lineWidth) {
  const TEndingSizes z(lineWidth);
  switch (style) {
    case leButt: return {0, 0, 3 * z.m, 0, 3 * z.m};
    case leCircle: return {1, z.w, 0, 6 * z.m, 6 * z.m};
    case leClosedArrow:
    case leOpenArrow: return {0, z.w, 0, z.f + z.w, z.b + 2 * z.w};
    case leDiamond: return {1, z.w, 0, 5.5 * z.m, 5.5 * z.m};
    case leRClosedArrow:
    case leROpenArrow: return {2, 0, 0, z.f + z.w, z.b + 2 * z.w};
    case leSlash: return {1, 0, 7.75 * z.m, 9 * z.m, 7.75 * z.m};
    case leSquare: return {1, z.w, 0, 6 * z.m, 6 * z.m};
    default: return {};
  }
}

// The reach around the end point: the distance to the farthest point of the shape plus half the
// line width. A square at width 1 gives 3 * sqrt(2) + 0.5, about 4.74.
double LineEndExtent(std::int32_t style, double lineWidth) {
  const TEndingSizes z(lineWidth);
  const double m = z.m, half = z.w / 2;
  switch (style) {
    case leButt:
    case leCircle: return 3 * m + half;
    case leClosedArrow:
    case leOpenArrow:
    case leRClosedArrow:
    case leROpenArrow: return std::hypot(z.f + z.w, z.R) + half;
    case leDiamond: return 2.75 * m + half;
    case leSlash: return std::hypot(4.5 * m, 7.75 * m) + half;
    case leSquare: return std::hypot(3 * m, 3 * m) + half;
    default: return half;
  }
}

void PutLineEnding(DOCDRV::CStream& out, std::int32_t style, TPoint tip, TPoint from, double lineWidth,
                   const TAnnotColor& interior, bool atEnd, bool forBounds) {
  // The square of half side 3m encloses the circle of radius 3m, so bounds taken from it cover the
  // circle at any angle of the line.
  if (forBounds && style == leCircle) style = leSquare;
  // The frame of the line: x runs from its start to its end, y to the left
  // of it; the ending's own end point is the origin.
  double dx = atEnd ? tip.x - from.x : from.x - tip.x, dy = atEnd ? tip.y - from.y : from.y - tip.y;
  const double length = std::hypot(dx, dy);
  if (length > 0) {
    dx /= length;
    dy /= length;
  } else {
    // A line without length has no direction; it is taken as running to the right, which avoids a
    // division by 0.
    dx = 1;
    dy = 0;
  }
  const double nx = -dy, ny = dx;
  // Maps frame coordinates to the page: on a line running straight up, at(2, 3) is 3 to the left
  // of the tip and 2 above it.
  auto at = [&](double x, double y) { return TPoint{tip.x + dx * x + nx * y, tip.y + dy * x + ny * y}; };
  const TEndingSizes z(lineWidth);
  const double m = z.m, w = z.w, fw = z.f + z.w, R = z.R;
  const bool filled = !interior.IsNone();
  // Start and end forms mirror each other; both are listed as drawn, from
  // the point each path begins with.
  auto closed = [&](std::initializer_list<TPoint> start, std::initializer_list<TPoint> end) {
    PutPolyline(out, atEnd ? std::vector<TPoint>(end) : std::vector<TPoint>(start), true);
    PutPaint(out, filled, true, true);
  };
  auto open = [&](std::initializer_list<TPoint> start, std::initializer_list<TPoint> end) {
    PutPolyline(out, atEnd ? std::vector<TPoint>(end) : std::vector<TPoint>(start), false);
    Put(out, "S\n");
  };
  switch (style) {
    case leButt: open({at(0, 3 * m), at(0, -3 * m)}, {at(0, 3 * m), at(0, -3 * m)}); break;
    case leCircle: {
      // One arc around the end point; the end ending starts on the side
      // opposite the start ending's (a negative radius).
      const TPoint c = at(0, 0);
      PutCircle(out, c.x, c.y, atEnd ? -3 * m : 3 * m);
      PutPaint(out, filled, true, true);
      break;
    }
    case leClosedArrow:
      // The point sits w inside the line's end and the base fw inside: at width 2 these are 2 and
      // about 17.59, with corners 9 to either side.
      closed({at(w, 0), at(fw, R), at(fw, -R)}, {at(-fw, -R), at(-fw, R), at(-w, 0)});
      break;
    case leDiamond: {
      const double d = 2.75 * m;
      closed({at(-d, 0), at(0, d), at(d, 0), at(0, -d)}, {at(d, 0), at(0, -d), at(-d, 0), at(0, d)});
      break;
    }
    case leOpenArrow: open({at(fw, R), at(w, 0), at(fw, -R)}, {at(-fw, R), at(-w, 0), at(-fw, -R)}); break;
    case leRClosedArrow:
      // The reversed arrow lies beyond the line's end, its point towards the line and its base
      // farthest out.
      closed({at(-fw, -R), at(-fw, R), at(-w, 0)}, {at(w, 0), at(fw, R), at(fw, -R)});
      break;
    case leROpenArrow: open({at(-fw, R), at(-w, 0), at(-fw, -R)}, {at(fw, R), at(w, 0), at(fw, -R)}); break;
    case leSlash:
      // Not mirrored: both ends get the same stroke, at about 60 degrees to the line.
      open({at(-4.5 * m, -7.75 * m), at(4.5 * m, 7.75 * m)}, {at(-4.5 * m, -7.75 * m), at(4.5 * m, 7.75 * m)});
      break;
    case leSquare: {
      const double d = 3 * m;
      closed({at(-d, -d), at(-d, d), at(d, d), at(d, -d)}, {at(d, d), at(d, -d), at(-d, -d), at(-d, d)});
      break;
    }
    default: break;
  }
}

} // namespace Tarvoni
