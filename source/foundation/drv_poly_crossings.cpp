#include "foundation/drv_poly_crossings.h"

#include <algorithm>
#include <cmath>

#include "foundation/drv_poly_edge_grid.h"

namespace DOCDRV {

namespace {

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

bool CCrossingFinder::Near(const TFrameEdge& e, double x, double y) const {
  if (x < std::min(e.x0, e.x1) - m_Reach || x > std::max(e.x0, e.x1) + m_Reach) return false;
  if (y < std::min(e.y0, e.y1) - m_Reach || y > std::max(e.y0, e.y1) + m_Reach) return false;
  const double dx = e.x1 - e.x0, dy = e.y1 - e.y0;
  const double len2 = dx * dx + dy * dy;
  if (len2 == 0.0) return false;
  double t = ((x - e.x0) * dx + (y - e.y0) * dy) / len2;
  t = std::min(std::max(t, 0.0), 1.0);
  const double ex = e.x0 + t * dx - x, ey = e.y0 + t * dy - y;
  return ex * ex + ey * ey <= m_Reach * m_Reach;
}

void CCrossingFinder::Resolve(const std::vector<TCrossingQuery>& queries) const {
  std::vector<const TFrameEdge*> near;
  // A handful of crossings (two shapes that overlap once) costs less to
  // check against every edge than building a grid over all of them.
  if (queries.size() <= kDirectQueries) {
    for (const TCrossingQuery& q : queries) {
      near.clear();
      for (const TFrameEdge& e : m_Edges)
        if (Near(e, q.x, q.y)) near.push_back(&e);
      ResolveAmong(q, near);
    }
    return;
  }
  // Only the edges listed in the query's grid cell can be within reach of
  // it. The pad leaves room for the rounding of the grid's own arithmetic,
  // which is far below the reach.
  const CEdgeGrid grid(m_Edges, 2.0 * m_Reach, queries.size());
  for (const TCrossingQuery& q : queries) {
    near.clear();
    for (std::uint32_t id : grid.At(q.x, q.y))
      if (Near(m_Edges[id], q.x, q.y)) near.push_back(&m_Edges[id]);
    ResolveAmong(q, near);
  }
}

void CCrossingFinder::ResolveAmong(const TCrossingQuery& q, const std::vector<const TFrameEdge*>& near) const {
  double best = m_Reach * m_Reach;
  for (std::size_t i = 0; i < near.size(); ++i) {
    const TFrameEdge& e = *near[i];
    const double ex = e.x1 - e.x0, ey = e.y1 - e.y0, elen2 = ex * ex + ey * ey;
    for (std::size_t j = i + 1; j < near.size(); ++j) {
      const TFrameEdge& f = *near[j];
      const double fx = f.x1 - f.x0, fy = f.y1 - f.y0;
      const double denom = ex * fy - ey * fx;
      // Parallel edges (within rounding) have no single crossing: the sine
      // of their angle is below 1e-12. (Frame coordinates stay below 2^62,
      // so these squares cannot overflow.)
      if (denom * denom <= 1e-24 * elen2 * (fx * fx + fy * fy)) continue;
      const double gx = f.x0 - e.x0, gy = f.y0 - e.y0;
      const double t = std::min(std::max((gx * fy - gy * fx) / denom, 0.0), 1.0);
      const double cx = e.x0 + t * ex - q.x, cy = e.y0 + t * ey - q.y;
      const double d2 = cx * cx + cy * cy;
      if (d2 > best) continue;
      best = d2;
      *q.point = CrossingUserPoint(e, f, t);
    }
  }
}

} // namespace DOCDRV
