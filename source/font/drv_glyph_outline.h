#pragma once

// A glyph outline as a path of moves, lines, cubic curves and closes in
// double precision. Font-program readers append to it; renderers, text-to-path
// and glyph queries read it back. Plain and header-only so that every reader
// can share it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DRV_FONT {

enum class TOutlineOp : std::uint8_t { MoveTo, LineTo, CubicTo, Close };

struct TOutlinePoint {
  double X;
  double Y;
};

class CGlyphOutline {
 public:
  void MoveTo(double x, double y) {
    m_Ops.push_back(TOutlineOp::MoveTo);
    m_Points.push_back({x, y});
  }
  void LineTo(double x, double y) {
    m_Ops.push_back(TOutlineOp::LineTo);
    m_Points.push_back({x, y});
  }
  void CubicTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    m_Ops.push_back(TOutlineOp::CubicTo);
    m_Points.push_back({x1, y1});
    m_Points.push_back({x2, y2});
    m_Points.push_back({x3, y3});
  }
  void Close() { m_Ops.push_back(TOutlineOp::Close); }
  void Clear() noexcept {
    m_Ops.clear();
    m_Points.clear();
  }
  bool IsEmpty() const noexcept { return m_Ops.empty(); }
  // Operations in order; MoveTo and LineTo take one point each, CubicTo three
  // (two control points and the end point), Close none.
  const std::vector<TOutlineOp>& Ops() const noexcept { return m_Ops; }
  const std::vector<TOutlinePoint>& Points() const noexcept { return m_Points; }

 private:
  std::vector<TOutlineOp> m_Ops;
  std::vector<TOutlinePoint> m_Points;
};

} // namespace DRV_FONT
