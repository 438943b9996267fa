// The cloud of a cloudy border. Each circle is traced from where it meets
// its predecessor, clockwise over the outside past the point where it meets
// its successor; a filled cloud then turns back to that meeting point, so
// that the arcs form one path.
#include "tarvoni/annotations/appearance/pdf_cloudy_border.h"

#include <algorithm>
#include <cmath>

#include "foundation/drv_exception.h"
#include "foundation/drv_matrix.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {

constexpr double kDegree = 0.017453292519943295;
// The step between circle centres in cloud sizes, and the angle from the
// line through two centres that far apart to where their circles meet.
constexpr float kStep = 0.833f;
const double kMeetAngle = std::acos(static_cast<double>(kStep));

// A piece of an arc of at most 90 degrees as one Bézier curve.
void PutArcPiece(DOCDRV::CStream& out, const TPoint& c, double r, double a, double b) {
  const double k = 4.0 / 3.0 * std::tan((b - a) / 4);
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  PutCurveTo(out, c.x + r * (ca - k * sa), c.y + r * (sa + k * ca), c.x + r * (cb + k * sb), c.y + r * (sb - k * cb),
             c.x + r * cb, c.y + r * sb);
}

// An arc of the circle from one angle to another (degrees), clockwise or
// counter-clockwise, begun with a move-to when asked, else continuing the
// path. The pieces end at the quarter angles, so that their control points
// stay inside the circle's box.
void PutArc(DOCDRV::CStream& out, const TPoint& c, double r, double from, double to, bool clockwise, bool moveTo) {
  double sweep = std::fmod(clockwise ? from - to : to - from, 360.0);
  if (sweep < 0) sweep += 360.0;
  if (moveTo) PutMoveTo(out, c.x + r * std::cos(from * kDegree), c.y + r * std::sin(from * kDegree));
  const double dir = clockwise ? -1 : 1;
  double done = 0;
  while (sweep - done > 1e-9) {
    const double at = from + dir * done;
    // The next quarter angle in the arc's direction.
    double quarter = clockwise ? std::ceil(at / 90.0 - 1) * 90.0 : std::floor(at / 90.0 + 1) * 90.0;
    double piece = std::min(std::fabs(quarter - at), sweep - done);
    if (piece < 1e-9) piece = std::min(90.0, sweep - done);
    PutArcPiece(out, c, r, at * kDegree, (at + dir * piece) * kDegree);
    done += piece;
  }
}

// The direction and circle centres of the edge from a to b (single
// precision, as the cloud's points are).
struct TCloudEdge {
  double Angle = 0;
  float Cos = 1, Sin = 0;
  std::int32_t Last = 0;  // the index of the last circle: floor(length / step)
  TPoint Centre(std::int32_t i, float step, const TPoint& a) const {
    return TPoint{static_cast<float>(a.x + i * step * Cos), static_cast<float>(a.y + i * step * Sin)};
  }
};

TCloudEdge Edge(const TPoint& a, const TPoint& b, float step) {
  const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
  TCloudEdge e;
  e.Angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
  e.Cos = static_cast<float>(std::cos(e.Angle));
  e.Sin = static_cast<float>(std::sin(e.Angle));
  const float quotient = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) / step);
  e.Last = static_cast<std::int32_t>(std::floor(quotient));
  // An edge a whole number of steps long would put its last circle on the
  // next vertex, where the two circles do not cross: it ends a circle
  // earlier.
  if (e.Last > 0) {
    const TPoint last = e.Centre(e.Last, step, a);
    if (std::hypot(last.x - b.x, last.y - b.y) < 1e-4) --e.Last;
  }
  return e;
}

// Where the circles around c and the vertex meet on the left of the way from
// c to the vertex, as an angle seen from `from` (radians).
double MeetingAngle(const TPoint& c, const TPoint& vertex, double r, const TPoint& from) {
  TPoint right, left;
  if (IntersectCircles(c, vertex, r, right, left) != 2) throw DOCDRV::CDrvException(EngineErr::kUnknown);
  return std::atan2(left.y - from.y, left.x - from.x);
}

} // namespace

std::int32_t IntersectCircles(const TPoint& c1, const TPoint& c2, double r, TPoint& first, TPoint& second) {
  const double dx = c2.x - c1.x, dy = c2.y - c1.y;
  const double f = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  if (f == 0 || f > 2 * r) return 0;
  const double l = f * f / (2 * f), m = std::sqrt(std::max(0.0, r * r - l * l));
  const double mx = c1.x + dx * l / f, my = c1.y + dy * l / f;
  first = TPoint{static_cast<float>(mx + dy * m / f), static_cast<float>(my - dx * m / f)};
  if (f == 2 * r) return 1;
  second = TPoint{static_cast<float>(mx - dy * m / f), static_cast<float>(my + dx * m / f)};
  return 2;
}

void PutCloudyBorder(DOCDRV::CStream& out, const std::vector<TPoint>& points, float size, bool filled) {
  // Repeated neighbouring points would give circles on one centre, which do
  // not cross: each point is taken once.
  std::vector<TPoint> polygon;
  for (const TPoint& p : points)
    if (polygon.empty() || p.x != polygon.back().x || p.y != polygon.back().y) polygon.push_back(p);
  while (polygon.size() > 1 && polygon.back().x == polygon.front().x && polygon.back().y == polygon.front().y)
    polygon.pop_back();
  const std::size_t n = polygon.size();
  if (n < 2) return;
  const float step = size * kStep, radius = size * 0.5f;
  const double r = radius;
  bool open = false;
  for (std::size_t j = 0; j < n; ++j) {
    const TPoint& a = polygon[j];
    const TPoint& b = polygon[(j + 1) % n];
    const TPoint& p = polygon[(j + n - 1) % n];
    const TCloudEdge edge = Edge(a, b, step), before = Edge(p, a, step);
    // The cloud arrives at a's circle from the last circle of the edge before.
    const double arrive = MeetingAngle(before.Centre(before.Last, step, p), a, r, a);
    double alpha = edge.Angle;
    if (arrive > alpha) alpha += 2 * DOCDRV::kPi;
    const double end = alpha / kDegree + 10;
    const double toNext = (alpha + kMeetAngle) / kDegree;
    const double fromPrev = (alpha + DOCDRV::kPi - kMeetAngle) / kDegree;
    if (!filled) {
      // Each arc a subpath of its own, ending inside the next circle.
      PutArc(out, a, r, arrive / kDegree, end, true, true);
      for (std::int32_t i = 1; i <= edge.Last; ++i) PutArc(out, edge.Centre(i, step, a), r, fromPrev, end, true, true);
      continue;
    }
    PutArc(out, a, r, arrive / kDegree, end, true, !open);
    open = true;
    if (edge.Last == 0) continue;
    PutArc(out, a, r, end, toNext, false, false);
    for (std::int32_t i = 1; i < edge.Last; ++i) {
      const TPoint c = edge.Centre(i, step, a);
      PutArc(out, c, r, fromPrev, end, true, false);
      PutArc(out, c, r, end, toNext, false, false);
    }
    const TPoint last = edge.Centre(edge.Last, step, a);
    PutArc(out, last, r, fromPrev, end, true, false);
    PutArc(out, last, r, end, MeetingAngle(last, b, r, last) / kDegree, false, false);
  }
}

} // namespace Tarvoni
