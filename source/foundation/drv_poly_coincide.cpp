#include "foundation/drv_poly_coincide.h"

#include <algorithm>
#include <limits>
#include <new>

namespace DOCDRV {

CCoincidentValues::CCoincidentValues(std::vector<double>& values) {
  if (values.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  // One sort of (value, index) pairs gives every value its group directly,
  // without a search per value afterwards.
  struct TEntry {
    double v;
    std::uint32_t i;
  };
  std::vector<TEntry> sorted(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) sorted[i] = {values[i], static_cast<std::uint32_t>(i)};
  std::sort(sorted.begin(), sorted.end(), [](const TEntry& a, const TEntry& b) { return a.v < b.v; });
  m_Order.resize(values.size());
  double anchor = sorted.front().v;
  m_Lowest = anchor;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    if (sorted[k].v - anchor > kPolyCoincidence) anchor = sorted[k].v;
    values[sorted[k].i] = anchor;
    m_Order[k] = sorted[k].i;
  }
  m_Highest = anchor;
}

} // namespace DOCDRV
