#include "foundation/drv_poly_edge_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace DOCDRV {

namespace {

// Upper bound of cells per axis (16M cells at most).
constexpr double kMaxCellsPerAxis = 4096.0;

} // namespace

std::size_t CEdgeGrid::TAxis::Index(double v) const {
  const double i = (v - low) / width;
  if (!(i > 0)) return 0; // a NaN too
  // Truncation is the floor for positive values.
  return i < static_cast<double>(cells - 1) ? static_cast<std::size_t>(i) : cells - 1;
}

template <typename F>
void CEdgeGrid::ForEachCell(const TFrameEdge& e, F f) const {
  const double yLow = std::min(e.y0, e.y1), yHigh = std::max(e.y0, e.y1);
  const double xLow = std::min(e.x0, e.x1), xHigh = std::max(e.x0, e.x1);
  const std::size_t rowFirst = m_Y.Index(yLow - m_Pad), rowLast = m_Y.Index(yHigh + m_Pad);
  for (std::size_t row = rowFirst; row <= rowLast; ++row) {
    // The part of the edge within pad of this row lies between its x at the
    // widened row's bounds (clamped to the edge); a horizontal edge spans
    // its whole x range. x as a function of y is monotone along the edge,
    // so the ends bound every point in between.
    double a = xLow, b = xHigh;
    if (e.y0 != e.y1) {
      const double lo = std::max(m_Y.CellLow(row) - m_Pad, yLow);
      const double hi = std::min(m_Y.CellLow(row + 1) + m_Pad, yHigh);
      // Parameters along the edge rather than a slope: a nearly horizontal
      // edge would make the slope overflow.
      const double dx = e.x1 - e.x0, dy = e.y1 - e.y0;
      const double xa = e.x0 + std::clamp((lo - e.y0) / dy, 0.0, 1.0) * dx;
      const double xb = e.x0 + std::clamp((hi - e.y0) / dy, 0.0, 1.0) * dx;
      a = std::min(xa, xb);
      b = std::max(xa, xb);
    }
    const std::size_t first = m_X.Index(a - m_Pad), last = m_X.Index(b + m_Pad);
    for (std::size_t col = first; col <= last; ++col) f(row * m_X.cells + col);
  }
}

CEdgeGrid::CEdgeGrid(const std::vector<TFrameEdge>& edges, double pad, std::size_t queries) : m_Pad(pad) {
  if (edges.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  double xLow = std::numeric_limits<double>::infinity(), xHigh = -xLow, yLow = xLow, yHigh = -xLow;
  for (const TFrameEdge& e : edges) {
    xLow = std::min({xLow, e.x0, e.x1});
    xHigh = std::max({xHigh, e.x0, e.x1});
    yLow = std::min({yLow, e.y0, e.y1});
    yHigh = std::max({yHigh, e.y0, e.y1});
  }
  // Cells per axis n. An edge enters about n (|dx| / width + |dy| / height)
  // + 1 cells, so the grid holds about n S + E entries (S: the edges'
  // extents relative to the grid's, summed; E: the edge count), and a
  // look-up meets about (n S + E) / n^2 of them. Building and Q look-ups
  // together cost least near the larger of sqrt(Q) and cbrt(2 Q E / S); the
  // caps keep the cell table and the entries proportional to the edges and
  // queries together.
  const double width = xHigh - xLow, height = yHigh - yLow;
  double span = 0.0;
  for (const TFrameEdge& e : edges)
    span += (width > 0 ? std::fabs(e.x1 - e.x0) / width : 0.0) + (height > 0 ? std::fabs(e.y1 - e.y0) / height : 0.0);
  const double q = static_cast<double>(queries), count = static_cast<double>(edges.size());
  double n = std::sqrt(q);
  if (span > 0) n = std::fmax(n, std::cbrt(2.0 * q * count / span));
  n = std::fmin(n, std::fmin(std::sqrt(count + q), kMaxCellsPerAxis));
  if (span > 0) n = std::fmin(n, 4.0 * (count + q) / span);
  n = std::fmax(std::floor(n), 1.0);
  const auto fit = [n](TAxis& axis, double low, double size) {
    axis.low = low;
    axis.cells = size > 0 ? static_cast<std::size_t>(n) : 1;
    axis.width = size > 0 ? size / n : 1.0;
  };
  fit(m_X, xLow, width);
  fit(m_Y, yLow, height);

  // Two passes: count the entries of each cell, then place them from the
  // end of each cell's range backwards, the edges taken last to first, so
  // that each cell's list is ascending and its range starts where the
  // placing stopped.
  const std::size_t cells = m_X.cells * m_Y.cells;
  m_Start.assign(cells + 1, 0);
  for (const TFrameEdge& e : edges) ForEachCell(e, [&](std::size_t c) { ++m_Start[c]; });
  for (std::size_t c = 1; c <= cells; ++c) m_Start[c] += m_Start[c - 1];
  m_Ids.resize(m_Start[cells]);
  for (std::size_t i = edges.size(); i-- > 0;)
    ForEachCell(edges[i], [&](std::size_t c) { m_Ids[--m_Start[c]] = static_cast<std::uint32_t>(i); });
}

} // namespace DOCDRV
