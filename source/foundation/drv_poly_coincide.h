#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DOCDRV {

// Two edges of a clip whose positions differ by no more than this act as
// one edge (single-precision epsilon times a hundred, in user units).
constexpr double kPolyCoincidence = 1.192092896e-05;

// Groups coordinate values that lie within the coincidence tolerance of each
// other and replaces each by one value for its group. A group starts at its
// smallest value and takes every following value within the tolerance of
// that start: a group never spans more than the tolerance, so a long run of
// close values cannot drag a coordinate far from where it was.
class CCoincidentValues {
 public:
  // Replaces each of the values (not empty) by its group's value: the
  // group's smallest value, itself one of the inputs.
  explicit CCoincidentValues(std::vector<double>& values);
  double Lowest() const { return m_Lowest; }
  double Highest() const { return m_Highest; } // the last group's value
  // The indices of the values, ascending by value (equal values in no
  // particular order); the caller may take it over.
  std::vector<std::uint32_t>& Order() { return m_Order; }

 private:
  std::vector<std::uint32_t> m_Order;
  double m_Lowest = 0.0, m_Highest = 0.0;
};

} // namespace DOCDRV
