#pragma once

#include <vector>

namespace DOCDRV {

// Two edges of a clip whose positions differ by no more than this act as
// one edge (single-precision epsilon times a hundred, in user units).
constexpr double kPolyCoincidence = 1.192092896e-05;

// Groups coordinate values that lie within the coincidence tolerance of each
// other so that they can be replaced by one value. A group starts at its
// smallest value and takes every following value within the tolerance of
// that start: a group never spans more than the tolerance, so a long run of
// close values cannot drag a coordinate far from where it was.
class CCoincidentValues {
 public:
  explicit CCoincidentValues(std::vector<double> values);
  // The value that stands for v's group: the group's smallest value, itself
  // one of the inputs. v must be one of the values given.
  double Snap(double v) const;
  bool Empty() const { return m_Anchors.empty(); }
  double Lowest() const { return m_Anchors.front(); }
  double Highest() const { return m_Anchors.back(); }

 private:
  std::vector<double> m_Anchors; // ascending, one per group
};

} // namespace DOCDRV
