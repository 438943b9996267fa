#include "foundation/drv_poly_frame.h"

#include <algorithm>
#include <cmath>

#include "foundation/drv_poly_coincide.h"

namespace DOCDRV {

namespace {

bool UsableContour(const TPolyContour& c) {
  if (c.NumVertices < 3 || !c.Vertices) return false;
  for (std::int32_t i = 0; i < c.NumVertices; ++i)
    if (!std::isfinite(c.Vertices[i].x) || !std::isfinite(c.Vertices[i].y)) return false;
  return true;
}

template <typename F>
void ForEachUsableContour(const CPolygonSet& s, F f) {
  if (s.NumContours <= 0 || !s.Contours) return;
  for (std::int32_t k = 0; k < s.NumContours; ++k)
    if (UsableContour(s.Contours[k])) f(s.Contours[k]);
}

// How far (in integer units) the library's rounded crossings may lie from
// the edges they come from: its crossings are computed in doubles, whose
// precision at 2^bits is 2^(bits - 52) units, and then rounded.
double CrossingReach(int bits) { return std::ldexp(1.0, std::max(bits - 52, 0) + 4); }

// Frame values lie in [0, 2^bits], well inside the integer range.
ClipperLib::cInt ToInteger(double framed) { return static_cast<ClipperLib::cInt>(std::llround(framed)); }

} // namespace

void TAxisScale::Fit(double lowest, double highest, int bits) {
  origin = lowest;
  double range = highest - lowest;
  halve = !std::isfinite(range);
  if (halve) range = highest * 0.5 - lowest * 0.5;
  int exponent = 0;
  std::frexp(range, &exponent); // range < 2^exponent
  shift = bits - exponent;
}

double TAxisScale::Frame(double v) const {
  // Subtracting the origin keeps the order of values; scaling by a power of
  // two is exact.
  const double d = halve ? v * 0.5 - origin * 0.5 : v - origin;
  return std::ldexp(d, shift);
}

double TAxisScale::User(ClipperLib::cInt v) const {
  const double d = std::ldexp(static_cast<double>(v), -shift);
  return halve ? 2.0 * (d + origin * 0.5) : d + origin;
}

bool CPolyIntegerFrame::Build(const CPolygonSet& subject, const CPolygonSet& clip, int bits) {
  std::vector<double> xs;
  double lowY = 0, highY = 0;
  bool any = false;
  for (const CPolygonSet* s : {&subject, &clip})
    ForEachUsableContour(*s, [&](const TPolyContour& c) {
      for (std::int32_t i = 0; i < c.NumVertices; ++i) {
        xs.push_back(c.Vertices[i].x);
        lowY = any ? std::fmin(lowY, c.Vertices[i].y) : c.Vertices[i].y;
        highY = any ? std::fmax(highY, c.Vertices[i].y) : c.Vertices[i].y;
        any = true;
      }
    });
  if (!any) return false;
  // Edges at x positions within the coincidence tolerance act as one edge:
  // those positions become one value before anything is rounded. Along y
  // the sweep keeps every distinct value, so y values stay as they are.
  const CCoincidentValues snapped(std::move(xs));
  if (snapped.Lowest() == snapped.Highest() || lowY == highY) return false;
  m_Bits = bits;
  m_X.Fit(snapped.Lowest(), snapped.Highest(), bits);
  m_Y.Fit(lowY, highY, bits);
  AddSet(subject, snapped, m_Subject);
  AddSet(clip, snapped, m_Clip);
  std::stable_sort(m_Points.begin(), m_Points.end(), [](const TFramePoint& p, const TFramePoint& q) {
    return p.X != q.X ? p.X < q.X : p.Y < q.Y;
  });
  return true;
}

void CPolyIntegerFrame::AddSet(const CPolygonSet& set, const CCoincidentValues& xs, ClipperLib::Paths& out) {
  std::vector<TPolyPoint> framed; // the contour's vertices in the frame
  ForEachUsableContour(set, [&](const TPolyContour& c) {
    const auto count = static_cast<std::size_t>(c.NumVertices);
    const std::size_t first = m_Points.size();
    ClipperLib::Path path;
    path.reserve(count);
    framed.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const TPolyPoint p{xs.Snap(c.Vertices[i].x), c.Vertices[i].y};
      framed[i] = {m_X.Frame(p.x), m_Y.Frame(p.y)};
      path.emplace_back(ToInteger(framed[i].x), ToInteger(framed[i].y));
      m_Points.push_back({path.back().X, path.back().Y, p});
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t j = i + 1 < count ? i + 1 : 0;
      const TPolyPoint& p = m_Points[first + i].p;
      const TPolyPoint& next = m_Points[first + j].p;
      if (p.x != next.x || p.y != next.y)
        m_Edges.push_back({framed[i].x, framed[i].y, framed[j].x, framed[j].y, p, next});
    }
    out.push_back(std::move(path));
  });
}

const TPolyPoint* CPolyIntegerFrame::Lookup(const ClipperLib::IntPoint& pt) const {
  auto it = std::lower_bound(m_Points.begin(), m_Points.end(), pt, [](const TFramePoint& p, const ClipperLib::IntPoint& q) {
    return p.X != q.X ? p.X < q.X : p.Y < q.Y;
  });
  return it != m_Points.end() && it->X == pt.X && it->Y == pt.Y ? &it->p : nullptr;
}

void CPolyIntegerFrame::Restore(const ClipperLib::Paths& solution, const std::vector<TPolyPoint*>& outputs) const {
  std::size_t vertices = 0;
  for (std::size_t k = 0; k < solution.size(); ++k)
    if (outputs[k]) vertices += solution[k].size();
  std::vector<TCrossingQuery> queries;
  queries.reserve(vertices);
  for (std::size_t k = 0; k < solution.size(); ++k) {
    TPolyPoint* out = outputs[k];
    if (!out) continue;
    const ClipperLib::Path& path = solution[k];
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (const TPolyPoint* p = Lookup(path[i])) {
        out[i] = *p;
        continue;
      }
      out[i] = {m_X.User(path[i].X), m_Y.User(path[i].Y)};
      queries.push_back({static_cast<double>(path[i].X), static_cast<double>(path[i].Y), &out[i]});
    }
  }
  if (queries.empty()) return;
  // The library rounds the crossings of edges to integers; the crossing of
  // the two input edges it lies on is computed again in doubles.
  CCrossingFinder(m_Edges, CrossingReach(m_Bits)).Resolve(queries);
}

} // namespace DOCDRV
