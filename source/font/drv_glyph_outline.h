#pragma once

// Glyph outlines in font units (y up), as the font-program readers produce
// them: a receiver interface that readers walk a glyph into, and a path of
// moves, lines, cubic curves and closes in double precision that keeps one.
// Renderers, text-to-path and glyph queries read them back.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DRV_FONT {

// Receives a glyph's outline in drawing order. Every contour starts with
// MoveTo; Close ends a contour that the next MoveTo or the glyph's end would
// otherwise leave open.
class IGlyphOutlineSink {
 public:
  virtual ~IGlyphOutlineSink() = default;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  // Quadratic segment (TrueType outlines).
  virtual void QuadTo(double cx, double cy, double x, double y) = 0;
  // Cubic segment (CFF and Type 1 outlines).
  virtual void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
  virtual void Close() = 0;
};

enum class TOutlineOp : std::uint8_t { MoveTo, LineTo, CubicTo, Close };

struct TOutlinePoint {
  double X;
  double Y;
};

// A kept outline; quadratic segments become the equal cubic ones.
class CGlyphOutline : public IGlyphOutlineSink {
 public:
  void MoveTo(double x, double y) override {
    m_Ops.push_back(TOutlineOp::MoveTo);
    m_Points.push_back({x, y});
  }
  void LineTo(double x, double y) override {
    m_Ops.push_back(TOutlineOp::LineTo);
    m_Points.push_back({x, y});
  }
  void QuadTo(double cx, double cy, double x, double y) override {
    const TOutlinePoint p0 = m_Points.empty() ? TOutlinePoint{0, 0} : m_Points.back();
    CubicTo(p0.X + 2.0 / 3.0 * (cx - p0.X), p0.Y + 2.0 / 3.0 * (cy - p0.Y), x + 2.0 / 3.0 * (cx - x),
            y + 2.0 / 3.0 * (cy - y), x, y);
  }
  void CubicTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    m_Ops.push_back(TOutlineOp::CubicTo);
    m_Points.push_back({x1, y1});
    m_Points.push_back({x2, y2});
    m_Points.push_back({x3, y3});
  }
  void Close() override { m_Ops.push_back(TOutlineOp::Close); }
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
