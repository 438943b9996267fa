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

ClipperLib::cInt TAxisScale::Integer(double v) const { return static_cast<ClipperLib::cInt>(std::llround(Frame(v))); }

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
  ForEachUsableContour(set, [&](const TPolyContour& c) {
    ClipperLib::Path path;
    path.reserve(static_cast<std::size_t>(c.NumVertices));
    for (std::int32_t i = 0; i < c.NumVertices; ++i) {
      const TPolyPoint p{xs.Snap(c.Vertices[i].x), c.Vertices[i].y};
      const TPolyPoint& q = c.Vertices[(i + 1) % c.NumVertices];
      const TPolyPoint next{xs.Snap(q.x), q.y};
      path.emplace_back(m_X.Integer(p.x), m_Y.Integer(p.y));
      m_Points.push_back({path.back().X, path.back().Y, p});
      if (p.x != next.x || p.y != next.y)
        m_Edges.push_back({m_X.Frame(p.x), m_Y.Frame(p.y), m_X.Frame(next.x), m_Y.Frame(next.y), p, next});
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

std::vector<std::vector<TPolyPoint>> CPolyIntegerFrame::Restore(const ClipperLib::Paths& solution) const {
  std::vector<std::vector<TPolyPoint>> contours;
  struct TPending {
    std::size_t contour, vertex;
  };
  std::vector<TPending> pending;
  std::vector<TCrossingQuery> queries;
  for (const ClipperLib::Path& path : solution) {
    if (path.size() <= 2) continue;
    std::vector<TPolyPoint> contour(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (const TPolyPoint* p = Lookup(path[i])) {
        contour[i] = *p;
        continue;
      }
      contour[i] = {m_X.User(path[i].X), m_Y.User(path[i].Y)};
      pending.push_back({contours.size(), i});
      queries.push_back({static_cast<double>(path[i].X), static_cast<double>(path[i].Y)});
    }
    contours.push_back(std::move(contour));
  }
  if (queries.empty()) return contours;
  // The library rounds the crossings of edges to integers; the crossing of
  // the two input edges it lies on is computed again in doubles.
  CCrossingFinder finder(m_Edges, CrossingReach(m_Bits));
  finder.Resolve(queries);
  for (std::size_t i = 0; i < queries.size(); ++i)
    if (queries[i].found) contours[pending[i].contour][pending[i].vertex] = queries[i].point;
  return contours;
}

} // namespace DOCDRV
