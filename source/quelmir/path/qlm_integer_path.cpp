/*
 * Keeps a path as integers in 1/64 units and reads it back as doubles. Add packs a two-bit command
 * into the coordinates' lowest bits, and Vertex unpacks it, adding a close before a new sub-path
 * and after the last vertex.
 */
#include "quelmir/path/qlm_integer_path.h"

#include <new>

#include "foundation/drv_exception.h"
#include "quelmir/path/qlm_path_storage.h"

namespace ras {

void CIntegerPath::Add(std::int32_t x, std::int32_t y, unsigned c) {
  // Packed in unsigned arithmetic: shifting negative values left is not
  // defined for signed integers.
  TPackedVertex v;
  // c must be 0 to 3: c = 2 (curve3) at x = 64 stores x as 128 and sets the low bit of y.
  v.x = static_cast<std::int32_t>((static_cast<std::uint32_t>(x) << 1) | (c & 1));
  v.y = static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 1) | (c >> 1));
  try {
    m_Storage.add(v);
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
}

unsigned CIntegerPath::Vertex(double* x, double* y) {
  const unsigned count = m_Storage.size();
  if (count < 2 || m_VertexIdx > count) {
    *x = *y = 0.0;
    return PATH_STOP;
  }
  if (m_VertexIdx == count) {
    *x = *y = 0.0;
    ++m_VertexIdx;
    return PATH_END_POLY | PATH_FLAG_CLOSE;
  }
  const TPackedVertex& v = m_Storage[m_VertexIdx];
  static constexpr unsigned kCommands[4] = {PATH_MOVE_TO, PATH_LINE_TO, PATH_CURVE3, PATH_CURVE4};
  const unsigned cmd = kCommands[((v.y & 1) << 1) | (v.x & 1)];
  // The index stays put, so the next call returns this same move-to.
  if (cmd == PATH_MOVE_TO && !m_Closed) {
    *x = *y = 0.0;
    m_Closed = true;
    return PATH_END_POLY | PATH_FLAG_CLOSE;
  }
  *x = (v.x >> 1) / 64.0;  // arithmetic shift keeps the sign
  *y = (v.y >> 1) / 64.0;
  m_Closed = false;
  ++m_VertexIdx;
  return cmd;
}

} // namespace ras
