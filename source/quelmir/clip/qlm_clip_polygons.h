#pragma once

#include <cstdint>
#include <memory>
#include <polyclipping/clipper.hpp>

#include "quelmir/path/qlm_curve_converter.h"

namespace ras {

// Clip paths are intersected as integer polygons in thousandths of a
// device pixel.
constexpr double kClipScale = 1000.0;

// Rounds half away from zero to thousandths; values beyond what the
// polygon library takes are pinned to its range.
ClipperLib::cInt ClipCoordinate(double v);

// The polygon state of one renderer, shared by every rasterizer it makes:
// the two operands and the result of the last intersection, and the
// counter from which clip identifiers are taken.
class CClipPolygons {
 public:
  // Intersects path a (fill rule a_rule: 0 nonzero, other even-odd) with
  // path b; the result polygons are read with Result().
  void IntersectClipPath(CCurveConverter& a, int a_rule, CCurveConverter& b, int b_rule);
  const ClipperLib::Paths& Result() const { return m_Result; }
  // Frees the operands and the result.
  void Release();
  std::int32_t NextClipId() { return m_NextId++; }

 private:
  static void BuildPolygons(CCurveConverter& src, ClipperLib::Paths& out);

  ClipperLib::Paths m_First, m_Second, m_Result;
  std::int32_t m_NextId = 1;
};

// Whether a flattened path of 4 to 6 vertices is an axis-parallel
// rectangle; rect receives it ordered (x1 <= x2, y1 <= y2). Both tests
// rewind the converter.
bool IsRectanglePath(CCurveConverter& path, double rect[4]);
// The same test for closed paths of 5 or 6 vertices.
bool IsRectangleFill(CCurveConverter& path);

// The clip part of a graphics state: the clip rectangle in device pixels
// and, once a clip path is set, the record holding it as a path. A record
// is owned by the state that set it; a saved state keeps its own.
struct CClipRecord {
  std::uint8_t applied = 0;
  std::int32_t id = 0;
  int fill_rule = 0;
  CPathStorage path;
  int box[4] = {0, 0, 0, 0};
};

struct CClipState {
  float rect[4] = {0, 0, 0, 0};
  std::shared_ptr<CClipRecord> record;

  // A state that changes a record it shares with a saved state gets a copy
  // of its own first.
  CClipRecord& OwnRecord(int fill_rule, std::int32_t id);
  void FreeClip() { record.reset(); }
};

}  // namespace ras
