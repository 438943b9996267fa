#pragma once

#include <cstdint>

namespace DOCDRV {

class CMemPool;

struct TPolyPoint {
  double x;
  double y;
};

// A closed contour: the last vertex connects to the first.
struct TPolyContour {
  std::int32_t NumVertices;
  TPolyPoint* Vertices;
};

// A set of contours meant for even-odd filling: outer contours and holes come
// alike, without marks.
struct CPolygonSet {
  std::int32_t NumContours = 0;
  TPolyContour* Contours = nullptr;
};

enum TClipOp : std::int32_t {
  coDifference = 0,   // subject minus clip
  coIntersection = 1,
  coXor = 2,
  coUnion = 3,
};

// Combines two polygon sets. Every block of the result comes from the
// caller's pool, which frees them all at once; the inputs are not changed.
class CPolygonClipper {
 public:
  // Fills result with the contours of subject <op> clip. An exhausted pool
  // throws CDrvException(E_OUT_OF_MEMORY), a clip that fails otherwise
  // CDrvException(E_UNKNOWN_ERROR). result may not be an input.
  static void Clip(CMemPool& pool, TClipOp op, const CPolygonSet& subject,
                   const CPolygonSet& clip, CPolygonSet& result);
  // Appends a pool copy of the vertices as a new contour of the set.
  static void AppendContour(CMemPool& pool, CPolygonSet& set, std::int32_t numVertices,
                            const TPolyPoint* vertices);
};

} // namespace DOCDRV
