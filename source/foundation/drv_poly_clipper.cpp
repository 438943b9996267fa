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
#include "foundation/drv_poly_frame.h"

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

// Contours of 2 vertices or fewer enclose nothing and are dropped. The
// result's arrays come from the pool first; the vertices are then written
// into them directly.
void StoreResult(CMemPool& pool, const CPolyIntegerFrame& frame, const ClipperLib::Paths& solution,
                 CPolygonSet& result) {
  std::size_t kept = 0;
  for (const auto& path : solution)
    if (path.size() > 2) ++kept;
  if (kept == 0) return;
  if (kept > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw CDrvException(E_OUT_OF_MEMORY);
  auto* contours = static_cast<TPolyContour*>(
      PoolAllocAligned(pool, sizeof(TPolyContour) * static_cast<std::uint64_t>(kept)));
  std::vector<TPolyPoint*> arrays(solution.size(), nullptr);
  std::int32_t n = 0;
  for (std::size_t k = 0; k < solution.size(); ++k) {
    const ClipperLib::Path& path = solution[k];
    if (path.size() <= 2) continue;
    if (path.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw CDrvException(E_OUT_OF_MEMORY);
    arrays[k] = static_cast<TPolyPoint*>(PoolAllocAligned(pool, sizeof(TPolyPoint) * path.size()));
    contours[n++] = TPolyContour{static_cast<std::int32_t>(path.size()), arrays[k]};
  }
  frame.Restore(solution, arrays);
  result.Contours = contours;
  result.NumContours = n;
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

  // The clipping library works on integers. 60 bits per axis leave it the
  // headroom its own arithmetic needs (it accepts up to 62) while keeping
  // apart coordinates that differ by more than the coincidence tolerance
  // over ranges up to about 1e13.
  try {
    CPolyIntegerFrame frame;
    if (!frame.Build(subject, clip, 60)) return; // only degenerate contours
    ClipperLib::Paths solution;
    {
      ClipperLib::Clipper clipper;
      if (!frame.Subject().empty()) clipper.AddPaths(frame.Subject(), ClipperLib::ptSubject, true);
      if (!frame.Clip().empty()) clipper.AddPaths(frame.Clip(), ClipperLib::ptClip, true);
      frame.ReleasePaths();
      ClipperLib::ClipType type = op == coIntersection ? ClipperLib::ctIntersection
                                  : op == coXor        ? ClipperLib::ctXor
                                  : op == coUnion      ? ClipperLib::ctUnion
                                                       : ClipperLib::ctDifference;
      // The library catches whatever fails inside its sweep and reports it
      // only by returning false, with an empty solution; handing that on
      // would pass a failed clip off as an empty region. Short of an
      // exhausted allocation (which the library swallows too, so it cannot
      // be told apart here) no input is known to make it fail.
      if (!clipper.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
        throw CDrvException(E_UNKNOWN_ERROR);
    }
    StoreResult(pool, frame, solution, result);
  } catch (const std::bad_alloc&) {
    throw CDrvException(E_OUT_OF_MEMORY);
  } catch (const ClipperLib::clipperException&) {
    throw CDrvException(E_UNKNOWN_ERROR);
  }
}

} // namespace DOCDRV
