#pragma once

#include <optional>

#include <agg_curves.h>

#include "quelmir/path/qlm_path_storage.h"

namespace ras {

// Quadratic and cubic Bezier flatteners: AGG's subdivision by distance alone
// (no angle tolerance, no cusp limit), points read out in the order added.
using CCurve3 = agg::curve3_div;
using CCurve4 = agg::curve4_div;

// Reads a CPathStorage and returns the same path with every Bezier segment
// replaced by line-to vertices, one curve at a time into reused point
// blocks. It is the vertex source of stroking, clipping and filling.
class CCurveConverter {
 public:
  // Flatness of the flattened curves in device units.
  static constexpr double kDistanceTolerance = 0.75;
  // A curve whose control polygon spans more than this is flattened with a
  // tolerance that grows with its size, so that its point count stays
  // bounded; such a curve lies almost wholly outside any page raster.
  static constexpr double kMaxExactExtent = 1e8;

  explicit CCurveConverter(CPathStorage* source = nullptr);

  void Attach(CPathStorage* source) { m_Source = source; }
  CPathStorage* Source() const { return m_Source; }
  void Rewind();
  unsigned Vertex(double* x, double* y);
  // Frees the point blocks of both flatteners.
  void FreeBuffers();

  // AGG vertex-source protocol.
  void rewind(unsigned) { Rewind(); }
  unsigned vertex(double* x, double* y) { return Vertex(x, y); }

 private:
  void ResetFlatteners();
  double ScaleFor(double extent) const;

  CPathStorage* m_Source;
  double m_Ctrl2X = 0.0, m_Ctrl2Y = 0.0, m_EndX = 0.0, m_EndY = 0.0;
  double m_LastX = 0.0, m_LastY = 0.0;
  std::optional<CCurve3> m_Curve3;
  std::optional<CCurve4> m_Curve4;
};

} // namespace ras
