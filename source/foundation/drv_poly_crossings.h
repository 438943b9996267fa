#pragma once

#include <cstddef>
#include <vector>

#include "foundation/drv_poly_clipper.h"

namespace DOCDRV {

// An input edge of a clip, in the integer frame the clipping library works
// in (before rounding) and in user coordinates.
struct TFrameEdge {
  double x0, y0, x1, y1;
  TPolyPoint a, b;
};

// A vertex of the library's result that is no input vertex: where it lies in
// the frame, and the result vertex that receives the crossing found for it.
struct TCrossingQuery {
  double x, y;
  TPolyPoint* point;
};

// Finds, for a result vertex the library computed and rounded to integers,
// the two input edges whose crossing it is, and computes that crossing
// again in doubles from the edges' own user coordinates.
class CCrossingFinder {
 public:
  // reach: how far (frame units) a rounded crossing may lie from the edges
  // it was computed from. The edges must outlive the finder.
  CCrossingFinder(const std::vector<TFrameEdge>& edges, double reach) : m_Edges(edges), m_Reach(reach) {}
  // Overwrites the point of each query for which two edges cross within
  // reach of it; the others keep the point they have.
  void Resolve(const std::vector<TCrossingQuery>& queries) const;

 private:
  // Up to this many queries are checked against every edge directly.
  static constexpr std::size_t kDirectQueries = 8;
  bool Near(const TFrameEdge& e, double x, double y) const;
  // Takes the crossing of two of the near edges closest to the query.
  void ResolveAmong(const TCrossingQuery& q, const std::vector<const TFrameEdge*>& near) const;
  const std::vector<TFrameEdge>& m_Edges;
  double m_Reach;
};

} // namespace DOCDRV
