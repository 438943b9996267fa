#include "foundation/drv_poly_coincide.h"

#include <algorithm>
#include <limits>
#include <new>

namespace DOCDRV {

CCoincidentValues::CCoincidentValues(std::vector<double>& values) {
  if (values.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  // One sort gives every value its group directly, without a search per
  // value afterwards; sorting indices keeps the extra memory small.
  m_Order.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) m_Order[i] = static_cast<std::uint32_t>(i);
  std::sort(m_Order.begin(), m_Order.end(), [&values](std::uint32_t a, std::uint32_t b) {
    return values[a] != values[b] ? values[a] < values[b] : a < b;
  });
  double anchor = values[m_Order.front()];
  m_Lowest = anchor;
  for (std::uint32_t i : m_Order) {
    if (values[i] - anchor > kPolyCoincidence) anchor = values[i];
    values[i] = anchor;
  }
  m_Highest = anchor;
}

} // namespace DOCDRV
