// Clipping of the metafile converter: clip rectangles, region selections
// and clip paths combine with the clip region as polygon sets; the region
// reaches the content as a clipping path inside a save level of its own.
#include <cmath>

#include "foundation/drv_mempool.h"
#include "foundation/drv_poly_clipper.h"
#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

using TContours = std::vector<std::vector<DOCDRV::TPolyPoint>>;

constexpr std::int32_t rgnAnd = 1, rgnOr = 2, rgnXor = 3, rgnDiff = 4, rgnCopy = 5;
// Rectangles of one region record; more are a damaged record.
constexpr std::uint32_t kMaxRegionRects = 1u << 20;

void ToSet(DOCDRV::CMemPool& pool, const TContours& contours, DOCDRV::CPolygonSet& set) {
  for (const auto& c : contours)
    if (c.size() >= 3) DOCDRV::CPolygonClipper::AppendContour(pool, set, static_cast<std::int32_t>(c.size()), c.data());
}

TContours FromSet(const DOCDRV::CPolygonSet& set) {
  TContours out;
  for (std::int32_t i = 0; i < set.NumContours; ++i) {
    const DOCDRV::TPolyContour& c = set.Contours[i];
    if (c.NumVertices >= 3) out.emplace_back(c.Vertices, c.Vertices + c.NumVertices);
  }
  return out;
}

TContours Combine(const TContours& a, const TContours& b, DOCDRV::TClipOp op) {
  DOCDRV::CMemPool pool(8, 4096);
  DOCDRV::CPolygonSet sa, sb, result;
  ToSet(pool, a, sa);
  ToSet(pool, b, sb);
  DOCDRV::CPolygonClipper::Clip(pool, op, sa, sb, result);
  return FromSet(result);
}

} // namespace

void CEMF::FrameContour(std::vector<DOCDRV::TPolyPoint>& out) const {
  const double corners[4][2] = {{static_cast<double>(m_Frame.Left), static_cast<double>(m_Frame.Top)},
                                {static_cast<double>(m_Frame.Right), static_cast<double>(m_Frame.Top)},
                                {static_cast<double>(m_Frame.Right), static_cast<double>(m_Frame.Bottom)},
                                {static_cast<double>(m_Frame.Left), static_cast<double>(m_Frame.Bottom)}};
  const double* m = m_BaseMatrix;
  out.clear();
  for (const auto& c : corners) out.push_back({m[0] * c[0] + m[2] * c[1] + m[4], m[1] * c[0] + m[3] * c[1] + m[5]});
}

void CEMF::CombineClip(const TContours& shape, std::int32_t mode) {
  CClipRegion& region = m_DC.ClipRegion;
  TContours current = region.Contours;
  const bool unclipped = region.Empty();
  if (unclipped) {
    current.emplace_back();
    FrameContour(current.back());
  }
  TContours result;
  switch (mode) {
    case rgnAnd: result = Combine(current, shape, DOCDRV::coIntersection); break;
    case rgnOr:
      if (unclipped) return;
      result = Combine(current, shape, DOCDRV::coUnion);
      break;
    case rgnXor: result = Combine(current, shape, DOCDRV::coXor); break;
    case rgnDiff: result = Combine(current, shape, DOCDRV::coDifference); break;
    case rgnCopy: result = shape; break;
    default: return;
  }
  region.Contours = std::move(result);
  region.Nothing = region.Contours.empty();
  ClipChanged();
}

void CEMF::ClipChanged() { m_OutState.ApplyClipRegion(m_DC); }

void CEMF::IntersectClipRect(CEMFRecordReader& r, bool exclude) {
  Debug(exclude ? "ExcludeClipRect32" : "IntersectClipRect32");
  if (r.Size() < 24 || (m_Flags & mfNoClippingRgn)) return;
  const double l = r.I32(8), t = r.I32(12), rr = r.I32(16), b = r.I32(20);
  TContours shape(1);
  const double corners[4][2] = {{l, t}, {rr, t}, {rr, b}, {l, b}};
  for (const auto& c : corners) {
    double x, y;
    m_OutState.Transform(c[0], c[1], x, y);
    shape[0].push_back({x, y});
  }
  m_OutState.FlushFigure();
  CombineClip(shape, exclude ? rgnDiff : rgnAnd);
}

void CEMF::ExtSelectClipRgn(CEMFRecordReader& r) {
  Debug("ExtSelectClipRgn32");
  if (r.Size() < 16 || (m_Flags & mfNoClippingRgn)) return;
  const std::uint32_t dataSize = r.U32(8);
  const std::int32_t mode = r.I32(12);
  m_OutState.FlushFigure();
  if (mode == rgnCopy && dataSize == 0) {
    // The default clip region: everything.
    m_DC.ClipRegion.Clear();
    ClipChanged();
    return;
  }
  if (r.Size() < 48 || !r.Fits(16, dataSize, 1)) {
    m_Error = kRecordTruncated;
    return;
  }
  const std::uint32_t count = r.U32(24);
  if (count > kMaxRegionRects || !r.Fits(48, count, 16)) {
    m_Error = kRecordTruncated;
    return;
  }
  const double* m = m_BaseMatrix;
  TContours shape;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = 48 + 16 * i;
    const double l = r.I32(at), t = r.I32(at + 4), rr = r.I32(at + 8), b = r.I32(at + 12);
    const double corners[4][2] = {{l, t}, {rr, t}, {rr, b}, {l, b}};
    shape.emplace_back();
    for (const auto& c : corners)
      shape.back().push_back({m[0] * c[0] + m[2] * c[1] + m[4], m[1] * c[0] + m[3] * c[1] + m[5]});
  }
  // Region rectangles do not overlap; their union is the region.
  if (shape.size() > 1) shape = Combine(shape, {}, DOCDRV::coUnion);
  CombineClip(shape, mode);
}

void CEMF::FillRegion(CEMFRecordReader& r, bool ownBrush) {
  Debug(ownBrush ? "FillRgn32" : "PaintRgn32");
  const std::uint32_t dataAt = ownBrush ? 32 : 28;
  if (r.Size() < dataAt + 32) return;
  const std::uint32_t dataSize = r.U32(24), count = r.U32(dataAt + 8);
  if (!r.Fits(dataAt, dataSize, 1) || count > kMaxRegionRects || !r.Fits(dataAt + 32, count, 16)) {
    m_Error = kRecordTruncated;
    return;
  }
  // Regions are not part of paths.
  if (m_OutState.InBracket()) return;
  m_OutState.FlushFigure();
  // The brush of the record stands in for the selected one while the
  // region is filled.
  const std::uint32_t keptColor = m_DC.BrushColor, keptFlags = m_DC.DCFlags;
  const std::int32_t keptHatch = m_DC.BrushHatch;
  if (ownBrush) {
    const std::uint32_t index = r.U32(28);
    if (index & 0x80000000u) {
      const std::uint32_t n = index - 0x80000000u;
      static constexpr std::uint32_t kStockBrushes[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
      if (n <= 4) {
        m_DC.BrushColor = kStockBrushes[n];
        m_DC.DCFlags &= ~dcNullBrush;
        m_DC.BrushHatch = 0;
      } else {
        m_DC.DCFlags |= dcNullBrush;
      }
    } else if (index < m_Objects.size() && m_Objects[index].Used && m_Objects[index].Kind == okBrush) {
      CEMFRecordReader brush(m_Objects[index].Record, m_Objects[index].RecordSize);
      SetBrush(brush);
    }
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = dataAt + 32 + 16 * i;
    m_OutState.AddRect(r.I32(at), r.I32(at + 4), r.I32(at + 8), r.I32(at + 12));
  }
  if (!(m_DC.DCFlags & dcNullBrush)) m_OutState.FillFigure();
  m_OutState.Current().Clear();
  m_DC.BrushColor = keptColor;
  m_DC.BrushHatch = keptHatch;
  m_DC.DCFlags = keptFlags;
}

void CEMF::SelectClipPath(CEMFRecordReader& r) {
  Debug("SelectClipPath32");
  if (r.Size() < 12) return;
  CPathBuffer& bracket = m_OutState.Bracket();
  if (m_Flags & mfNoClippingRgn) {
    bracket.Clear();
    return;
  }
  if (bracket.SegmentCount() <= 1) return;
  DOCDRV::CMemPool pool(8, 4096);
  DOCDRV::CPolygonSet set;
  bracket.ToPolygons(pool, set);
  bracket.Clear();
  TContours shape = FromSet(set);
  // Self-overlapping paths clip by the alternate rule: their xor with nothing.
  shape = Combine(shape, {}, DOCDRV::coXor);
  m_OutState.EndPath();
  CombineClip(shape, r.I32(8));
}

} // namespace Tarvoni
