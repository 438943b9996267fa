// Paths painted with pattern colours: the painted area (the path, or the
// outline of its stroke) becomes the clip, then a shading pattern paints
// its shading over it, or a tiling pattern its cells. A cell is rendered
// once into a picture with alpha and copied to every tile the clip can see
// when the cell is small on the device and many steps cross the visible
// area; otherwise the cell's content is run tile by tile on this renderer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/drv_errlog.h"
#include "quelmir/pattern/qlm_pattern_tiles.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

namespace {

bool Finite(const double* m) {
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(m[i])) return false;
  return true;
}

bool SameMatrix(const double* a, const double* b) { return std::memcmp(a, b, 6 * sizeof(double)) == 0; }

// Pattern space to device pixels inverted; false without an inverse.
bool Invert(const double* m, double* inv) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return false;
  inv[0] = m[3] / det, inv[1] = -m[1] / det, inv[2] = -m[2] / det, inv[3] = m[0] / det;
  inv[4] = -m[4] * inv[0] - m[5] * inv[2];
  inv[5] = -m[4] * inv[1] - m[5] * inv[3];
  return true;
}

void NormalizedBox(const double* in, double* out) {
  out[0] = std::min(in[0], in[2]), out[1] = std::min(in[1], in[3]);
  out[2] = std::max(in[0], in[2]), out[3] = std::max(in[1], in[3]);
}

// The device box (x1, y1, x2, y2) of a box in pattern space mapped by m.
void DeviceBox(const double* box, const double* m, double* out) {
  out[0] = out[1] = HUGE_VAL;
  out[2] = out[3] = -HUGE_VAL;
  for (int k = 0; k < 4; ++k) {
    const double px = box[k & 1 ? 2 : 0], py = box[k & 2 ? 3 : 1];
    const double x = m[0] * px + m[2] * py + m[4], y = m[1] * px + m[3] * py + m[5];
    out[0] = std::min(out[0], x), out[1] = std::min(out[1], y);
    out[2] = std::max(out[2], x), out[3] = std::max(out[3], y);
  }
}

// Device pixels a cell may reach past a whole number and still be drawn
// at that number.
constexpr double kCellSizeTolerance = 1e-4;

// The colour channels of a packed colour in the order the layouts with
// alpha keep them.
int UnpackFamily(std::int32_t family, std::uint32_t packed, std::uint8_t* out) {
  if (family == ras::FAMILY_GRAY) {
    out[0] = std::uint8_t(packed);
    return 1;
  }
  if (family == ras::FAMILY_CMYK) {
    out[0] = std::uint8_t(packed >> 24), out[1] = std::uint8_t(packed >> 16);
    out[2] = std::uint8_t(packed >> 8), out[3] = std::uint8_t(packed);
    return 4;
  }
  out[0] = std::uint8_t(packed), out[1] = std::uint8_t(packed >> 8), out[2] = std::uint8_t(packed >> 16);
  return 3;
}

} // namespace

bool CRenderer::PaintWithPattern(bool fill) {
  const std::shared_ptr<const TTilingPattern> tiling = fill ? m_GState.FillTiling : m_GState.StrokeTiling;
  const DOCDRV::CBaseResource* object = fill ? m_GState.FillPatternObject : m_GState.StrokePatternObject;
  const CImportedValue pattern = object ? CImportedValue::Of(object)
                                        : fill ? m_GState.FillShadingPattern : m_GState.StrokeShadingPattern;
  // A shading pattern of the document, or one copied from a file.
  const auto* own = dynamic_cast<const CPDFPattern*>(object);
  const bool ownShading = own && own->Kind() == ptShadingPattern;
  const bool shading = !tiling && (ownShading || (pattern.IsDict() && pattern.Get("/PatternType").Number(0) == 2));
  if (!tiling && !shading) {
    ++m_Counters[rcPatterns];
    NotRenderedYet("pattern");
    return true;
  }
  CImportedValue shadingValue;
  if (shading) {
    shadingValue = ownShading ? CImportedValue::Of(own->Shading()) : pattern.Get("/Shading");
    // The caller paints the path as for an ordinary colour instead.
    if (shadingValue.IsNone() && !shadingValue.EngineObject()) {
      LogMessage("Damaged shading pattern found!");
      return false;
    }
    if (!m_Path.Count()) return true;
  } else if (!TilingStepsUsable(tiling->Content)) {
    // A tiling pattern without steps or cell area paints nothing and is
    // not counted.
    return true;
  }
  // Shading patterns count as pattern paints as tiling patterns do.
  ++m_Counters[rcPatterns];
  const std::uint8_t alpha = fill ? m_GState.FillAlpha : m_GState.StrokeAlpha;
  if (alpha == 0 || !m_Path.Count()) return true;
  // The pattern paints through the painted area for the time of the painting.
  SaveGraphicState();
  if (!fill) {
    m_GState.FillAlpha = alpha;
    m_Rasterizer->SetFillAlpha(alpha);
  }
  // The clip before the painted area is added: what a cached cell can be
  // reused over.
  ApplyPendingClip();
  float visible[4];
  std::memcpy(visible, m_GState.Clip.rect, sizeof visible);
  if (ClipToPaintedArea(fill)) {
    if (tiling) {
      PaintTilingPattern(tiling, alpha, visible);
    } else {
      const std::shared_ptr<const TContentExtGState> state = fill ? m_GState.FillPatternState : m_GState.StrokePatternState;
      PaintShadingPattern(shadingValue, ownShading ? own->Matrix() : nullptr, ownShading ? nullptr : &pattern,
                          state.get());
      ++m_Counters[rcShadings];
    }
  }
  RestoreGraphicState();
  m_Counters[rcSaveGState]--;
  m_Counters[rcRestoreGState]--;
  return true;
}

bool CRenderer::ClipToPaintedArea(bool fill) {
  m_CurvePath.Attach(&m_Path);
  if (fill) {
    m_Rasterizer->SetClipPath(m_CurvePath, m_GState.Clip, m_PatternRule, false);
  } else {
    // The outline of the stroke as the rasterizer would stroke it.
    ras::CPathStorage outline;
    const auto collect = [&outline](auto& source) {
      source.rewind(0);
      double x, y;
      for (unsigned cmd = source.vertex(&x, &y); cmd != ras::PATH_STOP; cmd = source.vertex(&x, &y))
        outline.AddVertex(x, y, cmd);
    };
    if (!m_GState.Dash.empty()) {
      const ras::CStrokeGenerator& from = m_StrokePipeline.Generator();
      auto& to = m_DashedStrokePipeline.generator();
      to.m_LineCap = from.m_LineCap, to.m_LineJoin = from.m_LineJoin, to.m_MiterLimit = from.m_MiterLimit;
      to.m_WidthX = from.m_WidthX, to.m_WidthY = from.m_WidthY, to.m_Width = from.m_Width;
      to.m_WidthEps = from.m_WidthEps;
      collect(m_DashedStrokePipeline);
    } else {
      collect(m_StrokePipeline);
    }
    if (outline.Count() < 3) {
      outline.FreeAll();
      return false;
    }
    ras::CCurveConverter curves(&outline);
    m_Rasterizer->SetClipPath(curves, m_GState.Clip, 0, true);
    curves.FreeBuffers();
    outline.FreeAll();
  }
  ApplyPendingClip();
  const float* c = m_GState.Clip.rect;
  return c[2] > c[0] && c[3] > c[1];
}

bool CRenderer::TilingStepsUsable(const TNestedContent& c) {
  double box[4];
  NormalizedBox(c.BBox, box);
  const double xstep = std::fabs(c.XStep), ystep = std::fabs(c.YStep);
  return xstep >= kMinTileStep && ystep >= kMinTileStep && std::isfinite(xstep) && std::isfinite(ystep) &&
         box[2] > box[0] && box[3] > box[1] && std::isfinite(box[2] - box[0]) && std::isfinite(box[3] - box[1]);
}

std::int32_t CRenderer::PaintShadingPattern(const CImportedValue& shading, const double* ownMatrix,
                                            const CImportedValue* pattern, const TContentExtGState* state) {
  // Pattern space is the default space of the content that selected it.
  double matrix[6] = {1, 0, 0, 1, 0, 0};
  if (ownMatrix) {
    std::memcpy(matrix, ownMatrix, sizeof matrix);
  } else if (pattern) {
    const std::vector<float> values = pattern->Get("/Matrix").Numbers(6);
    if (values.size() == 6)
      for (int i = 0; i < 6; ++i) matrix[i] = values[static_cast<std::size_t>(i)];
  }
  double device[6];
  ConcatMatrix(matrix, m_GState.PatternSpace, device);
  // Pattern space is the space of the pattern's own graphics state (a soft
  // mask in it is placed there); the caller restores the state.
  SetMatrix(device);
  // A shading that cannot be read has said why in the log already.
  PaintShading(shading, device, true, state);
  return m_AbortFlag;
}

bool CRenderer::ApplyPatternState(const TContentExtGState& state) {
  // The path being painted stays for what follows (the stroke of B),
  // although a soft mask in the state ends the current path.
  ras::CPathStorage path;
  path.Swap(m_Path);
  const std::uint32_t pathFlags = m_PathFlags;
  const double currentX = m_CurrentX, currentY = m_CurrentY;
  const std::int32_t rc = SetExtGState(state);
  m_Path.Swap(path);
  path.FreeAll();
  m_PathFlags = pathFlags;
  m_CurrentX = currentX, m_CurrentY = currentY;
  return rc >= 0;
}

std::int32_t CRenderer::PaintTilingPattern(const std::shared_ptr<const TTilingPattern>& pattern, std::uint8_t alpha,
                                           const float* visible) {
  const TNestedContent& c = pattern->Content;
  if (!m_PatternRunner) {
    NotRenderedYet("pattern");
    return m_AbortFlag;
  }
  if (m_PatternDepth >= kMaxPatternDepth ||
      (c.Identity && std::find(m_ActivePatterns.begin(), m_ActivePatterns.end(), c.Identity) != m_ActivePatterns.end())) {
    LogMessage("A tiling pattern that paints itself is skipped");
    return m_AbortFlag;
  }
  double box[4];
  NormalizedBox(c.BBox, box);
  const double xstep = std::fabs(c.XStep), ystep = std::fabs(c.YStep);
  double m[6];
  ConcatMatrix(c.Matrix, m_GState.PatternSpace, m);
  double inverse[6];
  if (!Finite(m) || !Invert(m, inverse)) return m_AbortFlag;
  // The cell's device box, upright or turned.
  double cellBox[4];
  DeviceBox(box, m, cellBox);
  const double w = cellBox[2] - cellBox[0], h = cellBox[3] - cellBox[1];
  // A cell pays off when it is small on the device and at least twenty
  // steps of pattern space cross the visible area one way or the other.
  const bool small = w <= kMaxCachedCellSide && h <= kMaxCachedCellSide;
  const bool manySteps = !((visible[2] - visible[0]) / xstep < kMinCachedSteps &&
                           (visible[3] - visible[1]) / ystep < kMinCachedSteps);
  if (!small || !manySteps) {
    // Tile by tile while the tiles stay few; a pattern that would need
    // more (a pattern scaled far down) is painted from a cached cell after
    // all: every tile is still painted, as a copy. Only a cell too large
    // even for that, with more tiles than that in sight, is left out: on
    // an output of any size such cells overlap one another many times
    // over, and running each of them would not end in reasonable time.
    if (DirectTileCount(box, xstep, ystep, inverse) <= double(kMaxDirectTiles))
      return PaintTilesDirectly(*pattern, m);
    if (!(w <= kMaxFallbackCellSide && h <= kMaxFallbackCellSide)) {
      LogMessage("A tiling pattern needs too many tiles, it is skipped");
      return m_AbortFlag;
    }
  }
  if (!RenderCell(pattern, m, alpha)) return m_AbortFlag;
  if (!m_Cell.Width) return m_AbortFlag;
  ras::TPatternCell cell;
  cell.width = m_Cell.Width;
  cell.height = m_Cell.Height;
  cell.channels = static_cast<std::uint32_t>(m_ColorModel == ras::FAMILY_GRAY ? 1 : m_ColorModel == ras::FAMILY_RGB ? 3 : 4);
  cell.rows = m_Cell.Rows.data();
  const float bbox[4] = {float(box[0]), float(box[1]), float(box[2]), float(box[3])};
  bool tooMany = false;
  const std::int32_t rc = ras::FillCachedPatternCell(*m_Rasterizer, cell, m_Cell.CellMatrix, bbox, float(xstep),
                                                     float(ystep), m_GState.Clip.rect, &tooMany);
  if (tooMany) LogMessage("A tiling pattern needs too many tiles, it is skipped");
  return rc;
}

double CRenderer::DirectTileCount(const double* box, double xstep, double ystep, const double* inverse) const {
  double p[4];
  const float* clip = m_GState.Clip.rect;
  const double clipBox[4] = {clip[0], clip[1], clip[2], clip[3]};
  DeviceBox(clipBox, inverse, p);
  const double i0 = std::floor((p[0] - box[2]) / xstep), i1 = std::ceil((p[2] - box[0]) / xstep);
  const double j0 = std::floor((p[1] - box[3]) / ystep), j1 = std::ceil((p[3] - box[1]) / ystep);
  if (!(i1 >= i0) || !(j1 >= j0)) return HUGE_VAL;
  return (i1 - i0 + 1) * (j1 - j0 + 1);
}

bool CRenderer::RenderCell(const std::shared_ptr<const TTilingPattern>& pattern, const double* m, std::uint8_t alpha) {
  if (m_Cell.Pattern == pattern && m_Cell.Alpha == alpha && SameMatrix(m_Cell.Matrix, m)) return true;
  const TNestedContent& c = pattern->Content;
  double box[4];
  NormalizedBox(c.BBox, box);
  // The device box R of the cell, upright or turned.
  double r[4];
  DeviceBox(box, m, r);
  const double dw = r[2] - r[0], dh = r[3] - r[1];
  if (!(dw <= kMaxFallbackCellSide) || !(dh <= kMaxFallbackCellSide) || !(dw > 0) || !(dh > 0)) return false;
  if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || std::fabs(r[0]) > 1e9 || std::fabs(r[1]) > 1e9) return false;
  // The cell is drawn enlarged to whole pixels, at most one more each way,
  // and copied to whole-pixel positions, so that tiles meet without seams
  // of partly covered pixels. Each direction is enlarged by its own ratio:
  // one ratio for both (the larger) would draw a thin cell of 100.1 x 1.1
  // pixels 182 pixels wide, over the tiles beside it.
  // Matrices read as single-precision numbers put a cell of whole pixels a
  // hair above them (20 units at 0.05 are 1.000000015 pixels): such a cell
  // keeps its size rather than being drawn twice as large.
  const double cw = std::max(1.0, std::ceil(dw - kCellSizeTolerance));
  const double ch = std::max(1.0, std::ceil(dh - kCellSizeTolerance));
  const double sx = 1 + (cw - dw) / dw, sy = 1 + (ch - dh) / dh;
  const std::uint32_t w = static_cast<std::uint32_t>(cw), h = static_cast<std::uint32_t>(ch);
  // Pattern space to cell pixels: R's corner at the origin, then enlarged.
  const double ctm[6] = {m[0] * sx, m[1] * sy, m[2] * sx, m[3] * sy, (m[4] - r[0]) * sx, (m[5] - r[1]) * sy};

  m_Cell.Pattern.reset();
  m_Cell.Width = m_Cell.Height = 0;
  CRenderer cell(m_ErrorLog);
  cell.m_ActivePatterns = m_ActivePatterns;
  if (c.Identity) cell.m_ActivePatterns.push_back(c.Identity);
  cell.BeginOffscreen(m_ColorModel, w, h, ctm, m_RenderFlags, m_PatternDepth + 1);
  // The cached cell is a layer of the page like any other.
  ++m_Counters[rcSoftMasks];
  cell.m_ColorManager = m_ColorManager;
  // The cell's content shows within its /BBox only, as it does tile by
  // tile: a turned cell's box does not fill the picture.
  cell.Rectangle(box[0], box[1], box[2] - box[0], box[3] - box[1]);
  cell.PaintPathClip(0, 10);
  if (c.PaintType == 2) {
    // Uncoloured: the shapes of the cell in the pattern's colour.
    cell.m_ColorLocked = true;
    cell.m_Rasterizer->SetFillColorAlpha(pattern->Color, 255);
    cell.m_Rasterizer->SetStrokeColorAlpha(pattern->Color, 255);
  }
  m_PatternRunner->RunPatternCell(c, cell);

  const std::uint32_t channels = m_ColorModel == ras::FAMILY_GRAY ? 1 : m_ColorModel == ras::FAMILY_RGB ? 3 : 4;
  const std::size_t rowBytes = std::size_t(w) * (channels + 1);
  m_Cell.Pixels.resize(rowBytes * h);
  m_Cell.Rows.resize(h);
  std::uint8_t color[4] = {0, 0, 0, 0};
  UnpackFamily(m_ColorModel, pattern->Color, color);
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* dst = m_Cell.Pixels.data() + rowBytes * y;
    std::memcpy(dst, cell.Output().Row(y), rowBytes);
    m_Cell.Rows[y] = dst;
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = dst + std::size_t(x) * (channels + 1);
      if (c.PaintType == 2) std::memcpy(p, color, channels);
      if (alpha != 255) p[channels] = std::uint8_t((unsigned(p[channels]) * alpha + 127) / 255);
    }
  }
  // FillCachedPatternCell puts a tile's top-left corner one cell height
  // above the rounded device image of the tile's origin: the origin is
  // moved to the bottom-left corner of the tile's device box, whichever
  // corner of the cell the matrix turns or mirrors there.
  std::memcpy(m_Cell.CellMatrix, m, sizeof m_Cell.CellMatrix);
  m_Cell.CellMatrix[4] += r[0] - (m[0] * box[0] + m[2] * box[1] + m[4]);
  m_Cell.CellMatrix[5] += r[3] - (m[1] * box[0] + m[3] * box[1] + m[5]);
  std::memcpy(m_Cell.Matrix, m, sizeof m_Cell.Matrix);
  m_Cell.Alpha = alpha;
  m_Cell.Width = w;
  m_Cell.Height = h;
  m_Cell.Pattern = pattern;
  return true;
}

std::int32_t CRenderer::PaintTilesDirectly(const TTilingPattern& pattern, const double* m) {
  const TNestedContent& c = pattern.Content;
  double inverse[6];
  if (!Invert(m, inverse)) return m_AbortFlag;
  double box[4];
  NormalizedBox(c.BBox, box);
  const double xstep = std::fabs(c.XStep), ystep = std::fabs(c.YStep);
  // The clip's device box in pattern space.
  const float* clip = m_GState.Clip.rect;
  double p[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int k = 0; k < 4; ++k) {
    double x, y;
    TransformPoint(inverse, clip[k & 1 ? 2 : 0], clip[k & 2 ? 3 : 1], x, y);
    p[0] = std::min(p[0], x), p[1] = std::min(p[1], y), p[2] = std::max(p[2], x), p[3] = std::max(p[3], y);
  }
  const double i0 = std::floor((p[0] - box[2]) / xstep), i1 = std::ceil((p[2] - box[0]) / xstep);
  const double j0 = std::floor((p[1] - box[3]) / ystep), j1 = std::ceil((p[3] - box[1]) / ystep);
  // The caller has made sure the tiles are few (DirectTileCount).
  if (!(i1 >= i0) || !(j1 >= j0) || (i1 - i0 + 1) * (j1 - j0 + 1) > double(kMaxDirectTiles)) return m_AbortFlag;
  const bool uncoloured = c.PaintType == 2;
  const bool wasLocked = m_ColorLocked;
  // The path being painted stays for what follows (the stroke of B).
  ras::CPathStorage path;
  path.Swap(m_Path);
  const std::uint32_t pathFlags = m_PathFlags;
  const double currentX = m_CurrentX, currentY = m_CurrentY;
  ++m_PatternDepth;
  if (c.Identity) m_ActivePatterns.push_back(c.Identity);
  for (double j = j0; j <= j1 && !m_AbortFlag; ++j) {
    for (double i = i0; i <= i1 && !m_AbortFlag; ++i) {
      const double step[6] = {1, 0, 0, 1, i * xstep, j * ystep};
      double tile[6];
      ConcatMatrix(step, m, tile);
      // Tiles whose box misses the clip are not interpreted at all.
      double t[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
      for (int k = 0; k < 4; ++k) {
        double x, y;
        TransformPoint(tile, box[k & 1 ? 2 : 0], box[k & 2 ? 3 : 1], x, y);
        t[0] = std::min(t[0], x), t[1] = std::min(t[1], y), t[2] = std::max(t[2], x), t[3] = std::max(t[3], y);
      }
      if (t[2] < clip[0] || t[0] > clip[2] || t[3] < clip[1] || t[1] > clip[3]) continue;
      const std::size_t depth = m_StateStack.size();
      SaveGraphicState();
      SetMatrix(tile);
      std::memcpy(m_GState.PatternSpace, tile, sizeof tile);
      // A cell runs in the graphics state of the pattern's own context,
      // not in that of the painting: its line width starts at 1 (as the
      // cached cell's does), as PDF readers draw it.
      SetLineWidth(1.0f);
      ResetPath();
      Rectangle(box[0], box[1], box[2] - box[0], box[3] - box[1]);
      PaintPathClip(0, 10);
      // The clip to the cell is not an operator of the content.
      m_Counters[rcClipPaths]--;
      m_Counters[rcPaths]--;
      m_Counters[rcRectangles]--;
      m_GState.FillColor.InitDevice(esDeviceGray);
      m_GState.StrokeColor.InitDevice(esDeviceGray);
      m_GState.FillTiling.reset();
      m_GState.StrokeTiling.reset();
      m_GState.FillPattern = m_GState.StrokePattern = nullptr;
      if (uncoloured) {
        m_Rasterizer->SetFillColor(pattern.Color);
        m_Rasterizer->SetStrokeColor(pattern.Color);
        m_ColorLocked = true;
      } else {
        m_ColorLocked = false;
        FillColorChanged();
        StrokeColorChanged();
      }
      m_PatternRunner->RunPatternCell(c, *this);
      while (m_StateStack.size() > depth) RestoreGraphicState();
      m_ColorLocked = wasLocked;
    }
  }
  if (c.Identity) m_ActivePatterns.pop_back();
  --m_PatternDepth;
  m_Path.Swap(path);
  path.FreeAll();
  m_PathFlags = pathFlags;
  m_CurrentX = currentX, m_CurrentY = currentY;
  return m_AbortFlag;
}

void CRenderer::BeginOffscreen(std::int32_t family, std::uint32_t width, std::uint32_t height, const double* ctm,
                               std::uint32_t flags, std::int32_t patternDepth) {
  const std::int32_t format = family == ras::FAMILY_GRAY ? ras::pxfGrayA : family == ras::FAMILY_CMYK ? ras::pxfCMYKA : ras::pxfRGBA;
  CreateRasterizer(format);
  const std::int32_t channels = ras::ChannelCount(format);
  AllocateOutput(width, height, static_cast<std::int32_t>(width) * channels);
  // Transparent: every byte 0 (black without alpha in every layout).
  for (std::uint32_t y = 0; y < m_Output.RowCount(); ++y) std::memset(m_Output.Row(y), 0, std::size_t(width) * channels);
  m_PatternDepth = patternDepth;
  BeginPage(nullptr, false, false, flags & ~std::uint32_t(rfCompositeWhite));
  std::memcpy(m_PageMatrix, ctm, sizeof m_PageMatrix);
  std::memcpy(m_GState.CTM, ctm, sizeof m_PageMatrix);
  std::memcpy(m_GState.PatternSpace, ctm, sizeof m_PageMatrix);
  SetLineWidth(1.0f);
  m_Rasterizer->SetClipRect(m_GState.Clip.rect);
}

} // namespace Tarvoni
