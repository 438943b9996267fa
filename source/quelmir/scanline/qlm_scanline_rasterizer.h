#pragma once

#include <agg_rasterizer_cells_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>

#include "quelmir/path/qlm_path_storage.h"
#include "quelmir/scanline/qlm_coverage.h"

namespace ras {

enum TFillRule { FILL_NONZERO = 0, FILL_EVEN_ODD = 1 };

// Scanline conversion: AGG's cell store (cells of one pixel, 1/256-pixel
// precision) and line clipper, swept into scanlines through an installed
// coverage function instead of a gamma table. Lines are clipped in double
// precision before they become integer cells, so coordinates far outside
// the clip box (or not finite) never overflow the cell arithmetic.
class CScanlineRasterizer {
 public:
  // Default clip box half-size in pixels: the largest that keeps 1/256
  // subpixel coordinates well inside 32-bit cell arithmetic.
  static constexpr double kMaxCoord = 4194304.0;

  CScanlineRasterizer();

  void Reset();
  void SetClipBox(double x1, double y1, double x2, double y2);
  // {x1, y1, x2, y2}: nothing outside it is drawn.
  void GetClipBox(double box[4]) const {
    box[0] = m_ClipX1, box[1] = m_ClipY1, box[2] = m_ClipX2, box[3] = m_ClipY2;
  }
  void SetFillRule(int rule) { m_FillRule = rule; }
  int FillRule() const { return m_FillRule; }
  void SetCoverageFunction(TCoverageFunction f) { m_Coverage = f; }
  TCoverageFunction CoverageFunction() const { return m_Coverage; }

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void ClosePolygon();
  // Adds every vertex of a vertex source (curves already flattened).
  template <class VertexSource>
  void AddPath(VertexSource& source, unsigned path_id = 0);

  // Sorts the cells and starts the sweep; false when nothing was drawn.
  bool RewindScanlines();
  int MinX() const { return m_Cells.min_x(); }
  int MinY() const { return m_Cells.min_y(); }
  int MaxX() const { return m_Cells.max_x(); }
  int MaxY() const { return m_Cells.max_y(); }

  // Fill a scanline with the next row that has spans; false at the end.
  // The binary form uses agg::scanline_bin, the solid form a scanline with
  // one cover byte per pixel (agg::scanline_u8).
  template <class Scanline>
  bool SweepScanline(Scanline& sl) { return Sweep(sl, true); }
  template <class Scanline>
  bool SweepScanlineSolid(Scanline& sl) { return Sweep(sl, false); }

 private:
  using Clipper = agg::rasterizer_sl_clip<agg::ras_conv_dbl>;
  enum TStatus { STATUS_INITIAL, STATUS_MOVE_TO, STATUS_LINE_TO, STATUS_CLOSED };

  template <class Scanline>
  bool Sweep(Scanline& sl, bool binary);
  unsigned Coverage(int area) const { return m_Coverage(area, m_FillRule == FILL_EVEN_ODD); }
  // Non-finite coordinates are kept out of the cell store.
  static bool Usable(double& x, double& y);

  agg::rasterizer_cells_aa<agg::cell_aa> m_Cells;
  Clipper m_Clipper;
  double m_ClipX1 = -kMaxCoord, m_ClipY1 = -kMaxCoord, m_ClipX2 = kMaxCoord, m_ClipY2 = kMaxCoord;
  int m_FillRule = FILL_NONZERO;
  TCoverageFunction m_Coverage = CoverageAntiAliased;
  double m_StartX = 0.0, m_StartY = 0.0;
  TStatus m_Status = STATUS_INITIAL;
  int m_ScanY = 0;
};

template <class VertexSource>
void CScanlineRasterizer::AddPath(VertexSource& source, unsigned path_id) {
  double x = 0, y = 0;
  source.rewind(path_id);
  for (unsigned cmd; (cmd = source.vertex(&x, &y)) != PATH_STOP;) {
    if (cmd == PATH_MOVE_TO)
      MoveTo(x, y);
    else if (IsVertexCommand(cmd))
      LineTo(x, y);
    else if ((cmd & PATH_END_POLY) == PATH_END_POLY && (cmd & PATH_FLAG_CLOSE))
      ClosePolygon();
  }
}

template <class Scanline>
bool CScanlineRasterizer::Sweep(Scanline& sl, bool binary) {
  const unsigned full = binary ? 255u : 0u;
  for (;;) {
    if (m_ScanY > m_Cells.max_y()) return false;
    sl.reset_spans();
    unsigned num_cells = m_Cells.scanline_num_cells(m_ScanY);
    const agg::cell_aa* const* cells = m_Cells.scanline_cells(m_ScanY);
    int cover = 0;
    while (num_cells) {
      const agg::cell_aa* cell = *cells;
      int x = cell->x;
      int area = cell->area;
      cover += cell->cover;
      while (--num_cells) {  // cells of equal x add up
        cell = *++cells;
        if (cell->x != x) break;
        area += cell->area;
        cover += cell->cover;
      }
      if (area) {
        const unsigned c = Coverage(cover * (agg::poly_subpixel_scale * 2) - area);
        if (c) sl.add_cell(x, full ? full : c);
        ++x;
      }
      if (num_cells && cell->x > x) {
        const unsigned c = Coverage(cover * (agg::poly_subpixel_scale * 2));
        if (c) sl.add_span(x, cell->x - x, full ? full : c);
      }
    }
    if (sl.num_spans()) break;
    ++m_ScanY;
  }
  sl.finalize(m_ScanY);
  ++m_ScanY;
  return true;
}

} // namespace ras
