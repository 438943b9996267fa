#include "quelmir/clip/qlm_clip_polygons.h"

#include <cmath>
#include <new>

#include "foundation/drv_exception.h"

namespace ras {

namespace {

// Clipper's 64-bit range without its slower 128-bit arithmetic.
constexpr double kMaxClipCoordinate = 1e15;

template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
}

bool Near(double a, double b) { return std::fabs(a - b) <= 0.01; }

bool ClosesAt(const CPathStorage& path, std::uint32_t i, double x0, double y0) {
  double x, y;
  const unsigned cmd = path.GetVertex(i, &x, &y);
  if ((cmd & PATH_END_POLY) == PATH_END_POLY && (cmd & PATH_FLAG_CLOSE)) return true;
  return Near(x, x0) && Near(y, y0);
}

}  // namespace

ClipperLib::cInt ClipCoordinate(double v) {
  double s = v * kClipScale;
  if (std::isnan(s)) s = 0;
  if (s > kMaxClipCoordinate) s = kMaxClipCoordinate;
  if (s < -kMaxClipCoordinate) s = -kMaxClipCoordinate;
  return static_cast<ClipperLib::cInt>(s < 0 ? s - 0.5 : s + 0.5);
}

void CClipPolygons::BuildPolygons(CCurveConverter& src, ClipperLib::Paths& out) {
  out.clear();
  ClipperLib::Path points;
  ClipperLib::IntPoint start;
  bool first = true;
  double x, y;
  src.Rewind();
  for (unsigned cmd; (cmd = src.Vertex(&x, &y)) != PATH_STOP;) {
    if (IsVertexCommand(cmd)) {
      const ClipperLib::IntPoint p(ClipCoordinate(x), ClipCoordinate(y));
      if (cmd == PATH_MOVE_TO) {
        // A sub-path of two points or fewer is no polygon; its points stay
        // at the start of the next one.
        if (!first && points.size() > 2) {
          out.push_back(points);
          points.clear();
        }
        start = p;
      }
      points.push_back(p);
      first = false;
    } else if ((cmd & PATH_END_POLY) == PATH_END_POLY && (cmd & PATH_FLAG_CLOSE)) {
      points.push_back(start);
    }
  }
  if (points.size() > 2) out.push_back(points);
}

void CClipPolygons::IntersectClipPath(CCurveConverter& a, int a_rule, CCurveConverter& b,
                                      int b_rule) {
  Guarded([&] {
    BuildPolygons(a, m_First);
    BuildPolygons(b, m_Second);
    m_Result.clear();
    ClipperLib::Clipper clipper;
    clipper.AddPaths(m_First, ClipperLib::ptSubject, true);
    clipper.AddPaths(m_Second, ClipperLib::ptClip, true);
    clipper.Execute(ClipperLib::ctIntersection, m_Result,
                    a_rule ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero,
                    b_rule ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
  });
}

void CClipPolygons::Release() {
  ClipperLib::Paths().swap(m_First);
  ClipperLib::Paths().swap(m_Second);
  ClipperLib::Paths().swap(m_Result);
}

bool IsRectanglePath(const CPathStorage& path, double rect[4]) {
  const std::uint32_t n = path.Count();
  if (n < 4 || n > 6) return false;
  double x[4], y[4];
  for (std::uint32_t i = 0; i < 4; ++i) path.GetVertex(i, &x[i], &y[i]);
  if (n >= 5 && !ClosesAt(path, 4, x[0], y[0])) return false;
  if (n == 6 && !ClosesAt(path, 5, x[0], y[0])) return false;
  double x1, x2, y1, y2;
  if (Near(x[0], x[3]) && Near(y[0], y[1]) && Near(x[1], x[2]) && Near(y[2], y[3])) {
    x1 = x[0], x2 = x[1], y1 = y[0], y2 = y[3];
  } else if (Near(x[0], x[1]) && Near(y[0], y[3]) && Near(x[2], x[3]) && Near(y[1], y[2])) {
    x1 = x[0], x2 = x[2], y1 = y[0], y2 = y[1];
  } else {
    return false;
  }
  if (!(std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2)))
    return false;
  rect[0] = x1 < x2 ? x1 : x2;
  rect[2] = x1 < x2 ? x2 : x1;
  rect[1] = y1 < y2 ? y1 : y2;
  rect[3] = y1 < y2 ? y2 : y1;
  return true;
}

bool IsRectangleFill(const CPathStorage& path) {
  double rect[4];
  return path.Count() >= 5 && IsRectanglePath(path, rect);
}

CClipRecord& CClipState::OwnRecord(int fill_rule, std::int32_t id) {
  if (!record || record.use_count() > 1) record = std::make_shared<CClipRecord>();
  record->applied = 0;
  record->id = id;
  record->fill_rule = fill_rule;
  record->box[0] = record->box[1] = record->box[2] = record->box[3] = 0;
  return *record;
}

}  // namespace ras
