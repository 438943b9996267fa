#include "foundation/drv_poly_crossings.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace DOCDRV {

namespace {

double EdgeLowestY(const TFrameEdge& e) { return std::fmin(e.y0, e.y1); }
double EdgeHighestY(const TFrameEdge& e) { return std::fmax(e.y0, e.y1); }

double ClampBetween(double v, double a, double b) { return std::fmin(std::fmax(v, std::fmin(a, b)), std::fmax(a, b)); }

// a + t (b - a) for t in [0, 1], without overflow for coordinates near the
// double range (halving and doubling are exact for normal numbers).
double LerpHalved(double a, double b, double t) { return 2.0 * (a * 0.5 + t * (b * 0.5 - a * 0.5)); }

// The crossing in user coordinates. A coordinate that an axis-parallel edge
// fixes is taken from it as it is, so a crossing with a vertical or
// horizontal edge keeps that edge's own value.
TPolyPoint CrossingUserPoint(const TFrameEdge& e, const TFrameEdge& f, double t) {
  double x, y;
  if (e.a.x == e.b.x) x = e.a.x;
  else if (f.a.x == f.b.x) x = f.a.x;
  else x = ClampBetween(LerpHalved(e.a.x, e.b.x, t), e.a.x, e.b.x);
  if (e.a.y == e.b.y) y = e.a.y;
  else if (f.a.y == f.b.y) y = f.a.y;
  else y = ClampBetween(LerpHalved(e.a.y, e.b.y, t), e.a.y, e.b.y);
  return {x, y};
}

} // namespace

CCrossingFinder::CCrossingFinder(std::vector<TFrameEdge> edges, double reach)
    : m_Edges(std::move(edges)), m_Reach(reach) {
  std::sort(m_Edges.begin(), m_Edges.end(),
            [](const TFrameEdge& p, const TFrameEdge& q) { return EdgeLowestY(p) < EdgeLowestY(q); });
}

bool CCrossingFinder::Near(const TFrameEdge& e, double x, double y) const {
  if (x < std::fmin(e.x0, e.x1) - m_Reach || x > std::fmax(e.x0, e.x1) + m_Reach) return false;
  const double dx = e.x1 - e.x0, dy = e.y1 - e.y0;
  const double len2 = dx * dx + dy * dy;
  if (len2 == 0.0) return false;
  double t = ((x - e.x0) * dx + (y - e.y0) * dy) / len2;
  t = std::fmin(std::fmax(t, 0.0), 1.0);
  const double ex = e.x0 + t * dx - x, ey = e.y0 + t * dy - y;
  return ex * ex + ey * ey <= m_Reach * m_Reach;
}

void CCrossingFinder::Resolve(std::vector<TCrossingQuery>& queries) const {
  // One sweep upwards: the edges that reach the height of the current query
  // stay in `active`, so each query looks at a few edges, not at all.
  std::vector<std::size_t> order(queries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) { return queries[p].y < queries[q].y; });
  std::vector<const TFrameEdge*> active, near;
  std::size_t next = 0;
  for (std::size_t qi : order) {
    TCrossingQuery& q = queries[qi];
    while (next < m_Edges.size() && EdgeLowestY(m_Edges[next]) - m_Reach <= q.y) active.push_back(&m_Edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(),
                                [&](const TFrameEdge* e) { return EdgeHighestY(*e) + m_Reach < q.y; }),
                 active.end());
    near.clear();
    for (const TFrameEdge* e : active)
      if (Near(*e, q.x, q.y)) near.push_back(e);
    double best = m_Reach * m_Reach;
    for (std::size_t i = 0; i < near.size(); ++i) {
      const TFrameEdge& e = *near[i];
      const double ex = e.x1 - e.x0, ey = e.y1 - e.y0;
      for (std::size_t j = i + 1; j < near.size(); ++j) {
        const TFrameEdge& f = *near[j];
        const double fx = f.x1 - f.x0, fy = f.y1 - f.y0;
        const double denom = ex * fy - ey * fx;
        // Parallel edges (within rounding) have no single crossing.
        if (std::fabs(denom) <= 1e-12 * std::hypot(ex, ey) * std::hypot(fx, fy)) continue;
        const double gx = f.x0 - e.x0, gy = f.y0 - e.y0;
        const double t = std::fmin(std::fmax((gx * fy - gy * fx) / denom, 0.0), 1.0);
        const double cx = e.x0 + t * ex - q.x, cy = e.y0 + t * ey - q.y;
        const double d2 = cx * cx + cy * cy;
        if (d2 > best) continue;
        best = d2;
        q.point = CrossingUserPoint(e, f, t);
        q.found = true;
      }
    }
  }
}

} // namespace DOCDRV
