#pragma once

#include <clipper.hpp>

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
  // Writes the vertices of each solution path, in user coordinates, to the
  // array given for it (room for as many points as the path has); a path
  // whose array is null is skipped.
  void Restore(const ClipperLib::Paths& solution, const std::vector<TPolyPoint*>& outputs) const;

 private:
  struct TFramePoint {
    ClipperLib::cInt X, Y;
    TPolyPoint p;
  };
  void AddSet(const CPolygonSet& set, const class CCoincidentValues& xs, ClipperLib::Paths& out);
  const TPolyPoint* Lookup(const ClipperLib::IntPoint& pt) const;

  int m_Bits = 0;
  TAxisScale m_X, m_Y;
  ClipperLib::Paths m_Subject, m_Clip;
  std::vector<TFramePoint> m_Points; // sorted by X, then Y
  std::vector<TFrameEdge> m_Edges;
};

} // namespace DOCDRV
