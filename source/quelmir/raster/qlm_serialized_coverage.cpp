#include "quelmir/raster/qlm_serialized_coverage.h"

#include <cstdint>
#include <cstring>

namespace ras {

namespace {

// Coordinates beyond this are no raster position.
constexpr std::int64_t kMaxCoordinate = 1000000000;

}  // namespace

// Called for every value of every stored row: kept inline (all callers are
// in this file), and a single load where the machine is little-endian.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool CSerializedCoverageReader::Read(std::int32_t* v) {
  if (m_Size - m_Pos < 4) return false;
  const std::uint8_t* p = m_Data + m_Pos;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::uint32_t u;
  std::memcpy(&u, p, 4);
  *v = static_cast<std::int32_t>(u);
#else
  *v = static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                 std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
#endif
  m_Pos += 4;
  return true;
}

inline bool CSerializedCoverageReader::Moved(std::int64_t v, int* out) {
  if (v < -kMaxCoordinate || v > kMaxCoordinate) return false;
  *out = static_cast<int>(v);
  return true;
}

bool CSerializedCoverageReader::Header(int box[4]) {
  m_Pos = 0;
  std::int32_t v[4];
  for (auto& x : v)
    if (!Read(&x)) return false;
  // An empty storage has max below min; keep it empty whatever the offset.
  if (v[0] > v[2] || v[1] > v[3]) {
    box[0] = box[1] = 0;
    box[2] = box[3] = -1;
    m_Pos = m_Size;
    return true;
  }
  if (!Moved(std::int64_t(v[0]) + m_Dx, &box[0]) || !Moved(std::int64_t(v[1]) + m_Dy, &box[1]) ||
      !Moved(std::int64_t(v[2]) + m_Dx, &box[2]) || !Moved(std::int64_t(v[3]) + m_Dy, &box[3]))
    return false;
  for (int i = 0; i < 4; ++i) m_Box[i] = box[i];
  return true;
}

bool CSerializedCoverageReader::NextRow(agg::scanline_u8& sl) {
  while (m_Pos < m_Size) {
    std::int32_t size = 0, y = 0, spans = 0;
    if (m_AntiAliased && !Read(&size)) return false;
    if (!Read(&y) || !Read(&spans) || spans < 0) return false;
    int row_y;
    if (!Moved(std::int64_t(y) + m_Dy, &row_y)) return false;
    sl.reset_spans();
    std::int64_t last_end = INT64_MIN;
    for (std::int32_t i = 0; i < spans; ++i) {
      std::int32_t x = 0, len = 0;
      if (!Read(&x) || !Read(&len) || len == 0 || len == INT32_MIN) return false;
      const std::uint32_t run = static_cast<std::uint32_t>(len < 0 ? -len : len);
      const std::uint8_t* covers = m_Data + m_Pos;
      if (m_AntiAliased) {
        const std::uint32_t bytes = len > 0 ? run : 1;
        if (m_Size - m_Pos < bytes) return false;
        m_Pos += bytes;
      }
      // Spans run left to right without overlap; anything else is damage.
      const std::int64_t sx = std::int64_t(x) + m_Dx;
      if (sx < last_end) return false;
      last_end = sx + run;
      // Only the columns inside the header's box are drawn.
      std::int64_t from = sx, to = sx + run - 1;
      if (from < m_Box[0]) from = m_Box[0];
      if (to > m_Box[2]) to = m_Box[2];
      if (from > to) continue;
      const int fx = static_cast<int>(from);
      const unsigned n = static_cast<unsigned>(to - from + 1);
      if (!m_AntiAliased)
        sl.add_span(fx, n, 255);
      else if (len > 0)
        sl.add_cells(fx, n, covers + (from - sx));
      else
        sl.add_span(fx, n, covers[0]);
    }
    if (row_y < m_Box[1] || row_y > m_Box[3]) continue;
    sl.finalize(row_y);
    if (sl.num_spans()) return true;
  }
  return false;
}

}  // namespace ras
