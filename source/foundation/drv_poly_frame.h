#pragma once

#include <clipper.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/drv_poly_clipper.h"
#include "foundation/drv_poly_crossings.h"

namespace DOCDRV {

// Maps one axis of user coordinates onto the integers of the clipping
// library: v -> (v - origin) * 2^shift, so that the axis's range fills
// [0, 2^bits). Each axis has a scale of its own: an affine map keeps which
// edges cross, and small values next to large ones on the other axis keep
// their precision.
struct TAxisScale {
  double origin = 0.0;
  int shift = 0;
  bool halve = false; // the range exceeds the double range: work on halves
  // 2^shift and 2^-shift where both are normal doubles, else 0. Scaling by
  // a power of two by multiplication rounds exactly as ldexp does, at a
  // fraction of its cost.
  double up = 0.0, down = 0.0;

  void Fit(double lowest, double highest, int bits);
  double Frame(double v) const;
  double User(ClipperLib::cInt v) const;
};

// The two polygon sets of a clip in the library's integer coordinates, and
// the way back: result vertices that are input vertices come back as the
// inputs' own doubles, crossings are computed again in doubles from the
// input edges they lie on.
class CPolyIntegerFrame {
 public:
  // Builds the integer paths. Coordinates within the coincidence tolerance
  // of each other along x become one value first. Returns false when the
  // usable contours enclose no area at all.
  bool Build(const CPolygonSet& subject, const CPolygonSet& clip, int bits);
  const ClipperLib::Paths& Subject() const { return m_Subject; }
  const ClipperLib::Paths& Clip() const { return m_Clip; }
  // Frees the integer paths once the library holds its own copy of them, so
  // that the clip's peak memory stays low.
  void ReleasePaths() {
    ClipperLib::Paths().swap(m_Subject);
    ClipperLib::Paths().swap(m_Clip);
  }
  // Writes the vertices of each solution path, in user coordinates, to the
  // array given for it (room for as many points as the path has); a path
  // whose array is null is skipped.
  void Restore(const ClipperLib::Paths& solution, const std::vector<TPolyPoint*>& outputs) const;

 private:
  // Appends the set's usable contours: paths to out, vertices to m_Points
  // and m_Integer. xs: every usable vertex's snapped x, in input order.
  void AddSet(const CPolygonSet& set, const std::vector<double>& xs, ClipperLib::Paths& out);
  // The vertex found last and the bounds of its contour in m_Points.
  struct THint {
    std::size_t at, first, end;
  };
  // The input vertex at pt (the first in input order where several share
  // it), or null. hint: the vertex found last, updated; the library's
  // result mostly follows the input contours, so the vertices next to it
  // along its contour, in either direction, are tried before searching.
  const TPolyPoint* Lookup(const ClipperLib::IntPoint& pt, THint& hint) const;
  // The input edges, built only when some result vertex is a crossing.
  std::vector<TFrameEdge> Edges() const;

  int m_Bits = 0;
  TAxisScale m_X, m_Y;
  ClipperLib::Paths m_Subject, m_Clip;
  std::vector<TPolyPoint> m_Points;       // usable input vertices (x snapped), contour by contour
  std::vector<std::size_t> m_ContourEnds; // one past each contour's last vertex in m_Points
  std::vector<ClipperLib::IntPoint> m_Integer; // the same vertices in the frame
  std::vector<std::uint32_t> m_Order;     // into both, by X, then Y, then input order
  std::vector<bool> m_Repeated;           // at a position an earlier vertex has too
};

} // namespace DOCDRV
