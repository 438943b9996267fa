#pragma once

#include <agg_array.h>

#include <cstdint>

namespace ras {

// Anti-aliased coverage of a clip path, stored as scanlines (rows of spans
// with one cover byte per pixel) once per clip and read back per pixel by
// the span renderers. Blocks are kept when the store is emptied, so that a
// clip rebuilt for every graphics state does not allocate again.
class CClipMask {
 public:
  // Identifier of "nothing stored yet" and of a store emptied for a page.
  static constexpr std::int32_t kNone = -9999999;
  static constexpr std::int32_t kEmptied = -999999;

  struct TSpan {
    std::int32_t x;
    std::int32_t len;
    std::uint32_t covers;  // index of the first cover byte
  };
  struct TRow {
    std::int32_t y;
    std::uint32_t num_spans;
    std::uint32_t first_span;
  };

  CClipMask() { Reset(); }

  // Empties the store; the blocks stay for reuse.
  void Reset();
  // Frees every block as well.
  void FreeAll();

  // Appends one swept scanline (AGG scanline protocol: y(), num_spans(),
  // begin() with x, len and covers; len < 0 is a run of one cover).
  template <class Scanline>
  void Render(const Scanline& sl);

  std::int32_t Id() const { return m_Id; }
  void SetId(std::int32_t id) { m_Id = id; }
  bool Empty() const { return m_Rows.size() == 0; }
  int MinX() const { return m_MinX; }
  int MinY() const { return m_MinY; }
  int MaxX() const { return m_MaxX; }
  int MaxY() const { return m_MaxY; }

  // Chooses the row of scanline y for CoverageAt; false when y has none.
  bool SelectRow(int y) const;
  // Coverage 0..255 of column x in the selected row.
  unsigned CoverageAt(int x) const;
  // Writes the rows from the current row on into an 8-bit mask of
  // (MaxY - MinY + 1) rows of stride bytes, addressed from (MinX, MinY).
  void RenderToMask(std::uint8_t* dst, std::uint32_t stride);
  void RewindMask() { m_CurRow = 0; }

  // The store in the serialized form of AGG's anti-aliased scanline
  // storage (little-endian 32-bit integers): header {min x, min y, max x,
  // max y}, per row {record size, y, span count}, per span {x, length}
  // followed by length cover bytes.
  std::uint32_t ByteSize() const;
  void Serialize(std::uint8_t* out) const;

 private:
  std::int32_t m_Id = kNone;
  agg::pod_bvector<std::uint8_t, 16> m_Covers;
  agg::pod_bvector<TSpan, 10> m_Spans;
  agg::pod_bvector<TRow, 8> m_Rows;
  int m_MinX = 0, m_MinY = 0, m_MaxX = 0, m_MaxY = 0;
  unsigned m_CurRow = 0;
  mutable std::uint32_t m_SelFirst = 0;
  mutable std::uint32_t m_SelCount = 0;
};

template <class Scanline>
void CClipMask::Render(const Scanline& sl) {
  TRow row{sl.y(), 0, static_cast<std::uint32_t>(m_Spans.size())};
  auto span = sl.begin();
  for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
    const int len = span->len < 0 ? -span->len : span->len;
    TSpan s{span->x, len, static_cast<std::uint32_t>(m_Covers.size())};
    for (int i = 0; i < len; ++i) m_Covers.add(span->len < 0 ? span->covers[0] : span->covers[i]);
    m_Spans.add(s);
    ++row.num_spans;
    if (s.x < m_MinX) m_MinX = s.x;
    if (s.x + len - 1 > m_MaxX) m_MaxX = s.x + len - 1;
  }
  if (!row.num_spans) return;
  if (row.y < m_MinY) m_MinY = row.y;
  if (row.y > m_MaxY) m_MaxY = row.y;
  m_Rows.add(row);
}

}  // namespace ras
