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

struct TVertex {
  double x, y;
  unsigned cmd;
};

// A vertex closes the shape: an end of polygon with the close flag, or a
// point on the first corner.
bool ClosesAt(const TVertex& v, const TVertex& first) {
  if ((v.cmd & PATH_END_POLY) == PATH_END_POLY && (v.cmd & PATH_FLAG_CLOSE)) return true;
  return Near(v.x, first.x) && Near(v.y, first.y);
}

// The first vertices of the flattened path, at most max of them; the count
// read is one more than max when the path is longer. Curves count as the
// lines they flatten to, so a curved outline whose control points happen to
// lie on a rectangle is no rectangle.
std::uint32_t ReadVertices(CCurveConverter& path, TVertex* out, std::uint32_t max) {
  path.Rewind();
  std::uint32_t n = 0;
  TVertex v;
  while (n <= max && (v.cmd = path.Vertex(&v.x, &v.y)) != PATH_STOP) {
    if (n < max) out[n] = v;
    ++n;
  }
  return n;
}

// The ordered rectangle of n flattened vertices, when they form one.
bool RectangleOf(const TVertex* v, std::uint32_t n, double rect[4]) {
  if (n < 4 || n > 6) return false;
  // The corners are the points of one sub-path: lines on the corners of a
  // rectangle enclose nothing.
  for (std::uint32_t i = 1; i < 4; ++i)
    if (v[i].cmd == PATH_MOVE_TO || !IsVertexCommand(v[i].cmd)) return false;
  if (n >= 5 && !ClosesAt(v[4], v[0])) return false;
  if (n == 6 && !ClosesAt(v[5], v[0])) return false;
  double x1, x2, y1, y2;
  if (Near(v[0].x, v[3].x) && Near(v[0].y, v[1].y) && Near(v[1].x, v[2].x) && Near(v[2].y, v[3].y)) {
    x1 = v[0].x, x2 = v[1].x, y1 = v[0].y, y2 = v[3].y;
  } else if (Near(v[0].x, v[1].x) && Near(v[0].y, v[3].y) && Near(v[2].x, v[3].x) &&
             Near(v[1].y, v[2].y)) {
    x1 = v[0].x, x2 = v[2].x, y1 = v[0].y, y2 = v[1].y;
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
  double x, y;
  src.Rewind();
  for (unsigned cmd; (cmd = src.Vertex(&x, &y)) != PATH_STOP;) {
    if (IsVertexCommand(cmd)) {
      const ClipperLib::IntPoint p(ClipCoordinate(x), ClipCoordinate(y));
      if (cmd == PATH_MOVE_TO) {
        // A sub-path of two points or fewer encloses nothing: it is
        // dropped, not joined to the next polygon, whose shape it would
        // change.
        if (points.size() > 2) out.push_back(points);
        points.clear();
        start = p;
      }
      points.push_back(p);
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

bool IsRectanglePath(CCurveConverter& path, double rect[4]) {
  TVertex v[6];
  return RectangleOf(v, ReadVertices(path, v, 6), rect);
}

bool IsRectangleFill(CCurveConverter& path) {
  TVertex v[6];
  const std::uint32_t n = ReadVertices(path, v, 6);
  double rect[4];
  return n >= 5 && RectangleOf(v, n, rect);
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
