#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/drv_poly_crossings.h"

namespace DOCDRV {

// A uniform grid over the clip's integer frame that lists, for each cell,
// the input edges passing within a given distance of it. A point then has
// to be compared only with the few edges of its own cell instead of with
// every edge that spans its height, which for long crossing edges is most
// of them.
class CEdgeGrid {
 public:
  // pad: how far (frame units) an edge may lie outside a cell and still be
  // listed in it. queries: how many look-ups will follow; the grid grows
  // finer with them, while the number of entries stays proportional to the
  // edges and queries together.
  CEdgeGrid(const std::vector<TFrameEdge>& edges, double pad, std::size_t queries);

  // The edges listed in one cell, as indices into the edges, ascending.
  struct TCell {
    const std::uint32_t* first;
    const std::uint32_t* last;
    const std::uint32_t* begin() const { return first; }
    const std::uint32_t* end() const { return last; }
  };
  // The cell holding (x, y); points outside the grid get its nearest cell.
  TCell At(double x, double y) const {
    const std::size_t c = CellOf(x, y);
    return {m_Ids.data() + m_Start[c], m_Ids.data() + m_Start[c + 1]};
  }

 private:
  struct TAxis {
    double low = 0.0, width = 1.0;
    std::size_t cells = 1;
    std::size_t Index(double v) const;
    double CellLow(std::size_t i) const { return low + static_cast<double>(i) * width; }
  };
  std::size_t CellOf(double x, double y) const { return m_Y.Index(y) * m_X.cells + m_X.Index(x); }
  // Calls f(cell) for every cell the edge passes within pad of.
  template <typename F>
  void ForEachCell(const TFrameEdge& e, F f) const;

  double m_Pad;
  TAxis m_X, m_Y;
  std::vector<std::size_t> m_Start; // per cell, into m_Ids; one more than cells
  std::vector<std::uint32_t> m_Ids;
};

} // namespace DOCDRV
