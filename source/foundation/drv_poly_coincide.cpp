#include "foundation/drv_poly_coincide.h"

#include <algorithm>

namespace DOCDRV {

CCoincidentValues::CCoincidentValues(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  for (double v : values)
    if (m_Anchors.empty() || v - m_Anchors.back() > kPolyCoincidence) m_Anchors.push_back(v);
}

double CCoincidentValues::Snap(double v) const {
  auto it = std::upper_bound(m_Anchors.begin(), m_Anchors.end(), v);
  return it == m_Anchors.begin() ? v : *(it - 1);
}

} // namespace DOCDRV
