#pragma once

#include <cstdint>

#include <agg_path_storage_integer.h>

namespace ras {

// Glyph outlines in the compact form: integer coordinates in 1/64 units,
// two bits of command packed into the low bits of x and y. Read back, every
// sub-path ends with an end-of-polygon closing it.
class CIntegerPath : public agg::path_storage_integer<std::int32_t, 6> {
 public:
  void Rewind() { rewind(0); }
  unsigned Vertex(double* x, double* y) { return vertex(x, y); }
};

} // namespace ras
