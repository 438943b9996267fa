#include "foundation/drv_poly_clipper.h"

#include <clipper.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_mempool.h"

namespace DOCDRV {

namespace {

// Pool blocks carry no alignment promise (the pool's unit is its owner's
// choice), so blocks holding doubles or pointers are aligned here.
void* PoolAllocAligned(CMemPool& pool, std::uint64_t size) {
  constexpr std::uint64_t kAlign = alignof(std::max_align_t);
  if (size + kAlign > 0xFFFFFFFFull) throw CDrvException(E_OUT_OF_MEMORY);
  auto p = reinterpret_cast<std::uintptr_t>(pool.Alloc(static_cast<std::uint32_t>(size + kAlign)));
  p = (p + kAlign - 1) & ~static_cast<std::uintptr_t>(kAlign - 1);
  return reinterpret_cast<void*>(p);
}

bool IsEmpty(const CPolygonSet& s) { return s.NumContours <= 0 || !s.Contours; }

bool ContourUsable(const TPolyContour& c) {
  if (c.NumVertices < 3 || !c.Vertices) return false;
  for (std::int32_t i = 0; i < c.NumVertices; ++i)
    if (!std::isfinite(c.Vertices[i].x) || !std::isfinite(c.Vertices[i].y)) return false;
  return true;
}

double MaxMagnitude(const CPolygonSet& s, double m) {
  if (IsEmpty(s)) return m;
  for (std::int32_t k = 0; k < s.NumContours; ++k) {
    const TPolyContour& c = s.Contours[k];
    if (!ContourUsable(c)) continue;
    for (std::int32_t i = 0; i < c.NumVertices; ++i)
      m = std::fmax(m, std::fmax(std::fabs(c.Vertices[i].x), std::fabs(c.Vertices[i].y)));
  }
  return m;
}

// Coordinates are scaled by 2^shift with ldexp: for the tiniest inputs the
// factor itself is beyond the double range, the scaled values never are.
ClipperLib::Paths ToPaths(const CPolygonSet& s, int shift) {
  ClipperLib::Paths paths;
  if (IsEmpty(s)) return paths;
  paths.reserve(static_cast<std::size_t>(s.NumContours));
  for (std::int32_t k = 0; k < s.NumContours; ++k) {
    const TPolyContour& c = s.Contours[k];
    if (!ContourUsable(c)) continue;
    ClipperLib::Path path;
    path.reserve(static_cast<std::size_t>(c.NumVertices));
    for (std::int32_t i = 0; i < c.NumVertices; ++i)
      path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(std::ldexp(c.Vertices[i].x, shift))),
                        static_cast<ClipperLib::cInt>(std::llround(std::ldexp(c.Vertices[i].y, shift))));
    paths.push_back(std::move(path));
  }
  return paths;
}

} // namespace

void CPolygonClipper::AppendContour(CMemPool& pool, CPolygonSet& set, std::int32_t numVertices,
                                    const TPolyPoint* vertices) {
  if (numVertices < 0 || set.NumContours < 0 || set.NumContours == INT32_MAX)
    throw CDrvException(E_OUT_OF_MEMORY);
  std::int32_t count = set.NumContours;
  auto* contours = static_cast<TPolyContour*>(
      PoolAllocAligned(pool, sizeof(TPolyContour) * (static_cast<std::uint64_t>(count) + 1)));
  if (count > 0) std::memcpy(contours, set.Contours, sizeof(TPolyContour) * static_cast<std::size_t>(count));
  auto* copy = static_cast<TPolyPoint*>(
      PoolAllocAligned(pool, sizeof(TPolyPoint) * static_cast<std::uint64_t>(numVertices)));
  if (numVertices > 0) std::memcpy(copy, vertices, sizeof(TPolyPoint) * static_cast<std::size_t>(numVertices));
  contours[count] = TPolyContour{numVertices, copy};
  set.Contours = contours;
  set.NumContours = count + 1;
}

void CPolygonClipper::Clip(CMemPool& pool, TClipOp op, const CPolygonSet& subject,
                           const CPolygonSet& clip, CPolygonSet& result) {
  result.NumContours = 0;
  result.Contours = nullptr;
  bool noSubject = IsEmpty(subject), noClip = IsEmpty(clip);
  if ((noSubject && noClip) || (noSubject && (op == coDifference || op == coIntersection)) ||
      (noClip && op == coIntersection))
    return;

  // Clipper works on integers: scale by a power of two so that the largest
  // coordinate uses about 50 bits, exact for every double below that.
  double magnitude = MaxMagnitude(clip, MaxMagnitude(subject, 0.0));
  if (magnitude == 0.0) return; // only degenerate contours
  int exponent = 0;
  std::frexp(magnitude, &exponent);
  const int shift = 50 - exponent;

  ClipperLib::Paths solution;
  try {
    ClipperLib::Clipper clipper;
    ClipperLib::Paths subj = ToPaths(subject, shift);
    ClipperLib::Paths clp = ToPaths(clip, shift);
    if (!subj.empty()) clipper.AddPaths(subj, ClipperLib::ptSubject, true);
    if (!clp.empty()) clipper.AddPaths(clp, ClipperLib::ptClip, true);
    ClipperLib::ClipType type = op == coIntersection ? ClipperLib::ctIntersection
                                : op == coXor        ? ClipperLib::ctXor
                                : op == coUnion      ? ClipperLib::ctUnion
                                                     : ClipperLib::ctDifference;
    clipper.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  } catch (const std::bad_alloc&) {
    throw CDrvException(E_OUT_OF_MEMORY);
  } catch (const ClipperLib::clipperException&) {
    throw CDrvException(E_UNKNOWN_ERROR);
  }

  std::int32_t kept = 0;
  for (const auto& path : solution)
    if (path.size() > 2) ++kept;
  if (kept == 0) return;
  auto* contours = static_cast<TPolyContour*>(
      PoolAllocAligned(pool, sizeof(TPolyContour) * static_cast<std::uint64_t>(kept)));
  std::int32_t n = 0;
  for (const auto& path : solution) {
    if (path.size() <= 2) continue;
    if (path.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw CDrvException(E_OUT_OF_MEMORY);
    auto* pts = static_cast<TPolyPoint*>(PoolAllocAligned(pool, sizeof(TPolyPoint) * path.size()));
    for (std::size_t i = 0; i < path.size(); ++i)
      pts[i] = TPolyPoint{std::ldexp(static_cast<double>(path[i].X), -shift),
                          std::ldexp(static_cast<double>(path[i].Y), -shift)};
    contours[n++] = TPolyContour{static_cast<std::int32_t>(path.size()), pts};
  }
  result.Contours = contours;
  result.NumContours = n;
}

} // namespace DOCDRV
