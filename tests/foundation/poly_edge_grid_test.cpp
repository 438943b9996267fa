#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/drv_poly_edge_grid.h"

namespace poly_edge_grid_test {

using namespace DOCDRV;

namespace {

constexpr double kFrame = 1152921504606846976.0; // 2^60, the clip's frame
constexpr int kPoints = 4000;

TFrameEdge Edge(double x0, double y0, double x1, double y1) { return {x0, y0, x1, y1, {x0, y0}, {x1, y1}}; }

// Distance from a point to a segment, in long double so that it is the
// reference the grid's own double arithmetic is measured against.
long double Distance(const TFrameEdge& e, double px, double py) {
  const long double dx = static_cast<long double>(e.x1) - e.x0, dy = static_cast<long double>(e.y1) - e.y0;
  const long double len2 = dx * dx + dy * dy;
  long double t = len2 > 0 ? ((px - static_cast<long double>(e.x0)) * dx + (py - static_cast<long double>(e.y0)) * dy) / len2 : 0;
  t = std::min<long double>(std::max<long double>(t, 0), 1);
  const long double ex = e.x0 + t * dx - px, ey = e.y0 + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

std::vector<TFrameEdge> RandomEdges(std::mt19937_64& rng, int count, double length) {
  std::uniform_real_distribution<double> pos(0, kFrame), step(-length, length);
  std::vector<TFrameEdge> edges;
  for (int i = 0; i < count; ++i) {
    const double x = pos(rng), y = pos(rng);
    edges.push_back(Edge(x, y, std::clamp(x + step(rng), 0.0, kFrame), std::clamp(y + step(rng), 0.0, kFrame)));
  }
  return edges;
}

} // namespace

// The cell of a point lists every edge that passes within the pad of it, for
// long, short, axis-parallel and nearly horizontal edges and for grids of
// one cell up to many; the lists are ascending.
TEST(PolygonEdgeGrid, ListsEveryEdgeNearAPointInItsCell) {
  std::mt19937_64 rng(12345);
  struct Case {
    std::string name;
    std::vector<TFrameEdge> edges;
  };
  std::vector<Case> cases = {
      {"long random edges", RandomEdges(rng, 300, kFrame)},
      {"short random edges", RandomEdges(rng, 300, kFrame / 500)},
      {"axis-parallel and nearly horizontal edges",
       {Edge(0, 5e17, kFrame, 5e17), Edge(3e17, 0, 3e17, kFrame), Edge(0, 7e17, kFrame, 7e17 + 3),
        Edge(kFrame, 2e17 + 0.5, 0, 2e17), Edge(1e17, 1e17, 1e17 + 1e5, 9e17), Edge(0, 0, kFrame, kFrame),
        Edge(6e17, 6e17, 6e17 + 1, 6e17 + 1)}},
  };
  std::uniform_real_distribution<double> unit(0, 1), offset(-1, 1);
  // The pad the clip uses, and one near the cell size, where many points
  // lie within the pad of a cell's border.
  for (double pad : {8192.0, kFrame / 300}) {
    for (const Case& c : cases) {
      for (std::size_t queries : {std::size_t{1}, std::size_t{100}, std::size_t{100000}}) {
        SCOPED_TRACE(c.name + ", grid for " + std::to_string(queries) + " queries, pad " + std::to_string(pad));
        const CEdgeGrid grid(c.edges, pad, queries);
        int missed = 0, unordered = 0, checked = 0;
        std::size_t listed = 0;
        for (int k = 0; k < kPoints; ++k) {
          // Points close to an edge, the ones a look-up is for, and a few
          // anywhere (some outside the edges' box).
          const TFrameEdge& e = c.edges[static_cast<std::size_t>(k) % c.edges.size()];
          const double t = unit(rng);
          double x = e.x0 + t * (e.x1 - e.x0) + pad * offset(rng), y = e.y0 + t * (e.y1 - e.y0) + pad * offset(rng);
          if (k % 10 == 0) x = unit(rng) * kFrame * 1.1 - kFrame * 0.05, y = unit(rng) * kFrame * 1.1 - kFrame * 0.05;
          const CEdgeGrid::TCell cell = grid.At(x, y);
          listed += static_cast<std::size_t>(cell.end() - cell.begin());
          if (!std::is_sorted(cell.begin(), cell.end())) ++unordered;
          for (std::size_t i = 0; i < c.edges.size(); ++i) {
            if (Distance(c.edges[i], x, y) > pad) continue;
            ++checked;
            if (!std::binary_search(cell.begin(), cell.end(), static_cast<std::uint32_t>(i))) ++missed;
          }
        }
        EXPECT_GT(checked, kPoints / 2);
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(unordered, 0);
        // A grid for many queries narrows a look-up down to a few edges.
        if (queries == 100000 && c.edges.size() >= 300) {
          EXPECT_LT(listed / kPoints, c.edges.size() / 10);
        }
      }
    }
  }
}

} // namespace poly_edge_grid_test
