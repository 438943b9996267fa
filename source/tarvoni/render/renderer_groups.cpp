// Transparency groups of forms: the form's content is painted into a
// layer with alpha over the rows its box covers, then merged into the
// parent as one object with the group's alpha, blend mode and soft mask.
// Isolated groups start transparent; others start from a copy of the
// backdrop. Inside a knockout group, nested groups are merged with the
// knockout group's initial backdrop instead of what the group painted
// before them (objects painted directly into a knockout group are not
// knocked out one by one).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "quelmir/pixfmt/qlm_layer_compositing.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

namespace {

// The format of a layer under a parent format: its alpha variant.
std::int32_t GroupLayerFormat(std::int32_t parent) {
  switch (parent) {
    case ras::pxfRGB: case ras::pxfRGBA: return ras::pxfRGBA;
    case ras::pxfBGR: case ras::pxfBGRA: return ras::pxfBGRA;
    case ras::pxfARGB: return ras::pxfARGB;
    case ras::pxfABGR: return ras::pxfABGR;
    case ras::pxfCMYK: case ras::pxfCMYKA: return ras::pxfCMYKA;
    default: return ras::pxfGrayA;
  }
}

bool FormatHasAlpha(std::int32_t format) {
  return format == ras::pxfRGBA || format == ras::pxfBGRA || format == ras::pxfARGB || format == ras::pxfABGR ||
         format == ras::pxfGrayA || format == ras::pxfCMYKA;
}

// One row of the parent (format parent) into layer pixels (format layer)
// with the given alpha where the parent has none; below 255 it replaces
// the alpha of a parent that has one.
void CopyBackdropRow(const std::uint8_t* src, std::int32_t parent, std::uint8_t* dst, std::int32_t layer,
                     std::uint32_t width, std::uint8_t alpha = 255) {
  const int lb = ras::ChannelCount(layer);
  if (parent == ras::pxf1Bit) {
    for (std::uint32_t x = 0; x < width; ++x) {
      dst[2 * x] = (src[x >> 3] & (0x80u >> (x & 7))) ? 255 : 0;
      dst[2 * x + 1] = 255;
    }
    return;
  }
  const int pb = ras::ChannelCount(parent);
  if (pb == lb) {
    std::memcpy(dst, src, std::size_t(width) * lb);
    if (alpha == 255) return;
    // A parent with alpha: its colours, the given alpha.
    const int at = layer == ras::pxfARGB || layer == ras::pxfABGR ? 0 : lb - 1;
    for (std::uint32_t x = 0; x < width; ++x) dst[std::size_t(x) * lb + at] = alpha;
    return;
  }
  // Opaque parents put alpha last in their layer (gray, RGB, BGR, CMYK).
  for (std::uint32_t x = 0; x < width; ++x) {
    std::memcpy(dst + std::size_t(x) * lb, src + std::size_t(x) * pb, pb);
    dst[std::size_t(x) * lb + pb] = alpha;
  }
}

} // namespace

bool CRenderer::NeedsGroupLayer(const TNestedContent& form) const {
  // A form made of an imported page draws that page's content as the page
  // itself did: its group attributes make no layer.
  if (!form.TransparencyGroup || form.ImportedPage) return false;
  // Inside an isolated knockout group only knockout groups are layers.
  return !m_Knockout || form.Knockout;
}

std::unique_ptr<CRenderer::TRenderLayer> CRenderer::PushGroupLayer(const TNestedContent& form, const double* bbox,
                                                                   bool* outOfSight) {
  if (outOfSight) *outOfSight = false;
  ApplyPendingClip();
  ras::CRasterBuffer* parentOutput = m_Rasterizer->GetOutputImage();
  if (!parentOutput) return nullptr;
  const std::uint32_t width = parentOutput->Width(), height = parentOutput->Height();
  // The area the form can paint: its box on the device within the clip.
  const float* clip = m_GState.Clip.rect;
  double area[4] = {clip[0], clip[1], clip[2], clip[3]};
  if (bbox) {
    double box[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int k = 0; k < 4; ++k) {
      double x, y;
      TransformPoint(m_GState.CTM, bbox[k & 1 ? 2 : 0], bbox[k & 2 ? 3 : 1], x, y);
      box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    }
    area[2] = std::min(box[2], area[2]), area[3] = std::min(box[3], area[3]);
    area[0] = std::min(std::max(box[0], area[0]), area[2]), area[1] = std::min(std::max(box[1], area[1]), area[3]);
  }
  for (double v : area)
    if (!std::isfinite(v)) return nullptr;
  // In whole pixels, an empty area is one pixel wide or high, unless it
  // lies at the output's far edge: there the form reaches no pixel at all
  // and is skipped.
  const double limits[2] = {double(width), double(height)};
  for (int axis = 0; axis < 2; ++axis) {
    auto rounded = [](double v) { return v > 0 ? v + 0.5 : v - 0.5; };
    const double lo = std::trunc(std::clamp(rounded(area[axis]), 0.0, limits[axis]));
    const double hi = std::trunc(std::clamp(rounded(area[axis + 2]), 0.0, limits[axis]));
    if (lo == hi && lo + 1 > limits[axis]) {
      if (outOfSight) *outOfSight = true;
      return nullptr;
    }
  }
  const double top = area[1], bottom = area[3];
  // The rows the layer holds: those the area touches, and one more a side
  // for anti-aliased edges.
  const std::int32_t y1 = std::int32_t(std::clamp(std::floor(top) - 1.0, 0.0, double(height)));
  const std::int32_t y2 = std::int32_t(std::clamp(std::ceil(bottom) + 1.0, 0.0, double(height)));
  if (y1 >= y2 || !width) return nullptr;

  auto layer = std::make_unique<TRenderLayer>();
  const std::int32_t format = GroupLayerFormat(m_PixelFormat);
  const int bytes = ras::ChannelCount(format);
  const std::uint64_t total = std::uint64_t(width) * bytes * height;
  layer->Rows.Init(width, height, std::int32_t(width) * bytes, total < ras::CRasterBuffer::kLargeBuffer);
  if (layer->Rows.RowCount() < height) throw std::bad_alloc();
  layer->ParentOutput = parentOutput;
  layer->ParentPixelFormat = m_PixelFormat;
  layer->SavedBackground = m_BackgroundColor;
  layer->ParentAntiAliased = m_Rasterizer->IsAntiAliasing();
  layer->ParentKnockout = m_Knockout;
  layer->ParentBackdropLayer = m_BackdropLayer;
  layer->SavedKnockoutBackdrop = m_KnockoutBackdrop;
  layer->Alpha = m_GState.FillAlpha;
  layer->BlendMode = m_GState.BlendMode;
  layer->Y1 = y1;
  layer->Y2 = y2;
  const bool normal = m_GState.BlendMode <= 1;

  // Initial pixels: transparent, or a copy of the backdrop with its alpha.
  // Inside a knockout group every group starts transparent and is merged
  // with the knockout group's initial backdrop where it painted, so that
  // it replaces what the knockout group painted before it.
  std::uint32_t background = m_BackgroundColor;
  const std::size_t rowBytes = std::size_t(width) * bytes;
  const bool isolated = form.Isolated || m_KnockoutBackdrop;
  // A non-isolated group keeps the backdrop's colours and gathers its own
  // alpha, so that the backdrop shows through where the group paints
  // nothing and its alpha and blend mode apply to the group's colours alone
  // (also over a parent with alpha, whose own alpha stays in the parent).
  layer->BackdropInLayer = !isolated && !form.Knockout && m_PixelFormat != ras::pxf1Bit;
  if (isolated) {
    for (std::int32_t y = y1; y < y2; ++y) std::memset(layer->Rows.Row(std::uint32_t(y)), 0, rowBytes);
    background = 0;
  } else {
    for (std::int32_t y = y1; y < y2; ++y)
      CopyBackdropRow(parentOutput->Row(std::uint32_t(y)), m_PixelFormat, layer->Rows.Row(std::uint32_t(y)), format,
                      width, layer->BackdropInLayer ? 0 : 255);
  }
  if (form.Knockout && normal) {
    layer->BackdropCopy = std::make_unique<ras::CRasterBuffer>();
    layer->BackdropCopy->Init(width, height, std::int32_t(width) * bytes, total < ras::CRasterBuffer::kLargeBuffer);
    if (layer->BackdropCopy->RowCount() < height) throw std::bad_alloc();
    for (std::int32_t y = y1; y < y2; ++y)
      std::memcpy(layer->BackdropCopy->Row(std::uint32_t(y)), layer->Rows.Row(std::uint32_t(y)), rowBytes);
  }
  layer->Knockout = form.Knockout;

  ras::TRasterizerSetup setup;
  setup.abort_flag = &m_AbortFlag;
  setup.output = &layer->Rows;
  setup.dirty_rect = m_DirtyRect;
  setup.clip_polygons = &m_ClipPolygons;
  setup.stroke = &m_StrokePipeline;
  setup.dashed_stroke = &m_DashedStrokePipeline;
  setup.dashes = &m_DashPath;
  std::unique_ptr<ras::IRasterizer> rasterizer = ras::CreateRasterizer(format, setup);
  if (!rasterizer) throw std::bad_alloc();
  // Starting a page on the layer must not lose an abort requested meanwhile.
  const std::int32_t abort = m_AbortFlag;
  rasterizer->BeginPage(m_RenderFlags | (layer->ParentAntiAliased ? 0u : std::uint32_t(rfDisableAntiAliasing)));
  m_AbortFlag |= abort;
  // A knockout group that starts from its backdrop, and a group that is
  // not isolated inside a knockout group, draw without anti-aliasing, on
  // the layer and on its parent: a partly covered edge pixel would
  // otherwise knock out only part of what lies beneath it. The parent's
  // anti-aliasing comes back when the layer closes (RestoreTarget).
  if (!form.Isolated && ((form.Knockout && normal) || m_KnockoutBackdrop)) {
    rasterizer->SetAntiAliasing(false);
    m_Rasterizer->SetAntiAliasing(false);
  }

  // From here on the renderer draws into the layer.
  if (form.Isolated && form.Knockout && normal) m_Knockout = true;
  if (layer->BackdropCopy) m_KnockoutBackdrop = layer->BackdropCopy.get();
  layer->CompositeBackground = FormatHasAlpha(m_PixelFormat) ? background : layer->SavedBackground;
  layer->ParentRasterizer = std::move(m_Rasterizer);
  m_Rasterizer = std::move(rasterizer);
  m_PixelFormat = format;
  m_BackgroundColor = background;
  m_GState.FillAlpha = m_GState.StrokeAlpha = 255;
  m_GState.BlendMode = 1;
  m_GState.SoftMask.reset();
  m_Rasterizer->SetBackground(std::int32_t(m_BackgroundColor));
  m_Rasterizer->SetBackdropLayer(layer->BackdropInLayer);
  m_BackdropLayer = layer->BackdropInLayer;
  m_Rasterizer->SetBlendMode(1);
  m_Rasterizer->SetSoftMask(nullptr);
  m_Rasterizer->SetFillColorAlpha(DeviceColor(m_GState.FillColor), 255);
  m_Rasterizer->SetStrokeColorAlpha(DeviceColor(m_GState.StrokeColor), 255);
  // The clip path is built again on the layer before the next drawing.
  m_Rasterizer->RestoreClip(m_GState.Clip);
  ++m_Counters[rcSoftMasks];
  return layer;
}

void CRenderer::RestoreTarget(TRenderLayer& layer) {
  if (!layer.ParentRasterizer) return;
  m_Rasterizer = std::move(layer.ParentRasterizer);
  m_PixelFormat = layer.ParentPixelFormat;
  m_BackgroundColor = layer.SavedBackground;
  m_Knockout = layer.ParentKnockout;
  m_BackdropLayer = layer.ParentBackdropLayer;
  m_KnockoutBackdrop = layer.SavedKnockoutBackdrop;
  m_Rasterizer->SetAntiAliasing(layer.ParentAntiAliased);
}

void CRenderer::CompositeGroupLayer(TRenderLayer& layer) {
  if (!layer.ParentOutput) return;
  const std::uint32_t rows = std::uint32_t(layer.Y2 - layer.Y1);
  // Views of the used rows: the merge walks only those.
  ras::CRasterBuffer view;
  view.AttachRows(layer.Rows.Rows() + layer.Y1, layer.Rows.Width(), rows, layer.Rows.Stride());
  ras::TLayerComposite c;
  c.parent = layer.ParentOutput;
  c.parent_format = layer.ParentPixelFormat;
  c.layer = &view;
  c.origin_x = 0;
  c.origin_y = layer.Y1;
  c.alpha = layer.Alpha;
  c.blend_mode = layer.BlendMode;
  c.background = layer.CompositeBackground;
  c.backdrop_in_layer = layer.BackdropInLayer;
  c.parent_backdrop_in_layer = layer.ParentBackdropLayer;
  // Inside a knockout group the layer replaces, where it painted, what
  // was painted over the knockout group's initial backdrop.
  c.knockout_backdrop = m_KnockoutBackdrop;
  c.soft_mask = m_GState.SoftMask ? m_GState.SoftMask->Rows.data() : nullptr;
  c.abort_flag = &m_AbortFlag;
  ras::CompositeLayer(c);
  // The whole width of the rows may have changed.
  m_DirtyRect[0] = std::min(m_DirtyRect[0], 0);
  m_DirtyRect[1] = std::min(m_DirtyRect[1], layer.Y1);
  m_DirtyRect[2] = std::max(m_DirtyRect[2], std::int32_t(layer.Rows.Width()) - 1);
  m_DirtyRect[3] = std::max(m_DirtyRect[3], layer.Y2 - 1);
}

void CRenderer::DropGroupLayers() {
  // The outermost layer holds the page's own rasterizer.
  for (auto& layer : m_FormLayers)
    if (layer && layer->ParentRasterizer) {
      RestoreTarget(*layer);
      break;
    }
  m_FormLayers.clear();
  m_OpenLayers = 0;
  m_Knockout = false;
  m_BackdropLayer = false;
  m_KnockoutBackdrop = nullptr;
}

} // namespace Tarvoni
