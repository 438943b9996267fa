/*
 * Stores a clip shape as rows of spans with one coverage byte per pixel, and reads it back by
 * point, as a bitmap or as a byte stream. Rows index into m_Spans and spans into m_Covers, so the
 * three containers are emptied together. For point queries, SelectRow must come before CoverageAt,
 * which looks only at the selected row.
 */
#include "quelmir/clip/qlm_clip_mask.h"

#include <climits>
#include <cstring>

namespace ras {

void CClipMask::Reset() {
  m_Covers.remove_all();
  m_Spans.remove_all();
  m_Rows.remove_all();
  // An inverted box marks the mask as empty.
  m_MinX = m_MinY = INT_MAX;
  m_MaxX = m_MaxY = INT_MIN + 1;
  m_CurRow = 0;
  m_SelFirst = m_SelCount = 0;
}

void CClipMask::FreeAll() {
  m_Covers.free_all();
  m_Spans.free_all();
  m_Rows.free_all();
  Reset();
}

bool CClipMask::SelectRow(int y) const {
  m_SelFirst = m_SelCount = 0;
  const unsigned rows = m_Rows.size();
  if (rows == 0 || y < m_MinY || y > m_MaxY) return false;
  // Rows exist only for scanlines with spans, so row k's y is at least y.
  const long long k = static_cast<long long>(y) - m_MinY;
  // Starts at the furthest row that could match and steps back, which relies on ascending y. With
  // rows at 10, 12 and 13, a query for 12 starts at index 2 and finds index 1; a query for 11
  // stops at 10 and fails.
  unsigned i = k >= rows ? rows - 1 : static_cast<unsigned>(k);
  for (;;) {
    const TRow& r = m_Rows[i];
    if (r.y == y) {
      m_SelFirst = r.first_span;
      m_SelCount = r.num_spans;
      return true;
    }
    if (r.y < y || i == 0) return false;
    --i;
  }
}

unsigned CClipMask::CoverageAt(int x) const {
  if (m_SelCount == 0 || x < m_MinX || x > m_MaxX) return 0;
  for (std::uint32_t i = 0; i < m_SelCount; ++i) {
    const TSpan& s = m_Spans[m_SelFirst + i];
    if (x >= s.x && x - s.x < s.len) return m_Covers[s.covers + unsigned(x - s.x)];
  }
  return 0;
}

void CClipMask::RenderToMask(std::uint8_t* dst, std::uint32_t stride) {
  // Resumes at m_CurRow and leaves it at the end, so a second call draws nothing until it is set
  // back, as Reset does. Pixels outside the spans are not written.
  for (; m_CurRow < m_Rows.size(); ++m_CurRow) {
    const TRow& r = m_Rows[m_CurRow];
    std::uint8_t* line = dst + std::size_t(stride) * std::size_t(r.y - m_MinY);
    for (std::uint32_t i = 0; i < r.num_spans; ++i) {
      const TSpan& s = m_Spans[r.first_span + i];
      for (int k = 0; k < s.len; ++k) line[s.x - m_MinX + k] = m_Covers[s.covers + unsigned(k)];
    }
  }
}

namespace {

std::uint8_t* PutInt32(std::uint8_t* p, std::int32_t v) {
  const std::uint32_t u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
  p[3] = static_cast<std::uint8_t>(u >> 24);
  return p + 4;
}

}  // namespace

// Must match Serialize, which does not check the room in its output. One row with spans of 3 and 5
// pixels takes 16 + 12 + 11 + 13 = 52 bytes.
std::uint32_t CClipMask::ByteSize() const {
  std::uint32_t size = 16;
  for (unsigned r = 0; r < m_Rows.size(); ++r) {
    size += 12;
    for (std::uint32_t i = 0; i < m_Rows[r].num_spans; ++i)
      size += 8 + static_cast<std::uint32_t>(m_Spans[m_Rows[r].first_span + i].len);
  }
  return size;
}

void CClipMask::Serialize(std::uint8_t* out) const {
  out = PutInt32(out, m_MinX);
  out = PutInt32(out, m_MinY);
  out = PutInt32(out, m_MaxX);
  out = PutInt32(out, m_MaxY);
  for (unsigned r = 0; r < m_Rows.size(); ++r) {
    const TRow& row = m_Rows[r];
    // The row's size is known only after its spans are written, so its place is skipped and filled
    // in last; the size counts its own four bytes.
    std::uint8_t* size_at = out;
    out = PutInt32(out + 4, row.y);
    out = PutInt32(out, static_cast<std::int32_t>(row.num_spans));
    for (std::uint32_t i = 0; i < row.num_spans; ++i) {
      const TSpan& s = m_Spans[row.first_span + i];
      out = PutInt32(out, s.x);
      out = PutInt32(out, s.len);
      for (int k = 0; k < s.len; ++k) *out++ = m_Covers[s.covers + unsigned(k)];
    }
    PutInt32(size_at, static_cast<std::int32_t>(out - size_at));
  }
}

}  // namespace ras
