/*
 * Holds the format-independent part of the pixel back ends: colours, clip paths, the stages over
 * the rasterizer's own path and the pacing of host repaints. Colour setters store colour and alpha
 * together, then have the derived class rebuild its records. Path and work counts trigger
 * UpdateHost, which reports and empties the dirty rectangle grown in between. SetClipPath narrows
 * a clip by a rectangle where it can, otherwise by polygon intersection.
 */
#include "quelmir/raster/qlm_rasterizer.h"

#include <climits>
#include <cmath>

namespace ras {

// The own stages form a chain: curves read the path, contour, dash and stroke read the curves, and
// the dashed stroke reads the dashes. Members are built in declaration order, so sources must stay
// declared ahead of their readers.
IRasterizer::IRasterizer(const TRasterizerSetup& setup, int family)
    : m_DirtyRect(setup.dirty_rect),
      m_AbortFlag(setup.abort_flag),
      m_ClipPolygons(setup.clip_polygons),
      m_Family(family),
      m_OwnCurves(&m_OwnPath),
      m_OwnContour(m_OwnCurves),
      m_OwnDash(m_OwnCurves),
      m_OwnStroke(m_OwnCurves),
      m_OwnDashedStroke(m_OwnDash),
      m_Output(setup.output),
      m_RendererDashedStroke(setup.dashed_stroke),
      m_RendererDashes(setup.dashes),
      m_RendererStroke(setup.stroke) {}

IRasterizer::~IRasterizer() {
  m_OwnDashedStroke.generator().FreeBuffers();
  m_OwnStroke.FreeBuffers();
  m_OwnDash.generator().FreeBuffers();
  m_OwnContour.generator().FreeBuffers();
  m_OwnCurves.FreeBuffers();
  m_OwnPath.FreeAll();
}

std::uint8_t IRasterizer::AlphaByte(float f) {
  const float v = f * 255.0f;
  if (!(v >= 0.0f)) return 0;  // negative or not a number
  // Limited before the cast, because converting an out-of-range float to a byte is undefined; 0.5
  // gives 127.5 and so 127.
  if (v > 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

void IRasterizer::SetFillColorAlpha(std::uint32_t c, std::uint8_t a) {
  m_FillColor = c;
  m_FillAlpha = a;
  ColorsChanged();
}

void IRasterizer::SetStrokeColorAlpha(std::uint32_t c, std::uint8_t a) {
  m_StrokeColor = c;
  m_StrokeAlpha = a;
  ColorsChanged();
}

void IRasterizer::SetHostUpdate(THostUpdate callback, void* user, std::uint32_t path_threshold,
                                std::uint32_t work_threshold) {
  m_HostUpdate = callback;
  m_HostUser = user;
  m_PathThreshold = path_threshold;
  m_WorkThreshold = work_threshold;
}

void IRasterizer::UpdateHost(bool force) {
  if (!m_DirtyRect || *m_AbortFlag) return;
  const bool dirty = m_DirtyRect[0] <= m_DirtyRect[2] && m_DirtyRect[1] <= m_DirtyRect[3];
  // A forced update (end of a page, the frame) shows the whole output: the
  // host then never receives the empty rectangle's sentinel values.
  if (force && m_Output) {
    m_DirtyRect[0] = m_DirtyRect[1] = 0;
    m_DirtyRect[2] = static_cast<std::int32_t>(m_Output->Width());
    m_DirtyRect[3] = static_cast<std::int32_t>(m_Output->Height());
  }
  if (m_HostUpdate && (dirty || force)) m_HostUpdate(m_HostUser, m_DirtyRect);
  // Inverted limits mark the rectangle as empty, so the next box given to GrowDirtyRect replaces
  // them.
  m_DirtyRect[0] = m_DirtyRect[1] = INT_MAX;
  m_DirtyRect[2] = m_DirtyRect[3] = INT_MIN + 1;
}

void IRasterizer::GrowDirtyRect(int x1, int y1, int x2, int y2) {
  if (!m_DirtyRect) return;
  if (x1 < m_DirtyRect[0]) m_DirtyRect[0] = x1;
  if (y1 < m_DirtyRect[1]) m_DirtyRect[1] = y1;
  if (x2 > m_DirtyRect[2]) m_DirtyRect[2] = x2;
  if (y2 > m_DirtyRect[3]) m_DirtyRect[3] = y2;
}

void IRasterizer::CountPath(std::uint32_t vertices) {
  ++m_PathCount;
  m_VertexCount += vertices;
  // Both limits must be exceeded, not just reached: a path threshold of 10 fires on the eleventh
  // path. The vertex limit acts on its own, so a single path of 100001 vertices fires too.
  if (m_PathCount > m_PathThreshold || m_VertexCount > kMaxVerticesPerUpdate) {
    m_PathCount = m_VertexCount = 0;
    UpdateHost(false);
  }
}

void IRasterizer::CountWork(std::uint32_t work) {
  m_WorkCount += work;
  if (m_WorkCount > m_WorkThreshold) {
    m_WorkCount = 0;
    UpdateHost(false);
  }
}

void IRasterizer::ResetCounters() { m_PathCount = m_VertexCount = m_WorkCount = m_ImageCount = 0; }

void IRasterizer::SetClipPath(CCurveConverter& path, CClipState& state, int fill_rule,
                              bool no_rect) {
  CPathStorage* storage = path.Source();
  const std::uint32_t count = storage ? storage->Count() : 0;
  double r[4];
  if (!no_rect && IsRectanglePath(path, r)) {
    float* c = state.rect;
    if (c[2] > r[2]) c[2] = static_cast<float>(r[2]);
    if (c[3] > r[3]) c[3] = static_cast<float>(r[3]);
    if (r[0] > c[0]) c[0] = static_cast<float>(r[0]);
    if (r[1] > c[1]) c[1] = static_cast<float>(r[1]);
    // A disjoint rectangle collapses to zero size instead of staying inverted: columns 0..100
    // narrowed by 120..150 give 120..100, which becomes 100..100.
    if (c[0] > c[2]) c[0] = c[2];
    if (c[1] > c[3]) c[1] = c[3];
    SetClipRect(c);
    // Without an earlier clip path the rectangle describes the whole clip; an existing record must
    // still be intersected below.
    if (!state.record) return;
  } else if (count <= 2) {
    state.rect[0] = state.rect[1] = state.rect[2] = state.rect[3] = 0;
    SetClipRect(state.rect);
    state.FreeClip();
    return;
  }
  if (!state.record) {
    CClipRecord& rec = state.OwnRecord(fill_rule, m_ClipPolygons->NextClipId());
    // Only a path of more than two vertices gets here, so storage is not null. The swap takes the
    // caller's vertices, so the caller must not expect its path to be unchanged.
    rec.path.Swap(*storage);
    return;
  }
  state.record->applied = 0;
  CCurveConverter current(&state.record->path);
  struct FreeOnExit {
    CCurveConverter& c;
    ~FreeOnExit() { c.FreeBuffers(); }
  } free_on_exit{current};
  m_ClipPolygons->IntersectClipPath(current, state.record->fill_rule, path, fill_rule);
  const ClipperLib::Paths& result = m_ClipPolygons->Result();
  if (result.empty()) {
    state.rect[0] = state.rect[1] = state.rect[2] = state.rect[3] = 0;
    SetClipRect(state.rect);
    state.record->applied = 1;  // the empty rectangle alone clips everything
    return;
  }
  // Taken only after the intersection, which still reads the old record's path and fill rule.
  CClipRecord& rec = state.OwnRecord(fill_rule, m_ClipPolygons->NextClipId());
  rec.path.RemoveAll();
  for (const ClipperLib::Path& poly : result) {
    for (std::size_t i = 0; i < poly.size(); ++i)
      rec.path.AddVertex(double(poly[i].X) / kClipScale, double(poly[i].Y) / kClipScale,
                         i == 0 ? PATH_MOVE_TO : PATH_LINE_TO);
    const ClipperLib::IntPoint& last = poly.back();
    rec.path.AddVertex(double(last.X) / kClipScale, double(last.Y) / kClipScale,
                       PATH_END_POLY | PATH_FLAG_CLOSE);
  }
  rec.path.ClosePolygon();
}

}  // namespace ras
