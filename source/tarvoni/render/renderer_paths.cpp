// The current path of the renderer in device space, its painting and
// clipping, glyph outlines, and the hooks where image, shading and pattern
// painters plug in.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "font/drv_glyph_outline.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "image/drv_ras_image.h"
#include "tarvoni/interpreter/content_resources.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "quelmir/shading/qlm_shading_painters.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/render/image_sources.h"
#include "tarvoni/render/imported_shading.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

namespace {

enum : std::uint32_t { pfSegment = 1, pfCurrentPoint = 2, pfPendingMove = 4 };

struct TPaintMode {
  bool close;
  int fill;  // -1 none, 0 nonzero, 1 even-odd
  bool stroke;
};
constexpr TPaintMode kModes[12] = {
    {false, 0, false}, {false, -1, true}, {false, 0, true}, {true, 0, false},  {true, -1, true},   {true, 0, true},
    {true, 1, false},  {true, 1, true},   {false, 1, false}, {false, 1, true}, {false, -1, false}, {true, -1, false}};

bool KeepsCurrentPoint(std::int32_t mode) { return mode == 0 || mode == 1 || mode == 2 || mode == 8 || mode == 9; }

} // namespace

void CRenderer::ResetPath() {
  m_Path.RemoveAll();
  m_PathFlags = 0;
}

void CRenderer::ClearPath() { ResetPath(); }

void CRenderer::EmitPendingMove() {
  if (m_PathFlags & pfPendingMove) {
    m_Path.MoveTo(m_CurrentX, m_CurrentY);
    m_SubpathX = m_CurrentX, m_SubpathY = m_CurrentY;
    m_PathFlags &= ~pfPendingMove;
  }
}

std::int32_t CRenderer::MoveTo(double x, double y) {
  TransformPoint(m_GState.CTM, x, y, m_CurrentX, m_CurrentY);
  m_PathFlags |= pfCurrentPoint | pfPendingMove;
  return m_AbortFlag;
}

std::int32_t CRenderer::LineTo(double x, double y) {
  ++m_Counters[rcLineTo];
  if (!(m_PathFlags & pfCurrentPoint)) return m_AbortFlag;
  EmitPendingMove();
  TransformPoint(m_GState.CTM, x, y, m_CurrentX, m_CurrentY);
  m_Path.LineTo(m_CurrentX, m_CurrentY);
  m_PathFlags |= pfSegment;
  return m_AbortFlag;
}

std::int32_t CRenderer::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  ++m_Counters[rcBezierCurves];
  if (!(m_PathFlags & pfCurrentPoint)) return m_AbortFlag;
  EmitPendingMove();
  double px, py;
  TransformPoint(m_GState.CTM, x1, y1, px, py);
  m_Path.AddVertex(px, py, ras::PATH_CURVE4);
  TransformPoint(m_GState.CTM, x2, y2, px, py);
  m_Path.AddVertex(px, py, ras::PATH_CURVE4);
  TransformPoint(m_GState.CTM, x3, y3, m_CurrentX, m_CurrentY);
  m_Path.AddVertex(m_CurrentX, m_CurrentY, ras::PATH_CURVE4);
  m_PathFlags |= pfSegment;
  return m_AbortFlag;
}

std::int32_t CRenderer::CurveToV(double x2, double y2, double x3, double y3) {
  ++m_Counters[rcBezierCurves];
  if (!(m_PathFlags & pfCurrentPoint)) return m_AbortFlag;
  EmitPendingMove();
  double px, py;
  m_Path.AddVertex(m_CurrentX, m_CurrentY, ras::PATH_CURVE4);
  TransformPoint(m_GState.CTM, x2, y2, px, py);
  m_Path.AddVertex(px, py, ras::PATH_CURVE4);
  TransformPoint(m_GState.CTM, x3, y3, m_CurrentX, m_CurrentY);
  m_Path.AddVertex(m_CurrentX, m_CurrentY, ras::PATH_CURVE4);
  m_PathFlags |= pfSegment;
  return m_AbortFlag;
}

std::int32_t CRenderer::CurveToY(double x1, double y1, double x3, double y3) {
  ++m_Counters[rcBezierCurves];
  if (!(m_PathFlags & pfCurrentPoint)) return m_AbortFlag;
  EmitPendingMove();
  double px, py;
  TransformPoint(m_GState.CTM, x1, y1, px, py);
  m_Path.AddVertex(px, py, ras::PATH_CURVE4);
  TransformPoint(m_GState.CTM, x3, y3, m_CurrentX, m_CurrentY);
  m_Path.AddVertex(m_CurrentX, m_CurrentY, ras::PATH_CURVE4);
  m_Path.AddVertex(m_CurrentX, m_CurrentY, ras::PATH_CURVE4);
  m_PathFlags |= pfSegment;
  return m_AbortFlag;
}

std::int32_t CRenderer::Rectangle(double x, double y, double w, double h) {
  ++m_Counters[rcRectangles];
  m_PathFlags &= ~pfPendingMove;
  double px, py;
  TransformPoint(m_GState.CTM, x, y, px, py), m_Path.MoveTo(px, py);
  TransformPoint(m_GState.CTM, x + w, y, px, py), m_Path.LineTo(px, py);
  TransformPoint(m_GState.CTM, x + w, y + h, px, py), m_Path.LineTo(px, py);
  TransformPoint(m_GState.CTM, x, y + h, px, py), m_Path.LineTo(px, py);
  m_Path.ClosePolygon();
  // As m l l l h: the current point is the first corner, where a segment
  // that follows starts a new sub-path.
  TransformPoint(m_GState.CTM, x, y, m_CurrentX, m_CurrentY);
  m_PathFlags |= pfSegment | pfCurrentPoint | pfPendingMove;
  return m_AbortFlag;
}

void CRenderer::ApplyPendingClip() {
  ras::CClipRecord* rec = m_GState.Clip.record.get();
  if (rec && !rec->applied) m_Rasterizer->ApplyClip(m_GState.Clip);
}

std::int32_t CRenderer::FillPath(int rule) {
  if (m_GState.FillPattern || m_GState.FillColor.Kind == esPattern) {
    m_PatternRule = rule;
    // A shading pattern without a shading is painted as an ordinary
    // colour; the pattern colour space has no colour of its own to paint.
    if (PaintWithPattern(true) || m_GState.FillColor.Kind == esPattern) return m_AbortFlag;
  }
  // A fill alpha of 0 paints no pixel, but the path still counts for the
  // host updates and grows the area they report.
  m_CurvePath.Attach(&m_Path);
  m_AbortFlag |= m_Rasterizer->FillPath(m_CurvePath, rule);
  return m_AbortFlag;
}

std::int32_t CRenderer::StrokePath() {
  if (m_Path.Count() == 2) {
    // A zero-length segment has no direction: with round caps it is a
    // dot, nudged into a segment so the stroker draws its caps; the
    // orientation of butt and projecting caps would be arbitrary, so
    // those paint nothing.
    double x, y;
    const unsigned cmd = m_Path.GetVertex(1, &x, &y);
    if (ras::IsVertexCommand(cmd)) {
      double x0, y0;
      m_Path.GetVertex(0, &x0, &y0);
      if (x0 == x && y0 == y) {
        if (m_GState.LineCap != 1) return m_AbortFlag;
        m_Path.RemoveAll();
        m_Path.MoveTo(x0, y0);
        m_Path.AddVertex(x + 0.0001, y + 0.0001, cmd);
      }
    }
  }
  if ((m_GState.StrokePattern || m_GState.StrokeColor.Kind == esPattern) &&
      (PaintWithPattern(false) || m_GState.StrokeColor.Kind == esPattern))
    return m_AbortFlag;
  // Counted and reported like a fill at alpha 0.
  m_CurvePath.Attach(&m_Path);
  m_AbortFlag |= m_Rasterizer->StrokePath(!m_GState.Dash.empty());
  return m_AbortFlag;
}

std::int32_t CRenderer::PaintPath(std::int32_t mode) {
  ++m_Counters[rcPaths];
  // A paint without a segment changes nothing: the current point stays,
  // and a segment that follows starts there.
  if (!(m_PathFlags & pfSegment)) return m_AbortFlag;
  m_PathFlags = 0;
  ApplyPendingClip();
  if (mode > 10 || mode < 0) {
    // After h the current point is where the sub-path began, and a segment
    // that follows starts a new sub-path there.
    m_Path.ClosePolygon();
    m_CurrentX = m_SubpathX, m_CurrentY = m_SubpathY;
    m_PathFlags = pfSegment | pfCurrentPoint | pfPendingMove;
    return m_AbortFlag;
  }
  const TPaintMode& pm = kModes[mode];
  if (pm.close) m_Path.ClosePolygon();
  if (pm.fill >= 0 && pm.stroke) {
    FillStrokePath(pm.fill);
  } else {
    if (pm.fill >= 0) FillPath(pm.fill);
    if (pm.stroke && !m_AbortFlag) StrokePath();
  }
  if (KeepsCurrentPoint(mode)) m_PathFlags = pfCurrentPoint | pfPendingMove;
  m_Path.RemoveAll();
  return m_AbortFlag;
}

bool CRenderer::PaintInIsolatedLayer(const std::function<void()>& paint) {
  if (m_AbortFlag) return false;
  SaveGraphicState();
  TNestedContent group;
  group.Isolated = true;
  std::unique_ptr<TRenderLayer> layer;
  try {
    layer = PushGroupLayer(group, nullptr);
  } catch (const std::bad_alloc&) {
    LogMessage("Out of memory for a transparency layer: painted straight onto the output");
  }
  if (!layer) {
    RestoreGraphicState();
    return false;
  }
  ++m_OpenLayers;
  ApplyPendingClip();
  paint();
  --m_OpenLayers;
  RestoreTarget(*layer);
  RestoreGraphicState();
  if (!m_AbortFlag) CompositeGroupLayer(*layer);
  return true;
}

std::int32_t CRenderer::FillStrokePath(int rule) {
  const auto fillAndStroke = [this, rule] {
    FillPath(rule);
    if (!m_AbortFlag) StrokePath();
  };
  // Under a blend mode other than Normal the fill and the stroke are one
  // object: drawn opaque together into an isolated layer that is merged
  // once with the fill alpha and the blend mode, so the stroke neither
  // blends with nor darkens the fill beneath it. The stroke alpha has no
  // part in that merge: the object has one alpha, the fill's.
  if (m_GState.BlendMode <= 1 || !PaintInIsolatedLayer(fillAndStroke)) fillAndStroke();
  return m_AbortFlag;
}

std::int32_t CRenderer::PaintPathClip(std::int32_t rule, std::int32_t mode) {
  if (!(m_PathFlags & pfCurrentPoint)) return m_AbortFlag;
  ++m_Counters[rcClipPaths];
  ++m_Counters[rcPaths];
  m_PathFlags = 0;
  ApplyPendingClip();
  if (mode >= 0 && mode < 11) {
    const TPaintMode& pm = kModes[mode];
    if (pm.close) m_Path.ClosePolygon();
    m_CurvePath.Attach(&m_Path);
    if (pm.fill >= 0 && m_Path.Count()) m_AbortFlag |= m_Rasterizer->FillPath(m_CurvePath, pm.fill);
    if (pm.stroke && m_Path.Count()) m_AbortFlag |= m_Rasterizer->StrokePath(!m_GState.Dash.empty());
  } else if (mode == 11) {
    m_Path.ClosePolygon();
  }
  m_CurvePath.Attach(&m_Path);
  m_Rasterizer->SetClipPath(m_CurvePath, m_GState.Clip, rule ? 1 : 0, false);
  ApplyPendingClip();
  if (KeepsCurrentPoint(mode)) m_PathFlags = pfCurrentPoint | pfPendingMove;
  m_Path.RemoveAll();
  return m_AbortFlag;
}

void CRenderer::AppendOutline(const DRV_FONT::CGlyphOutline& outline, const double* m, ras::CPathStorage& out) {
  std::size_t p = 0;
  const auto& pts = outline.Points();
  double x, y;
  for (DRV_FONT::TOutlineOp op : outline.Ops()) {
    switch (op) {
      case DRV_FONT::TOutlineOp::MoveTo:
        if (p >= pts.size()) break;
        TransformPoint(m, pts[p].X, pts[p].Y, x, y), ++p;
        out.MoveTo(x, y);
        break;
      case DRV_FONT::TOutlineOp::LineTo:
        if (p >= pts.size()) break;
        TransformPoint(m, pts[p].X, pts[p].Y, x, y), ++p;
        out.LineTo(x, y);
        break;
      case DRV_FONT::TOutlineOp::CubicTo:
        for (int i = 0; i < 3 && p < pts.size(); ++i, ++p) {
          TransformPoint(m, pts[p].X, pts[p].Y, x, y);
          out.AddVertex(x, y, ras::PATH_CURVE4);
        }
        break;
      case DRV_FONT::TOutlineOp::Close:
        out.ClosePolygon();
        break;
    }
  }
  out.ClosePolygon();
}

bool CRenderer::PaintCachedGlyph(const DRV_FONT::CGlyphOutline& outline, const double* m, TGlyphCoverageKey key) {
  // The glyph is drawn at a whole pixel; the origin's fraction, to the
  // nearest quarter pixel, chooses the stored coverage. One coverage per
  // glyph blitted at the rounded origin would put each glyph up to half a
  // pixel from where the text places it, which shows as uneven spacing
  // and matches neither pdftoppm nor mutool as well on small text.
  const double qX = std::floor(m[4] * 4.0 + 0.5), qY = std::floor(m[5] * 4.0 + 0.5);
  const double ox = std::floor(qX / 4.0), oy = std::floor(qY / 4.0);
  const int qx = std::clamp(int(qX - ox * 4.0), 0, 3), qy = std::clamp(int(qY - oy * 4.0), 0, 3);
  std::memcpy(key.Matrix, m, sizeof key.Matrix);
  key.Subpixel = std::uint32_t(qx * 4 + qy);
  key.OneBit = m_PixelFormat == ras::pxf1Bit;
  key.AliasedText = (m_RenderFlags & rfDisableAAText) != 0;
  // The coverage is made away from the origin: the scanline converter
  // takes no negative coordinates.
  constexpr double kMargin = CGlyphCoverageCache::kMaxEmPixels * 2;
  const std::vector<std::uint8_t>* coverage = m_Coverage->Find(key);
  std::vector<std::uint8_t> unkept;
  if (!coverage) {
    const double at[6] = {m[0], m[1], m[2], m[3], kMargin + qx / 4.0, kMargin + qy / 4.0};
    ras::CPathStorage& own = m_Rasterizer->OwnPath();
    own.RemoveAll();
    AppendOutline(outline, at, own);
    double x, y;
    for (std::uint32_t i = 0; i < own.Count(); ++i) {
      own.GetVertex(i, &x, &y);
      if (!(x >= 0 && y >= 0 && x < 4 * kMargin && y < 4 * kMargin)) {
        own.RemoveAll();
        return false;  // a glyph reaching that far is outlined as a path
      }
    }
    m_Rasterizer->BuildCoverage(1);
    std::vector<std::uint8_t> built(m_Rasterizer->GetCoverageSize());
    if (!built.empty()) m_Rasterizer->SerializeCoverage(built.data());
    own.RemoveAll();
    coverage = m_Coverage->Store(key, std::move(built));
    if (!coverage) {
      unkept = std::move(built);
      coverage = &unkept;
    }
  }
  if (coverage->empty()) return true;
  m_Rasterizer->AttachSerializedCoverage(coverage->data(), static_cast<std::uint32_t>(coverage->size()));
  m_Rasterizer->DrawSerializedCoverage(ox - kMargin, oy - kMargin);
  m_Rasterizer->AttachSerializedCoverage(nullptr, 0);
  return true;
}

namespace {

bool SameColor(const TColorValue& a, const TColorValue& b) {
  if (a.ColorSpace != b.ColorSpace || a.Kind != b.Kind || a.NumComps != b.NumComps) return false;
  const std::int32_t n = std::clamp(a.NumComps, 0, kMaxColorComps);
  return TColorValue::Equals(a.Comps, b.Comps, n);
}

void AppendVertices(const ras::CPathStorage& from, ras::CPathStorage& to) {
  double x, y;
  for (std::uint32_t i = 0; i < from.Count(); ++i) {
    const unsigned cmd = from.GetVertex(i, &x, &y);
    to.AddVertex(x, y, cmd);
  }
}

} // namespace

void CRenderer::BeginTextRecord() {
  ++m_Counters[rcTextRecords];
  const std::int32_t flags = m_GState.TextRenderFlags;
  const bool paints = (flags & (tdFill | tdStroke | tdFillStroke)) != 0;
  m_TextThroughPattern = paints && (m_GState.FillPattern || m_GState.FillColor.Kind == esPattern ||
                                    m_GState.StrokePattern || m_GState.StrokeColor.Kind == esPattern);
  m_TextThroughLayer = false;
  m_TextDrawFlags = flags;
  if (!m_TextThroughPattern && (flags & tdFillStroke)) {
    // Fill and stroke of one colour and alpha are one shape, each pixel
    // covered once. Opaque in Normal mode the stroke over the fill shows
    // just that; otherwise the glyphs are filled and stroked opaque in a
    // layer composited once. A stroke of another colour, or a dashed one,
    // is drawn over the fill.
    const bool oneShape = SameColor(m_GState.FillColor, m_GState.StrokeColor) &&
                          m_GState.FillAlpha == m_GState.StrokeAlpha && m_GState.Dash.empty();
    m_TextThroughLayer = oneShape && m_PixelFormat != ras::pxf1Bit &&
                         (m_GState.FillAlpha != 255 || m_GState.BlendMode > 1 || m_GState.SoftMask);
  }
  m_RecordText.RemoveAll();
}

std::int32_t CRenderer::EndTextRecord() {
  const bool throughPattern = m_TextThroughPattern, throughLayer = m_TextThroughLayer;
  m_TextThroughPattern = m_TextThroughLayer = false;
  if (!(throughPattern || throughLayer) || m_RecordText.Count() == 0) {
    m_RecordText.RemoveAll();
    return m_AbortFlag;
  }
  // The record's glyphs are one path, painted apart from the current path
  // of the page.
  ras::CPathStorage saved;
  const std::uint32_t savedFlags = m_PathFlags;
  const double savedX = m_CurrentX, savedY = m_CurrentY;
  saved.Swap(m_Path);
  m_Path.Swap(m_RecordText);
  ApplyPendingClip();
  const std::int32_t flags = m_GState.TextRenderFlags & (tdFill | tdStroke | tdFillStroke);
  const auto fillAndStroke = [this] {
    FillPath(0);
    if (!m_AbortFlag) StrokePath();
  };
  if (throughLayer) {
    if (!PaintInIsolatedLayer(fillAndStroke)) fillAndStroke();
  } else if (flags == tdFill) {
    FillPath(0);
  } else if (flags == tdStroke) {
    StrokePath();
  } else if (flags != 0) {
    FillStrokePath(0);
  }
  m_Path.RemoveAll();
  m_Path.Swap(saved);
  m_PathFlags = savedFlags;
  m_CurrentX = savedX, m_CurrentY = savedY;
  saved.FreeAll();
  return m_AbortFlag;
}

std::int32_t CRenderer::PaintGlyph(const DRV_FONT::CGlyphOutline& outline, const double* m,
                                   const TGlyphCoverageKey* key, double unitsPerEm) {
  const std::int32_t flags = m_TextDrawFlags;
  if (outline.IsEmpty()) return m_AbortFlag;
  const bool clip = (flags & tdClip) != 0;
  const bool collect = m_TextThroughPattern || m_TextThroughLayer;
  const bool fill = !collect && (flags & (tdFill | tdFillStroke)) != 0;
  const bool stroke = !collect && (flags & (tdStroke | tdFillStroke)) != 0;
  if (!fill && !stroke && !clip && !collect) return m_AbortFlag;
  // Small glyphs filled with a plain colour come from the coverage cache.
  // Stored coverage is blitted in the fill colour, so stroked glyphs are
  // not kept there: they are stroked as paths, in the stroke colour.
  const double emX = (std::fabs(m[0]) + std::fabs(m[2])) * unitsPerEm;
  const double emY = (std::fabs(m[1]) + std::fabs(m[3])) * unitsPerEm;
  if (key && flags == tdFill && !collect && emX < CGlyphCoverageCache::kMaxEmPixels &&
      emY < CGlyphCoverageCache::kMaxEmPixels && std::isfinite(m[4]) && std::isfinite(m[5]) &&
      std::fabs(m[4]) < 1e7 && std::fabs(m[5]) < 1e7) {
    ApplyPendingClip();
    if (PaintCachedGlyph(outline, m, *key)) return m_AbortFlag;
  }
  // Glyphs shown before a path is painted do not join it.
  ras::CPathStorage saved;
  const std::uint32_t savedFlags = m_PathFlags;
  const double savedX = m_CurrentX, savedY = m_CurrentY;
  saved.Swap(m_Path);
  AppendOutline(outline, m, m_Path);
  if (clip) AppendVertices(m_Path, m_TextClip);
  if (collect) AppendVertices(m_Path, m_RecordText);
  if (fill || stroke) {
    ApplyPendingClip();
    // Fill and stroke (Tr 2) is the fill with the stroke over it, each in
    // its own colour: one outline grown by half the line width and filled
    // in the fill colour would lose the stroke colour.
    if (fill) FillPath(0);
    if (stroke && !m_AbortFlag) StrokePath();
  }
  m_Path.Swap(saved);
  m_PathFlags = savedFlags;
  m_CurrentX = savedX, m_CurrentY = savedY;
  saved.FreeAll();
  return m_AbortFlag;
}

void CRenderer::ApplyTextClip() {
  if (!(m_GState.TextRenderFlags & tdClip) || m_TextClip.Count() == 0) {
    // Clipping text that collected no outline leaves the clip as it is.
    m_TextClip.RemoveAll();
    return;
  }
  ApplyPendingClip();
  if (m_TextClip.Count() < 3) {
    // Outlines without an area leave nothing visible.
    float* r = m_GState.Clip.rect;
    r[0] = r[1] = r[2] = r[3] = 0;
    m_Rasterizer->SetClipRect(r);
    m_GState.Clip.FreeClip();
    m_TextClip.RemoveAll();
    return;
  }
  ras::CCurveConverter curves(&m_TextClip);
  m_Rasterizer->SetClipPath(curves, m_GState.Clip, 0, true);
  curves.FreeBuffers();
  m_TextClip.RemoveAll();
  ApplyPendingClip();
}

void CRenderer::NotRenderedYet(const char* what) {
  // Logged once per kind and page run, not per occurrence.
  const std::uint32_t bit = what[0] == 'i' ? 1u : what[0] == 's' ? 2u : 4u;
  if (m_NotRenderedLogged & bit) return;
  m_NotRenderedLogged |= bit;
  const std::string message = std::string(what) + " not rendered yet";
  LogMessage(message.c_str());
}

std::int32_t CRenderer::DrawImage(const TContentImage& image) {
  // Nothing shows through a fill alpha of 0 or a matrix without area.
  const double* m = m_GState.CTM;
  if (m_GState.FillAlpha == 0 || std::fabs(m[0] * m[3] - m[1] * m[2]) <= 1.1920929e-7) return m_AbortFlag;
  ++m_Counters[rcImages];
  ApplyPendingClip();
  // An image with its own soft mask is drawn without the state's: the
  // image's mask says where it shows. The state's mask stays dropped for
  // what the same state draws later, as other readers do.
  if (m_GState.SoftMask && HasOwnSoftMask(image)) {
    m_GState.SoftMask.reset();
    m_Rasterizer->SetSoftMask(nullptr);
  }
  if (image.ImageMask && (m_GState.FillPattern || m_GState.FillColor.Kind == esPattern))
    return PaintStencilWithPattern(image);
  if (!m_ImageReader) m_ImageReader = std::make_unique<DOCDRV::CRasImage>(&m_AbortFlag, m_ErrorLog);
  TImageDecodeContext context;
  context.Reader = m_ImageReader.get();
  context.Log = m_ErrorLog;
  context.StencilColor = m_Rasterizer->FillColor();
  context.Intent = image.RenderingIntent != 4 ? image.RenderingIntent : m_GState.RenderingIntent;
  context.Managed = {m_ColorManager, context.Intent};
  std::unique_ptr<ras::IImageSource> source = MakeImageSource(image, context);
  if (!source) return m_AbortFlag;
  // The length of the image of the diagonal unit vector under the page matrix.
  const double k = 0.7071067811865476;
  const double* p = m_PageMatrix;
  const double scale = std::sqrt(((p[0] + p[2]) * k) * ((p[0] + p[2]) * k) + ((p[1] + p[3]) * k) * ((p[1] + p[3]) * k));
  try {
    m_AbortFlag |= m_Rasterizer->RenderImage(*source, m, scale);
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == DOCDRV::E_OUT_OF_MEMORY) throw;
    LogMessage("An image could not be rendered");
  }
  m_ImageReader->ReleaseBuffers();
  return m_AbortFlag;
}

bool CRenderer::PaintShading(const CImportedValue& value, const double* matrix, bool background,
                             const TContentExtGState* state) {
  CImportedShading shading;
  shading.SetManagedColors(ManagedColors());
  // A shading that cannot be painted is logged once; the document remembers
  // it, and this and every later rendering skip it.
  if (!shading.Read(value, m_ColorModel, m_ErrorLog)) return false;
  double m[6];
  ConcatMatrix(shading.Matrix(), matrix, m);
  ApplyPendingClip();
  const ras::TShading& painted = shading.Shading();
  // A /BBox bounds the shading beside the clip in force, its background
  // included: the painters only narrow their range to it, so pieces
  // reaching past it, rings and extensions, are clipped here.
  const bool bounded = painted.has_bbox;
  if (bounded) {
    SaveGraphicState();
    ClipToShadingBox(painted.bbox, m);
  }
  if (background && shading.HasBackground()) {
    // The clip is the painted area: its box filled through the clip is
    // the area in the background colour, under the shading.
    const float* clip = m_GState.Clip.rect;
    ras::CPathStorage box;
    box.MoveTo(clip[0], clip[1]);
    box.LineTo(clip[2], clip[1]);
    box.LineTo(clip[2], clip[3]);
    box.LineTo(clip[0], clip[3]);
    box.ClosePolygon();
    ras::CCurveConverter curves(&box);
    m_Rasterizer->SetFillColor(shading.Background());
    m_AbortFlag |= m_Rasterizer->FillPath(curves, 0);
    curves.FreeBuffers();
  }
  if (!state || ApplyPatternState(*state)) {
    ApplyPendingClip();
    // The patch painter works in a path of its own: the current path survives.
    ras::DrawShading(*m_Rasterizer, m_ShadingPath, painted, m, m_GState.Clip.rect);
  }
  m_ShadingPath.RemoveAll();
  if (bounded) {
    RestoreGraphicState();
    m_Counters[rcSaveGState]--;
    m_Counters[rcRestoreGState]--;
  }
  return true;
}

void CRenderer::ClipToShadingBox(const double* bbox, const double* m) {
  const double xs[4] = {bbox[0], bbox[2], bbox[2], bbox[0]}, ys[4] = {bbox[1], bbox[1], bbox[3], bbox[3]};
  ras::CPathStorage box;
  for (int i = 0; i < 4; ++i) {
    double x, y;
    TransformPoint(m, xs[i], ys[i], x, y);
    if (i == 0)
      box.MoveTo(x, y);
    else
      box.LineTo(x, y);
  }
  box.ClosePolygon();
  ras::CCurveConverter curves(&box);
  m_Rasterizer->SetClipPath(curves, m_GState.Clip, 0, false);
  curves.FreeBuffers();
  ApplyPendingClip();
}

std::int32_t CRenderer::DrawShading(const DOCDRV::CBaseResource* object) {
  if (!object) {
    ++m_Counters[rcShadings];
    return m_AbortFlag;
  }
  return DrawShading(CImportedValue::Of(object));
}

std::int32_t CRenderer::DrawShading(const CImportedValue& shading) {
  ++m_Counters[rcShadings];
  ApplyPendingClip();
  if ((shading.IsNone() && !shading.EngineObject()) || m_GState.FillAlpha == 0) return m_AbortFlag;
  // A shading that cannot be read paints nothing; the reader has logged why.
  const auto paint = [&] { PaintShading(shading, m_GState.CTM); };
  // The pieces a shading is cut into may touch the same pixel (thin rings
  // of a radial shading, anti-aliased seams): under an alpha below 1 or a
  // soft mask they are painted opaque into a layer that is merged once.
  const bool translucent = m_GState.FillAlpha < 255 || m_GState.SoftMask;
  if (!translucent || !PaintInIsolatedLayer(paint)) paint();
  return m_AbortFlag;
}

std::int32_t CRenderer::BeginTemplate(const double* matrix, const double* bbox, const TNestedContent* form) {
  // A form that cannot reach a visible pixel is skipped whole: nothing is
  // pushed, and neither its content nor EndTemplate follows.
  ApplyPendingClip();
  const float* clip = m_GState.Clip.rect;
  if (clip[2] - clip[0] < kMinClipExtent || clip[3] - clip[1] < kMinClipExtent) return 1;
  if (bbox) {
    double m[6];
    ConcatMatrix(matrix, m_GState.CTM, m);
    double box[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int k = 0; k < 4; ++k) {
      double x, y;
      TransformPoint(m, bbox[k & 1 ? 2 : 0], bbox[k & 2 ? 3 : 1], x, y);
      box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    }
    if (box[2] < clip[0] || box[0] > clip[2] || box[3] < clip[1] || box[1] > clip[3]) return 1;
  }
  SaveGraphicState();
  ++m_TemplateDepth;
  MulMatrix(matrix);
  std::memcpy(m_GState.PatternSpace, m_GState.CTM, sizeof m_GState.CTM);
  if (bbox) {
    ResetPath();
    Rectangle(bbox[0], bbox[1], bbox[2] - bbox[0], bbox[3] - bbox[1]);
    PaintPathClip(0, 10);
    m_Counters[rcClipPaths]--;
    m_Counters[rcPaths]--;
    m_Counters[rcRectangles]--;
  }
  std::unique_ptr<TRenderLayer> layer;
  std::int32_t result = 0;
  if (form && NeedsGroupLayer(*form) && !m_AbortFlag) {
    // The layer keeps its own copy of the state's transparency: the
    // group's content starts opaque, unmasked and in Normal blend mode.
    SaveGraphicState();
    bool outOfSight = false;
    try {
      layer = PushGroupLayer(*form, bbox, &outOfSight);
    } catch (const std::bad_alloc&) {
      // The form stays open without a layer until EndTemplate; the caller
      // learns that memory ran out.
      result = DOCDRV::E_OUT_OF_MEMORY;
    }
    if (!layer) RestoreGraphicState();
    if (outOfSight) {
      // Nothing of the group reaches the output: the form is skipped whole.
      RestoreGraphicState();
      --m_TemplateDepth;
      return 1;
    }
  }
  if (layer) ++m_OpenLayers;
  m_FormLayers.push_back(std::move(layer));
  const std::int32_t aborted = m_AbortFlag;
  return aborted ? aborted : result;
}

std::int32_t CRenderer::EndTemplate() {
  // Closing a form that was never opened is a fault of the caller.
  if (m_TemplateDepth <= 0) throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
  --m_TemplateDepth;
  std::unique_ptr<TRenderLayer> layer;
  if (!m_FormLayers.empty()) {
    layer = std::move(m_FormLayers.back());
    m_FormLayers.pop_back();
  }
  if (layer) {
    --m_OpenLayers;
    RestoreTarget(*layer);
    RestoreGraphicState();
    if (!m_AbortFlag) CompositeGroupLayer(*layer);
  }
  RestoreGraphicState();
  return m_AbortFlag;
}

} // namespace Tarvoni
