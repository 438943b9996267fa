#pragma once

#include <cstdint>

#include <agg_array.h>

namespace ras {

// Glyph outlines in the compact form: integer coordinates in 1/64 units,
// two bits of command packed into the low bits of x and y (AGG's integer
// path layout). Read back, every sub-path ends with an end-of-polygon
// closing it.
class CIntegerPath {
 public:
  struct TPackedVertex {
    std::int32_t x, y;
  };

  void move_to(std::int32_t x, std::int32_t y) { Add(x, y, 0); }
  void line_to(std::int32_t x, std::int32_t y) { Add(x, y, 1); }
  void curve3(std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y) {
    Add(cx, cy, 2);
    Add(x, y, 2);
  }
  void curve4(std::int32_t cx1, std::int32_t cy1, std::int32_t cx2, std::int32_t cy2,
              std::int32_t x, std::int32_t y) {
    Add(cx1, cy1, 3);
    Add(cx2, cy2, 3);
    Add(x, y, 3);
  }
  void remove_all() { m_Storage.remove_all(); }
  unsigned size() const { return m_Storage.size(); }

  void Rewind() { m_VertexIdx = 0; m_Closed = true; }
  unsigned Vertex(double* x, double* y);

  // AGG vertex-source protocol.
  void rewind(unsigned) { Rewind(); }
  unsigned vertex(double* x, double* y) { return Vertex(x, y); }

 private:
  void Add(std::int32_t x, std::int32_t y, unsigned c);

  agg::pod_bvector<TPackedVertex, 8> m_Storage;
  unsigned m_VertexIdx = 0;
  bool m_Closed = true;
};

} // namespace ras
