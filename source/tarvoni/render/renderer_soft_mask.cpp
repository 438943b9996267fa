// Soft masks of graphics states: the mask's group is rendered in gray,
// whatever the output, into a transparent picture of the group's rectangle
// on the output, at the matrix in force when the state was set; its gray
// over the backdrop (or its alpha), through the transfer function, gives
// one mask byte per output pixel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

namespace {

// Gray of the backdrop components in the gray colour model, whatever the
// output (black when absent).
unsigned BackdropGray(const std::vector<float>& backdrop, const TManagedColors& managed) {
  if (backdrop.empty()) return 0;
  TColorValue color;
  // Three components are an RGB colour, four a CMYK one; any other count
  // is gray, of the first component.
  const std::size_t n = backdrop.size();
  const std::int32_t kind = n == 3 ? esDeviceRGB : n == 4 ? esDeviceCMYK : esDeviceGray;
  color.InitDevice(kind);
  color.SetComponentsN(backdrop.data(), kind == esDeviceGray ? 1 : std::int32_t(n));
  return DeviceColorOf(color, ras::FAMILY_GRAY, managed) & 0xFFu;
}

} // namespace

std::int32_t CRenderer::SetSoftMask(const TContentSoftMask* mask) {
  if (!mask) {
    m_GState.SoftMask.reset();
    m_Rasterizer->SetSoftMask(nullptr);
    return 0;
  }
  const std::uint32_t width = m_Output.Width(), height = m_Output.Height();
  // A mask whose form is no transparency group masks nothing: the mask in
  // force stays, as other readers keep it.
  if (!m_PatternRunner || !width || !height || !mask->Group.TransparencyGroup) return 0;
  const void* identity = mask->Group.Identity;
  if (m_PatternDepth >= kMaxPatternDepth ||
      (identity && std::find(m_ActivePatterns.begin(), m_ActivePatterns.end(), identity) != m_ActivePatterns.end())) {
    LogMessage("A soft mask that masks itself is skipped");
    return 0;
  }
  // A new mask ends the path built so far and the mask in force: what is
  // painted until the new one is in place is not masked by the old one.
  ResetPath();
  m_GState.SoftMask.reset();
  m_Rasterizer->SetSoftMask(nullptr);
  if (mask->TransferError < 0) {
    LogMessage(ErrorCodeMessage(mask->TransferError), __LINE__);
    return mask->TransferError;
  }
  double ctm[6];
  ConcatMatrix(mask->Group.Matrix, m_GState.CTM, ctm);
  // A group outside the clip is not drawn (and opens no layer to count):
  // the mask is then the backdrop's luminosity, or 0 for an alpha mask.
  ApplyPendingClip();
  const float* clip = m_GState.Clip.rect;
  bool visible = true;
  // The device rectangle the group can paint: its box within the clip.
  double area[4] = {clip[0], clip[1], clip[2], clip[3]};
  if (mask->Group.HasBBox) {
    const double* b = mask->Group.BBox;
    double box[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int k = 0; k < 4; ++k) {
      double x, y;
      TransformPoint(ctm, b[k & 1 ? 2 : 0], b[k & 2 ? 3 : 1], x, y);
      box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    }
    visible = !(box[2] < clip[0] || box[0] > clip[2] || box[3] < clip[1] || box[1] > clip[3]);
    area[2] = std::min(box[2], area[2]), area[3] = std::min(box[3], area[3]);
    area[0] = std::min(std::max(box[0], area[0]), area[2]), area[1] = std::min(std::max(box[1], area[1]), area[3]);
  }
  // The mask's own pixels are those of that rectangle, in whole pixels;
  // an empty one is one pixel wide, unless it lies at the output's far
  // edge, where the group masks everything away. Outside the rectangle the
  // mask is the backdrop (luminosity) or 0 (alpha), and the transfer
  // function does not apply there.
  std::int32_t cell[4] = {0, 0, 0, 0};
  if (visible) {
    const std::int32_t limits[2] = {std::int32_t(width), std::int32_t(height)};
    for (int axis = 0; axis < 2; ++axis) {
      auto rounded = [](double v) { return v > 0 ? v + 0.5 : v - 0.5; };
      const double lo = std::clamp(rounded(area[axis]), 0.0, double(limits[axis]));
      const double hi = std::clamp(rounded(area[axis + 2]), 0.0, double(limits[axis]));
      std::int32_t a = std::int32_t(std::min(lo, hi)), z = std::int32_t(std::max(lo, hi));
      if (a == z && ++z > limits[axis]) return m_AbortFlag;
      cell[axis] = a, cell[axis + 2] = z;
    }
  }
  if (visible) ++m_Counters[rcSoftMasks];
  // The mask's group is drawn in gray, whatever the output, over the
  // mask's own pixels only; the mask itself covers the output.
  try {
    auto pixels = std::make_shared<TSoftMaskPixels>();
    pixels->Bytes.resize(std::size_t(width) * height);
    pixels->Rows.resize(height);
    const std::uint32_t cellWidth = std::uint32_t(cell[2] - cell[0]), cellHeight = std::uint32_t(cell[3] - cell[1]);
    CRenderer group(m_ErrorLog);
    if (visible) {
      double shifted[6];
      std::memcpy(shifted, ctm, sizeof shifted);
      shifted[4] -= cell[0], shifted[5] -= cell[1];
      group.m_ActivePatterns = m_ActivePatterns;
      if (identity) group.m_ActivePatterns.push_back(identity);
      group.BeginOffscreen(ras::FAMILY_GRAY, cellWidth, cellHeight, shifted, m_RenderFlags, m_PatternDepth + 1);
      group.m_ColorManager = m_ColorManager;
      // The group paints with the colours and lines in force where the
      // mask is set, as the page would go on to paint.
      group.AdoptGraphicState(m_GState);
      if (mask->Group.HasBBox) {
        const double* b = mask->Group.BBox;
        group.Rectangle(b[0], b[1], b[2] - b[0], b[3] - b[1]);
        group.PaintPathClip(0, 10);
      }
      // An error of the group's content leaves no mask in force (the one
      // before has ended above) and ends the content that set the mask, as
      // the same error in that content would; an abort is not logged.
      const std::int32_t rc = m_PatternRunner->RunSoftMaskGroup(mask->Group, group);
      if (rc < 0) {
        if (rc != -1) LogMessage(ErrorCodeMessage(rc), __LINE__);
        return rc;
      }
    }
    const unsigned backdrop = BackdropGray(mask->Backdrop, ManagedColors());
    const std::uint8_t* transfer = mask->Transfer.size() == 256 ? mask->Transfer.data() : nullptr;
    const std::uint8_t outside = std::uint8_t(mask->Luminosity ? backdrop : 0);
    for (std::uint32_t y = 0; y < height; ++y) {
      std::uint8_t* out = pixels->Bytes.data() + std::size_t(width) * y;
      pixels->Rows[y] = out;
      std::memset(out, outside, width);
      if (!visible || std::int32_t(y) < cell[1] || std::int32_t(y) >= cell[3]) continue;
      const std::uint32_t gy = y - std::uint32_t(cell[1]);
      if (gy >= group.Output().RowCount()) continue;
      const std::uint8_t* row = group.Output().Row(gy);
      for (std::uint32_t x = 0; x < cellWidth; ++x) {
        const std::uint8_t* p = row + std::size_t(x) * 2;
        const unsigned a = p[1];
        unsigned v = a;
        if (mask->Luminosity) v = (p[0] * a + backdrop * (255u - a) + 127u) / 255u;
        out[std::uint32_t(cell[0]) + x] = transfer ? transfer[v] : std::uint8_t(v);
      }
    }
    m_GState.SoftMask = std::move(pixels);
  } catch (const std::bad_alloc&) {
    LogMessage(ErrorCodeMessage(DOCDRV::E_OUT_OF_MEMORY), __LINE__);
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  m_Rasterizer->SetSoftMask(m_GState.SoftMask->Rows.data());
  return m_AbortFlag;
}

std::int32_t CRenderer::PaintStencilWithPattern(const TContentImage& image) {
  const std::uint32_t width = m_Output.Width(), height = m_Output.Height();
  if (!width || !height) return m_AbortFlag;
  // A stencil whose unit square misses the clip paints nothing. The box
  // is tested as mapped: limited to the clip first, a box beside the clip
  // would shrink onto the clip's edge and seem to touch it.
  const float* clip = m_GState.Clip.rect;
  double r[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int k = 0; k < 4; ++k) {
    double x, y;
    TransformPoint(m_GState.CTM, k & 1 ? 1 : 0, k & 2 ? 1 : 0, x, y);
    r[0] = std::min(r[0], x), r[1] = std::min(r[1], y), r[2] = std::max(r[2], x), r[3] = std::max(r[3], y);
  }
  if (!(clip[0] <= r[2] && r[0] <= clip[2] && clip[1] <= r[3] && r[1] <= clip[3])) return m_AbortFlag;
  // The stencil's coverage: the image drawn opaque on a transparent gray
  // picture the size of the output, at the same matrices.
  std::shared_ptr<TSoftMaskPixels> pixels;
  try {
    CRenderer stencil(m_ErrorLog);
    stencil.BeginOffscreen(ras::FAMILY_GRAY, width, height, m_PageMatrix, m_RenderFlags, m_PatternDepth + 1);
    if (stencil.Output().RowCount() < height) throw std::bad_alloc();
    // The coverage's picture is a layer of the page like any other.
    ++m_Counters[rcSoftMasks];
    std::memcpy(stencil.m_GState.CTM, m_GState.CTM, sizeof m_GState.CTM);
    stencil.DrawImage(image);
    m_AbortFlag |= stencil.m_AbortFlag;
    if (m_AbortFlag) return m_AbortFlag;
    // The coverage is the soft mask the pattern is painted through, within
    // the mask already in force: the state's soft mask applies to a stencil
    // as to any other painting, so it is combined here, not dropped.
    pixels = std::make_shared<TSoftMaskPixels>();
    pixels->Bytes.resize(std::size_t(width) * height);
    pixels->Rows.resize(height);
    const std::shared_ptr<TSoftMaskPixels> outer = m_GState.SoftMask;
    for (std::uint32_t y = 0; y < height; ++y) {
      std::uint8_t* out = pixels->Bytes.data() + std::size_t(width) * y;
      pixels->Rows[y] = out;
      const std::uint8_t* row = stencil.Output().Row(y);
      const std::uint8_t* mask = outer ? outer->Rows[y] : nullptr;
      for (std::uint32_t x = 0; x < width; ++x) {
        const unsigned a = row[std::size_t(x) * 2 + 1];
        out[x] = std::uint8_t(mask ? (a * mask[x] + 127u) / 255u : a);
      }
    }
  } catch (const std::bad_alloc&) {
    LogMessage(ErrorCodeMessage(DOCDRV::E_OUT_OF_MEMORY), __LINE__);
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  SaveGraphicState();
  m_GState.SoftMask = std::move(pixels);
  m_Rasterizer->SetSoftMask(m_GState.SoftMask->Rows.data());
  // The pattern fills the image's unit square.
  ResetPath();
  MoveTo(0, 0);
  LineTo(1, 0);
  LineTo(1, 1);
  LineTo(0, 1);
  m_Path.ClosePolygon();
  FillPath(0);
  ResetPath();
  RestoreGraphicState();
  return m_AbortFlag;
}

} // namespace Tarvoni
