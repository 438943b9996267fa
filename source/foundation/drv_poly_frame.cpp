#include "foundation/drv_poly_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
  const bool normal = shift >= -1021 && shift <= 1021;
  up = normal ? std::ldexp(1.0, shift) : 0.0;
  down = normal ? std::ldexp(1.0, -shift) : 0.0;
}

double TAxisScale::Frame(double v) const {
  // Subtracting the origin keeps the order of values; scaling by a power of
  // two is exact.
  const double d = halve ? v * 0.5 - origin * 0.5 : v - origin;
  return up != 0.0 ? d * up : std::ldexp(d, shift);
}

double TAxisScale::User(ClipperLib::cInt v) const {
  const double d = down != 0.0 ? static_cast<double>(v) * down : std::ldexp(static_cast<double>(v), -shift);
  return halve ? 2.0 * (d + origin * 0.5) : d + origin;
}

bool CPolyIntegerFrame::Build(const CPolygonSet& subject, const CPolygonSet& clip, int bits) {
  // Every array below is sized once from this count: growing them step by
  // step would copy them and, for large ones, have the heap hand memory back
  // to the system and fault it in again on the next clip.
  std::size_t total = 0;
  for (const CPolygonSet* s : {&subject, &clip})
    ForEachUsableContour(*s, [&](const TPolyContour& c) { total += static_cast<std::size_t>(c.NumVertices); });
  if (total == 0) return false;
  std::vector<double> xs;
  xs.reserve(total);
  double lowY = 0, highY = 0;
  bool any = false;
  for (const CPolygonSet* s : {&subject, &clip})
    ForEachUsableContour(*s, [&](const TPolyContour& c) {
      for (std::int32_t i = 0; i < c.NumVertices; ++i) {
        xs.push_back(c.Vertices[i].x);
        lowY = any ? std::min(lowY, c.Vertices[i].y) : c.Vertices[i].y;
        highY = any ? std::max(highY, c.Vertices[i].y) : c.Vertices[i].y;
        any = true;
      }
    });
  // Edges at x positions within the coincidence tolerance act as one edge:
  // those positions become one value before anything is rounded. Along y
  // the sweep keeps every distinct value, so y values stay as they are.
  CCoincidentValues snapped(xs);
  if (snapped.Lowest() == snapped.Highest() || lowY == highY) return false;
  m_Bits = bits;
  m_X.Fit(snapped.Lowest(), snapped.Highest(), bits);
  m_Y.Fit(lowY, highY, bits);
  m_Points.reserve(total);
  m_Integer.reserve(total);
  AddSet(subject, xs, m_Subject);
  AddSet(clip, xs, m_Clip);
  // The integer x grows with the snapped x, so the values' own order sorts
  // the vertices by X; only runs of equal X are left to sort, by Y and then
  // by input order, so that a look-up finds the first of equal positions.
  m_Order = std::move(snapped.Order());
  for (auto run = m_Order.begin(); run != m_Order.end();) {
    auto end = run + 1;
    while (end != m_Order.end() && m_Integer[*end].X == m_Integer[*run].X) ++end;
    if (end - run > 1)
      std::sort(run, end, [this](std::uint32_t p, std::uint32_t q) {
        return m_Integer[p].Y != m_Integer[q].Y ? m_Integer[p].Y < m_Integer[q].Y : p < q;
      });
    run = end;
  }
  m_Repeated.assign(total, false);
  for (std::size_t k = 1; k < m_Order.size(); ++k) {
    const ClipperLib::IntPoint &p = m_Integer[m_Order[k - 1]], &q = m_Integer[m_Order[k]];
    if (p.X == q.X && p.Y == q.Y) m_Repeated[m_Order[k]] = true;
  }
  return true;
}

void CPolyIntegerFrame::AddSet(const CPolygonSet& set, const std::vector<double>& xs, ClipperLib::Paths& out) {
  ForEachUsableContour(set, [&](const TPolyContour& c) {
    const auto count = static_cast<std::size_t>(c.NumVertices);
    ClipperLib::Path path;
    path.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const TPolyPoint p{xs[m_Points.size()], c.Vertices[i].y};
      path.emplace_back(ToInteger(m_X.Frame(p.x)), ToInteger(m_Y.Frame(p.y)));
      m_Integer.push_back(path.back());
      m_Points.push_back(p);
    }
    m_ContourEnds.push_back(m_Points.size());
    out.push_back(std::move(path));
  });
}

std::vector<TFrameEdge> CPolyIntegerFrame::Edges() const {
  std::vector<TFrameEdge> edges;
  edges.reserve(m_Points.size());
  std::size_t first = 0;
  for (std::size_t end : m_ContourEnds) {
    const TPolyPoint* p = &m_Points[first];
    double x = m_X.Frame(p->x), y = m_Y.Frame(p->y);
    for (std::size_t i = first; i < end; ++i) {
      const TPolyPoint* next = &m_Points[i + 1 < end ? i + 1 : first];
      const double nx = m_X.Frame(next->x), ny = m_Y.Frame(next->y);
      if (p->x != next->x || p->y != next->y) edges.push_back({x, y, nx, ny, *p, *next});
      p = next;
      x = nx;
      y = ny;
    }
    first = end;
  }
  return edges;
}

const TPolyPoint* CPolyIntegerFrame::Lookup(const ClipperLib::IntPoint& pt, THint& hint) const {
  const auto at = [&](std::size_t i) { return m_Integer[i].X == pt.X && m_Integer[i].Y == pt.Y && !m_Repeated[i]; };
  if (hint.first < hint.end) {
    const std::size_t next = hint.at + 1 < hint.end ? hint.at + 1 : hint.first;
    const std::size_t previous = hint.at > hint.first ? hint.at - 1 : hint.end - 1;
    if (at(next)) return &m_Points[hint.at = next];
    if (at(previous)) return &m_Points[hint.at = previous];
  }
  auto it = std::lower_bound(m_Order.begin(), m_Order.end(), pt, [this](std::uint32_t i, const ClipperLib::IntPoint& q) {
    const ClipperLib::IntPoint& p = m_Integer[i];
    return p.X != q.X ? p.X < q.X : p.Y < q.Y;
  });
  if (it == m_Order.end() || m_Integer[*it].X != pt.X || m_Integer[*it].Y != pt.Y) return nullptr;
  hint.at = *it;
  const auto contour = std::upper_bound(m_ContourEnds.begin(), m_ContourEnds.end(), hint.at);
  hint.end = *contour; // every vertex lies before the last contour's end
  hint.first = contour == m_ContourEnds.begin() ? 0 : *(contour - 1);
  return &m_Points[hint.at];
}

void CPolyIntegerFrame::Restore(const ClipperLib::Paths& solution, const std::vector<TPolyPoint*>& outputs) const {
  // Most result vertices are input vertices; the crossings are few, so their
  // list grows as they are met rather than being sized for every vertex.
  std::vector<TCrossingQuery> queries;
  THint hint{0, 0, 0};
  for (std::size_t k = 0; k < solution.size(); ++k) {
    TPolyPoint* out = outputs[k];
    if (!out) continue;
    const ClipperLib::Path& path = solution[k];
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (const TPolyPoint* p = Lookup(path[i], hint)) {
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
  const std::vector<TFrameEdge> edges = Edges();
  CCrossingFinder(edges, CrossingReach(m_Bits)).Resolve(queries);
}

} // namespace DOCDRV
