/*
 * Collects polygon edges as cells and prepares them for the sweep that the header's templates
 * perform. Vertices pass a check for unusable values, then the line clipper, and land in the cell
 * store. RewindScanlines closes the last polygon, sorts the cells and sets the first row. A status
 * value tells whether a polygon still needs its closing edge.
 */
#include "quelmir/scanline/qlm_scanline_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/drv_exception.h"

namespace ras {

namespace {

// The cell store allocates through AGG's allocator; its failure is the
// engine's out-of-memory error.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
}

} // namespace

CScanlineRasterizer::CScanlineRasterizer() { Reset(); }

void CScanlineRasterizer::Reset() {
  m_Cells.reset();
  m_Status = STATUS_INITIAL;
  m_Clipper.clip_box(m_ClipX1, m_ClipY1, m_ClipX2, m_ClipY2);
}

void CScanlineRasterizer::SetClipBox(double x1, double y1, double x2, double y2) {
  const auto limit = [](double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, -kMaxCoord, kMaxCoord);
  };
  m_ClipX1 = limit(x1);
  m_ClipY1 = limit(y1);
  m_ClipX2 = limit(x2);
  m_ClipY2 = limit(y2);
  // Cells already collected are dropped here, so the box must be set before a path is added.
  Reset();
}

bool CScanlineRasterizer::Usable(double& x, double& y) {
  if (std::isnan(x) || std::isnan(y)) return false;
  // Infinite coordinates clip like very large ones.
  x = std::clamp(x, -1e30, 1e30);
  y = std::clamp(y, -1e30, 1e30);
  return true;
}

void CScanlineRasterizer::MoveTo(double x, double y) {
  if (!Usable(x, y)) return;
  // Sorted cells belong to a shape already prepared for sweeping, so the next one starts from an
  // empty store.
  if (m_Cells.sorted()) Reset();
  ClosePolygon();
  m_Clipper.move_to(m_StartX = x, m_StartY = y);
  m_Status = STATUS_MOVE_TO;
}

void CScanlineRasterizer::LineTo(double x, double y) {
  if (!Usable(x, y)) return;
  if (m_Status == STATUS_INITIAL) {
    MoveTo(x, y);
    return;
  }
  Guarded([&] { m_Clipper.line_to(m_Cells, x, y); });
  m_Status = STATUS_LINE_TO;
}

void CScanlineRasterizer::ClosePolygon() {
  if (m_Status == STATUS_LINE_TO) {
    Guarded([&] { m_Clipper.line_to(m_Cells, m_StartX, m_StartY); });
    // The changed status keeps a second call from adding the closing edge again.
    m_Status = STATUS_CLOSED;
  }
}

bool CScanlineRasterizer::RewindScanlines() {
  ClosePolygon();  // fills are always closed
  Guarded([&] { m_Cells.sort_cells(); });
  if (m_Cells.total_cells() == 0) return false;
  m_ScanY = m_Cells.min_y();
  return true;
}

} // namespace ras
