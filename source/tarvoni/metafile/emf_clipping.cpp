// Clipping of the metafile converter: clip rectangles, region selections
// and clip paths combine with the clip region as polygon sets; the region
// reaches the content as a clipping path inside a save level of its own.
#include <cmath>

#include "foundation/drv_exception.h"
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

// A polygon set over the contours (of three vertices or more), its arrays
// held by `contours` and `points`. Built in one go: appending contour by
// contour copies the growing contour array each time, which makes regions
// of many rectangles take quadratic time and memory.
void ToSet(const TContours& in, std::vector<DOCDRV::TPolyContour>& contours, std::vector<DOCDRV::TPolyPoint>& points,
           DOCDRV::CPolygonSet& set) {
  std::size_t total = 0, count = 0;
  for (const auto& c : in)
    if (c.size() >= 3) total += c.size(), ++count;
  if (count > static_cast<std::size_t>(INT32_MAX) || total > static_cast<std::size_t>(INT32_MAX))
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  // Reserved in full: the contours point into `points`, which must not move.
  points.reserve(total);
  contours.reserve(count);
  for (const auto& c : in) {
    if (c.size() < 3) continue;
    DOCDRV::TPolyPoint* first = points.data() + points.size();
    points.insert(points.end(), c.begin(), c.end());
    contours.push_back({static_cast<std::int32_t>(c.size()), first});
  }
  set.NumContours = static_cast<std::int32_t>(contours.size());
  set.Contours = contours.empty() ? nullptr : contours.data();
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
  std::vector<DOCDRV::TPolyContour> contoursA, contoursB;
  std::vector<DOCDRV::TPolyPoint> pointsA, pointsB;
  ToSet(a, contoursA, pointsA, sa);
  ToSet(b, contoursB, pointsB, sb);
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
  const CClipRegion& meta = m_DC.MetaRegion;
  TContours result;
  switch (mode) {
    case rgnAnd: result = Combine(current, shape, DOCDRV::coIntersection); break;
    case rgnOr:
      // Joined to the whole plane (no clip), or an empty region joined to
      // the clip, the clip stays as it is. Clipping everything away here
      // would hide all the later drawing, which GDI and every reader show.
      if (unclipped) return;
      result = Combine(current, shape, DOCDRV::coUnion);
      break;
    case rgnXor: result = Combine(current, shape, DOCDRV::coXor); break;
    case rgnDiff: result = Combine(current, shape, DOCDRV::coDifference); break;
    case rgnCopy: result = shape; break;
    default: return;
  }
  // Whatever the clip becomes stays inside the meta region.
  if (!meta.Empty() && mode != rgnAnd && mode != rgnDiff)
    result = meta.Nothing ? TContours() : Combine(result, meta.Contours, DOCDRV::coIntersection);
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
  Debug("SelectClipRgn32");
  if (r.Size() < 16 || (m_Flags & mfNoClippingRgn)) return;
  const std::uint32_t dataSize = r.U32(8);
  const std::int32_t mode = r.I32(12);
  m_OutState.FlushFigure();
  if (r.Size() < 48 || dataSize == 0) {
    Debug("RestoreRegion");
    // No region: RGN_COPY selects the default clip region, everything
    // (inside the meta region); the other modes have nothing to combine.
    if (mode == rgnCopy) {
      // The clips of the outer save levels go as well: every level is
      // closed and only the meta region is written again. A saved level
      // writes its own clip again when it is restored.
      m_OutState.UnwindStates();
      m_DC.ClipDepth = 0;
      for (CEMFDCState& saved : m_DCStack) {
        saved.ClipDepth = 0;
        if (!saved.ClipRegion.Empty()) saved.ClipClosed = true;
      }
      m_DC.ClipRegion = m_DC.MetaRegion;
      ClipChanged();
    }
    return;
  }
  // A region whose data or rectangles do not fit the record is ignored;
  // the records after it still draw.
  if (!r.Fits(16, dataSize, 1)) return;
  const std::uint32_t count = r.U32(24);
  if (count > kMaxRegionRects || !r.Fits(48, count, 16)) return;
  const double* m = m_BaseMatrix;
  TContours shape;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = 48 + 16 * i;
    // A rectangle spanning the whole coordinate plane limits nothing: it is
    // left out rather than cut to the picture's frame.
    if (r.I32(at) == INT32_MIN && r.I32(at + 4) == INT32_MIN && r.I32(at + 8) == INT32_MAX &&
        r.I32(at + 12) == INT32_MAX)
      continue;
    const double l = r.I32(at), t = r.I32(at + 4), rr = r.I32(at + 8), b = r.I32(at + 12);
    const double corners[4][2] = {{l, t}, {rr, t}, {rr, b}, {l, b}};
    shape.emplace_back();
    for (const auto& c : corners)
      shape.back().push_back({m[0] * c[0] + m[2] * c[1] + m[4], m[1] * c[0] + m[3] * c[1] + m[5]});
  }
  if (count > 0 && shape.empty()) {
    // Only whole-plane rectangles: selected as a copy it is the default
    // region (the meta region); combined it changes nothing.
    if (mode == rgnCopy) {
      m_OutState.RestoreToDCLevel(m_DC);
      m_DC.ClipRegion = m_DC.MetaRegion;
      ClipChanged();
    }
    return;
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
  // A region whose rectangles do not fit the record is ignored; the
  // records after it still draw.
  if (!r.Fits(dataAt, dataSize, 1) || count > kMaxRegionRects || !r.Fits(dataAt + 32, count, 16)) return;
  // Regions are no part of paths: painted even inside a path bracket.
  m_OutState.FlushFigure();
  // The brush of the record stands in for the selected one while the
  // region is filled, and the selected brush comes back afterwards: kept
  // selected, it would fill the later shapes in the region's colour instead
  // of the brush the metafile selected for them, as GDI never does.
  const std::uint32_t keptColor = m_DC.BrushColor, keptFlags = m_DC.DCFlags;
  const TEMFPaintPattern keptPattern = m_DC.BrushPattern;
  if (ownBrush && !UseRecordBrush(r.U32(28))) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = dataAt + 32 + 16 * i;
    m_OutState.AddRectToFigure(r.I32(at), r.I32(at + 4), r.I32(at + 8), r.I32(at + 12));
  }
  if (!(m_DC.DCFlags & dcNullBrush)) m_OutState.FillFigure();
  m_OutState.Figure().Clear();
  m_DC.BrushColor = keptColor;
  m_DC.BrushPattern = keptPattern;
  m_DC.DCFlags = keptFlags;
}

void CEMF::OffsetClipRgn(CEMFRecordReader& r) {
  Debug("OffsetClipRgn32");
  if (r.Size() < 16 || (m_Flags & mfNoClippingRgn)) return;
  CClipRegion& region = m_DC.ClipRegion;
  if (region.Contours.empty()) return;  // everything or nothing stays so
  // The offset is in logical units: its direction and length on the page.
  const double* m = m_OutState.Matrix();
  const double x = r.I32(8), y = r.I32(12), dx = m[0] * x + m[2] * y, dy = m[1] * x + m[3] * y;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  m_OutState.FlushFigure();
  for (auto& contour : region.Contours)
    for (DOCDRV::TPolyPoint& p : contour) {
      p.x += dx;
      p.y += dy;
    }
  // A moved clip may leave the meta region.
  if (!m_DC.MetaRegion.Empty()) CombineClip({}, rgnOr);
  else ClipChanged();
}

void CEMF::SetMetaRgn() {
  Debug("SetMetaRgn32");
  if (m_Flags & mfNoClippingRgn) return;
  // The meta region becomes the current clip (already inside the former
  // meta region); the clip region is reset to it, which leaves the
  // drawing's clip as it is.
  m_DC.MetaRegion = m_DC.ClipRegion;
}

void CEMF::FrameRgn(CEMFRecordReader& r) {
  Debug("FrameRgn32");
  if (r.Size() < 72) return;
  const std::uint32_t dataSize = r.U32(24), count = r.U32(48);
  if (!r.Fits(40, dataSize, 1) || count > kMaxRegionRects || !r.Fits(72, count, 16)) return;
  if (count == 0) return;
  const double w = r.I32(32), h = r.I32(36);
  // The region and its copies moved by the brush width and height: where
  // they all overlap is the inside that the frame leaves free. This is the
  // band GDI paints along the region's edges; shrinking the region towards
  // the origin of the coordinates instead would put the frame off-centre.
  // A frame wider than half the region leaves no inside and covers the
  // whole region, as in GDI; drawing nothing then would lose the shape.
  auto regionMoved = [&](double ox, double oy) {
    TContours shape;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t at = 72 + 16 * i;
      const double l = r.I32(at) + ox, t = r.I32(at + 4) + oy, rr = r.I32(at + 8) + ox, b = r.I32(at + 12) + oy;
      const double corners[4][2] = {{l, t}, {rr, t}, {rr, b}, {l, b}};
      shape.emplace_back();
      for (const auto& c : corners) {
        DOCDRV::TPolyPoint p;
        m_OutState.Transform(c[0], c[1], p.x, p.y);
        shape.back().push_back(p);
      }
    }
    return shape.size() > 1 ? Combine(shape, {}, DOCDRV::coUnion) : shape;
  };
  const TContours region = regionMoved(0, 0);
  TContours inside = region;
  for (const auto& o : {std::pair<double, double>{w, 0}, {-w, 0}, {0, h}, {0, -h}})
    inside = Combine(inside, regionMoved(o.first, o.second), DOCDRV::coIntersection);
  const TContours frame = Combine(region, inside, DOCDRV::coDifference);
  m_OutState.FlushFigure();
  // The record's brush is used for this frame only (see FillRegion).
  const std::uint32_t keptColor = m_DC.BrushColor, keptFlags = m_DC.DCFlags;
  const TEMFPaintPattern keptPattern = m_DC.BrushPattern;
  if (!UseRecordBrush(r.U32(28))) return;
  CPathBuffer& path = m_OutState.Figure();
  for (const auto& contour : frame) {
    for (std::size_t i = 0; i < contour.size(); ++i) {
      if (i == 0) path.MoveTo(contour[i].x, contour[i].y);
      else path.LineTo(contour[i].x, contour[i].y);
    }
    path.ClosePath();
  }
  // The frame's contours are the region's outline and its inside's: the
  // alternate rule leaves the inside free.
  const std::uint32_t fill = m_DC.DCFlags;
  m_DC.DCFlags |= dcAlternateFill;
  if (!(m_DC.DCFlags & dcNullBrush)) m_OutState.FillFigure();
  m_DC.DCFlags = fill;
  path.Clear();
  m_DC.BrushColor = keptColor;
  m_DC.BrushPattern = keptPattern;
  m_DC.DCFlags = keptFlags;
}

bool CEMF::UseRecordBrush(std::uint32_t index) {
  if (index & 0x80000000u) {
    const std::uint32_t n = index - 0x80000000u;
    static constexpr std::uint32_t kStockBrushes[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    if (n > 4) return false;
    m_DC.BrushColor = kStockBrushes[n];
    m_DC.DCFlags &= ~dcNullBrush;
    m_DC.BrushPattern = {};
    return true;
  }
  // A brush that is not in the table paints nothing (nothing is changed):
  // the selected brush is not the one the record asks for.
  if (index >= m_Objects.size()) {
    Debug("Invalid handle!");
    return false;
  }
  const CEMFObjectSlot& slot = m_Objects[index];
  if (!slot.Used) {
    Debug("Select deleted object!");
    return false;
  }
  CEMFRecordReader brush(slot.Record, slot.RecordSize);
  if (slot.Kind == okBrush) SetBrush(brush);
  else if (slot.Kind == okMonoBrush || slot.Kind == okPatternBrush) SetPatternBrush(brush, slot.Kind == okMonoBrush);
  return true;
}

void CEMF::SelectClipPath(CEMFRecordReader& r) {
  Debug("SelectClipPath32");
  if (r.Size() < 12) return;
  ClipToBracket(r.I32(8));
}

void CEMF::ExtEscape(CEMFRecordReader& r) {
  Debug("ExtEscape32");
  if (r.Size() < 12) return;
  constexpr std::int32_t kBeginPath = 4096, kClipPath = 4097, kEndPath = 4098;
  switch (r.I32(8)) {
    case kBeginPath:
      Debug("ESC_BEGIN_PATH");
      m_InEscapePath = true;
      break;
    case kEndPath:
      Debug("ESC_END_PATH");
      m_InEscapePath = false;
      break;
    case kClipPath:
      if (r.Size() < 20) return;
      switch (r.U16(16)) {
        case 0:
          Debug("ESC_CLIP_SAVE_STACK");
          SaveDC();
          break;
        case 1:
          Debug("ESC_CLIP_RESTORE_STACK");
          m_OutState.FlushFigure();
          PopDC();
          break;
        case 2:
          Debug("ESC_CLIP_PATH");
          m_InPath = false;
          {
            // The clip ends the bracket but not the path buffer: when no
            // EndPath came, what is drawn next still goes into the path
            // (for a later painting record), while the clip applies now.
            const bool bracketOpen = m_OutState.InBracket();
            m_OutState.EndPath();
            ClipToBracket(rgnAnd);
            if (bracketOpen) m_OutState.ResumeBracket();
          }
          break;
        default: break;
      }
      break;
    default: break;
  }
}

void CEMF::ClipToBracket(std::int32_t mode) {
  CPathBuffer& bracket = m_OutState.Bracket();
  if (m_Flags & mfNoClippingRgn) {
    bracket.Clear();
    m_PathTexts.clear();
    return;
  }
  // A path of one segment is kept, not clipped to, only when that segment
  // is a line: a single curve back to its start (or closed by its chord)
  // bounds a shape, and passing it over would leave everything drawn
  // after it unclipped.
  const bool shapes = bracket.EnclosesArea();
  if (!shapes && (m_PathTexts.empty() || mode == rgnAnd || mode == rgnCopy)) {
    // A path of text alone that narrows the clip clips to its glyphs as
    // text, with their exact curves.
    if (!m_PathTexts.empty()) {
      bracket.Clear();
      m_OutState.EndPath();
      ReplayPathTexts(kPathTextClip);
    }
    return;
  }
  TContours shape;
  if (shapes) {
    DOCDRV::CMemPool pool(8, 4096);
    DOCDRV::CPolygonSet set;
    bracket.ToPolygons(pool, set, m_CurveSteps);
    shape = FromSet(set);
  }
  bracket.Clear();
  // Self-overlapping paths clip by the alternate rule: their xor with nothing.
  shape = Combine(shape, {}, DOCDRV::coXor);
  // Text in the path is part of the one area it encloses: its glyph
  // outlines join the shapes, overlaps cancelling under the alternate fill
  // mode as GDI fills a path, added to them under the winding mode. A font
  // without outlines clips with its text on top (the overlap of both).
  if (!m_PathTexts.empty()) {
    TContours glyphs;
    if (PathTextOutlines(glyphs)) {
      glyphs = Combine(glyphs, {}, DOCDRV::coXor);
      shape = Combine(shape, glyphs, (m_DC.DCFlags & dcAlternateFill) ? DOCDRV::coXor : DOCDRV::coUnion);
      m_PathTexts.clear();
    }
  }
  m_OutState.EndPath();
  CombineClip(shape, mode);
  ReplayPathTexts(kPathTextClip);
}

} // namespace Tarvoni
