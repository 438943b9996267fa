#pragma once

#include <agg_scanline_u.h>

#include <cstdint>

namespace ras {

// Reads serialized glyph coverage (the layout of AGG's scanline storages,
// little-endian 32-bit integers) moved by (dx, dy), with every count and
// length checked against the data that remain. Anti-aliased data carry a
// record size per row and cover bytes per span; 1-bit data carry runs.
class CSerializedCoverageReader {
 public:
  CSerializedCoverageReader(const std::uint8_t* data, std::uint32_t size, bool anti_aliased, int dx,
                            int dy)
      : m_Data(data), m_Size(data ? size : 0), m_AntiAliased(anti_aliased), m_Dx(dx), m_Dy(dy) {}

  // Reads the bounding box {min x, min y, max x, max y}, moved; false when
  // there is no header.
  bool Header(int box[4]);
  // Narrows the columns handed out (the box's after Header).
  void LimitColumns(int x1, int x2) {
    m_Box[0] = x1 > m_Box[0] ? x1 : m_Box[0];
    m_Box[2] = x2 < m_Box[2] ? x2 : m_Box[2];
  }
  // Fills sl (reset to the columns handed out) with the next row that has spans;
  // false at the end of the data or at the first malformed record.
  bool NextRow(agg::scanline_u8& sl);

 private:
  bool Read(std::int32_t* v);
  static bool Moved(std::int64_t v, int* out);

  const std::uint8_t* m_Data;
  std::uint32_t m_Size;
  std::uint32_t m_Pos = 0;
  bool m_AntiAliased;
  int m_Dx, m_Dy;
  int m_Box[4] = {0, 0, -1, -1};
};

}  // namespace ras
