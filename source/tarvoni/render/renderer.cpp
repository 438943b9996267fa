/*
 * Prepares the drawing of a page on a pixel buffer and handles what surrounds it: background, page
 * matrix, clip, update calls to the host and the final blend on white. CreateRasterizer comes
 * first, since it sets the pixel format and colour model that later steps read; SetupPage also
 * needs the output, whose size scales the page. SetupPage runs BeginPage to clear what the last
 * page left, then stores the matrix and ends with SetPageClip, which reads it. The state in
 * m_GState and the rasterizer's own settings are separate, so resets write both.
 */
#include "tarvoni/render/renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "image/drv_ras_image.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {

constexpr std::int32_t kErrUnsupportedFormat = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 1105);
// Warnings of the renderer and its rasterizers name the rasterizer as their source.
constexpr const char* kSourceFile = "source/quelmir/qlm_rasterizer";

// A host update threshold of the options: the count truncated toward zero;
// none (0, a negative count or no number) never updates.
std::uint32_t UpdateThreshold(double count) {
  // The negated comparison also catches NaN, which fails every ordered comparison. A count of 2.9
  // gives 2, and 0.5 gives the never value.
  if (!(count >= 1.0)) return 0xFFFFFFFFu;
  return count >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
}

// Puts the fifteen counts of the options back to those of held.
void RestoreCounts(TRasterImageRecord& o, const TRasterImageRecord& held) {
  o.NumAnnots = held.NumAnnots, o.NumBezierCurves = held.NumBezierCurves, o.NumClipPaths = held.NumClipPaths;
  o.NumFormFields = held.NumFormFields, o.NumGlyphs = held.NumGlyphs, o.NumImages = held.NumImages;
  o.NumLineTo = held.NumLineTo, o.NumPaths = held.NumPaths, o.NumPatterns = held.NumPatterns;
  o.NumRectangles = held.NumRectangles, o.NumRestoreGState = held.NumRestoreGState;
  o.NumSaveGState = held.NumSaveGState, o.NumShadings = held.NumShadings, o.NumSoftMasks = held.NumSoftMasks;
  o.NumTextRecords = held.NumTextRecords;
}

void EmptyRect(std::int32_t r[4]) {
  // Reversed bounds mark the rectangle as empty: the left edge lies right of the right one until
  // something is recorded.
  r[0] = r[1] = INT_MAX;
  r[2] = r[3] = INT_MIN + 1;
}

// The image coverage that asks for a host update, in millionths of the
// option (a count of decoded samples); 0, negative or NaN means never.
std::uint32_t CoverageThreshold(float coverage) {
  // A coverage of 0.5 becomes 500000. The upper limit below rounds to 2^32 as a float, so a value
  // that passes both tests fits the 32-bit result.
  const float scaled = coverage * 1000000.0f;
  if (!(scaled >= 1.0f)) return 0xFFFFFFFFu;
  if (scaled >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(scaled);
}

} // namespace

// The rasterizer gets this static function with the renderer as its user pointer, not the host's
// own callback, so that the counts can be filled in around the call.
void CRenderer::HostUpdate(void* user, const std::int32_t* rect) {
  auto* self = static_cast<CRenderer*>(user);
  if (!self->m_HostCallback) return;
  // The host receives a copy it may change.
  std::int32_t copy[4] = {rect[0], rect[1], rect[2], rect[3]};
  TRasterImageRecord* o = self->m_HostRecord;
  if (!o) {
    self->m_HostCallback(self->m_HostUser, copy);
    return;
  }
  // The counts reached so far are lent to the callback, which may show them
  // with the part just drawn. Afterwards the options hold what they held
  // before: only the end of a page writes its counts, so a page that is
  // aborted or breaks off with an error leaves the caller's values alone.
  const TRasterImageRecord held = *o;
  // GetStatistics sets the annotation and form field counts to 0, so the next line has to come
  // after it.
  self->GetStatistics(*o);
  o->NumAnnots = self->DrawnAnnotations(false), o->NumFormFields = self->DrawnAnnotations(true);
  self->m_HostCallback(self->m_HostUser, copy);
  // Just the counts go back; anything else the callback changed in the options stays changed.
  RestoreCounts(*o, held);
}

// Two stroke chains are built over the one m_Path: the plain one takes the curve stage directly,
// the dashed one goes through m_DashPath first. Both clip rectangles and the dirty rectangle start
// out empty until BeginPage sets them.
CRenderer::CRenderer(DOCDRV::CErrLog* log)
    : m_ErrorLog(log),
      m_CurvePath(&m_Path),
      m_DashPath(m_CurvePath),
      m_StrokePipeline(m_CurvePath),
      m_DashedStrokePipeline(m_DashPath) {
  EmptyRect(m_DirtyRect);
  m_OutputClip[0] = m_OutputClip[1] = CRenderGState::kEmptyLow;
  m_OutputClip[2] = m_OutputClip[3] = CRenderGState::kEmptyHigh;
}

CRenderer::~CRenderer() {
  // The rasterizer was given the addresses of the output and the stroke stages, so it ends before
  // their buffers are freed.
  m_Rasterizer.reset();
  m_StrokePipeline.FreeBuffers();
  m_DashedStrokePipeline.generator().FreeBuffers();
  m_DashPath.generator().FreeBuffers();
  m_CurvePath.FreeBuffers();
}

// Builds the rasterizer for a pixel format. The format and the colour model are stored only once a
// rasterizer exists; a number outside the range and a format the factory returns null for raise
// the same error.
void CRenderer::CreateRasterizer(std::int32_t pixelFormat) {
  if (pixelFormat < ras::pxf1Bit || pixelFormat > ras::pxfCMYKA) throw DOCDRV::CDrvException(kErrUnsupportedFormat);
  ras::TRasterizerSetup setup;
  // The setup passes addresses of members, so the rasterizer works on this renderer's own output,
  // dirty rectangle and abort flag and depends on the renderer staying where it is.
  setup.abort_flag = &m_AbortFlag;
  setup.output = &m_Output;
  setup.dirty_rect = m_DirtyRect;
  setup.clip_polygons = &m_ClipPolygons;
  setup.stroke = &m_StrokePipeline;
  setup.dashed_stroke = &m_DashedStrokePipeline;
  setup.dashes = &m_DashPath;
  m_Rasterizer = ras::CreateRasterizer(pixelFormat, setup);
  if (!m_Rasterizer) throw DOCDRV::CDrvException(kErrUnsupportedFormat);
  m_PixelFormat = pixelFormat;
  m_ColorModel = ras::ColorFamilyOf(pixelFormat);
}

void CRenderer::SetColorManagement(CColorManager* manager) noexcept {
  // A manager for another colour family than the output's is dropped, which leaves none in use.
  // The comparison needs the m_ColorModel that CreateRasterizer stores.
  m_ColorManager = manager && manager->DestinationFamily() == m_ColorModel ? manager : nullptr;
}

void CRenderer::AllocateOutput(std::uint32_t width, std::uint32_t height, std::int32_t stride) {
  // The stride may be negative, so its magnitude counts. It is widened before abs because the
  // lowest 32-bit value has no positive counterpart, and the product is formed in 64 bits: a
  // stride of -400 and 300 rows give 120000 bytes.
  const std::uint64_t total = std::uint64_t(std::abs(std::int64_t{stride})) * height;
  m_Output.Init(width, height, stride, total < ras::CRasterBuffer::kLargeBuffer);
  // Pool memory comes uncleared, and neither the page's background nor the
  // drawing touches the bytes past the last pixel of a row (row padding,
  // the unused bits of a 1-bit row). Image files store whole rows: they
  // must hold zeros there, not what the heap held before.
  const std::size_t rowBytes = static_cast<std::size_t>(std::abs(std::int64_t{stride}));
  for (std::uint32_t y = 0; y < m_Output.RowCount(); ++y) std::memset(m_Output.Row(y), 0, rowBytes);
}

void CRenderer::LogMessage(const char* message, std::int32_t line) {
  if (m_ErrorLog) m_ErrorLog->AddMessage(kSourceFile, line, message, -1, -1);
}

// Maps the page onto the output and starts it: picks the boxes, resets the renderer, builds the
// page matrix, registers the host callback, paints the frame and sets the clip. The matrix used is
// handed back in o.PageSpace.
void CRenderer::SetupPage(CPDFTemplate& page, TRasterImageRecord& o, std::uintptr_t deviceContext) {
  // Three bits hold the requested rotation; a combination that matches none of the three constants
  // counts as 0.
  const std::uint32_t rotBits = o.Flags & 0x700;
  const std::int32_t requested = rotBits == rfRotate180 ? 180 : rotBits == rfRotate270 ? 270 : rotBits == rfRotate90 ? 90 : 0;
  float W = 0, H = 0;
  TPDFRect* renderBox = page.GetRenderBox(o.Flags, W, H, requested);
  const TPDFRect rb = *renderBox;
  // The clip box: the render box, or the crop box narrowed by a page box.
  TPDFRect clip = rb;
  if (o.Flags & (rfIgnoreCropBox | rfClipBoxMask)) {
    TPDFRect base = rb;
    TPDFRect crop;
    if (!(o.Flags & rfIgnoreCropBox) && page.GetBox(pbCropBox, crop)) base = crop;
    const std::uint32_t which = o.Flags & rfClipBoxMask;
    TPDFRect second;
    bool hasSecond = false;
    if (which == rfClipToBleedBox) hasSecond = page.GetBox(pbBleedBox, second) != 0;
    else if (which == rfClipToTrimBox) hasSecond = page.GetBox(pbTrimBox, second) != 0;
    else if (which == rfClipToArtBox) hasSecond = page.GetBox(pbArtBox, second) != 0;
    clip = base;
    if (hasSecond) {
      // Box corners may come in either order, so both boxes are sorted before they are
      // intersected. Boxes that do not meet collapse to zero size instead of turning inside out: x
      // ranges 0 to 100 and 120 to 200 give 120 to 100, which becomes 100 to 100.
      const double ax1 = std::min(base.x1, base.x2), ax2 = std::max(base.x1, base.x2);
      const double ay1 = std::min(base.y1, base.y2), ay2 = std::max(base.y1, base.y2);
      const double bx1 = std::min(second.x1, second.x2), bx2 = std::max(second.x1, second.x2);
      const double by1 = std::min(second.y1, second.y2), by2 = std::max(second.y1, second.y2);
      clip.x1 = std::max(ax1, bx1), clip.x2 = std::min(ax2, bx2);
      clip.y1 = std::max(ay1, by1), clip.y2 = std::min(ay2, by2);
      if (clip.x1 > clip.x2) clip.x1 = clip.x2;
      if (clip.y1 > clip.y2) clip.y1 = clip.y2;
    }
  }
  // This must run before the matrix is stored below, because it resets m_GState, the counters and
  // the saved states.
  BeginPage(o.ClipRect, o.InitWhite != 0, !(o.Flags & rfSkipUpdateBG), o.Flags);

  double tw, th, x, y;
  // A positive third value makes ClipRect the target area. Otherwise the whole output gives the
  // size, though the first two values still shift the origin.
  if (o.ClipRect[2] > 0) {
    tw = std::abs(o.ClipRect[2] - o.ClipRect[0]);
    th = std::abs(o.ClipRect[3] - o.ClipRect[1]);
    x = o.ClipRect[0], y = o.ClipRect[1];
  } else {
    tw = m_Output.Width(), th = m_Output.Height();
    x = o.ClipRect[0], y = o.ClipRect[1];
  }
  // W and H are divisors below; zero, negative and NaN sizes become 1.
  if (!(W > 0)) W = 1;
  if (!(H > 0)) H = 1;
  double s = 1, ox = x, oy = y;
  int resolution = 72;
  switch (o.DefScale) {
    case psFitHeight:
      s = th / H, ox = x + (tw - W * s) * 0.5;
      break;
    case psFitZoom:
      break;
    case psFitWidth:
      s = tw / W;
      break;
    default:
      // The page is fitted whole and centred along the axis with room to spare. A 600 by 800 page
      // on 1200 by 1200 pixels first tries s = 2, but needs 1600 rows, so s becomes 1.5 and the
      // 900 pixel width is moved right by 150.
      s = tw / W;
      if (th > s * H) {
        oy = y + (th - s * H) * 0.5;
      } else {
        s = th / H, ox = x + (tw - W * s) * 0.5;
      }
      break;
  }
  // One unit of scale counts as 72 per inch, rounded: s = 1.5 gives 108. The cap keeps the
  // conversion to int in range, and psFitZoom stays at 72.
  if (o.DefScale != psFitZoom) resolution = static_cast<int>(std::min(std::fabs(s) * 72 + 0.5, 1e6));

  // Page point to the top-left origin of the displayed box, then scale.
  std::int32_t r = (page.Rotation() - requested) % 360;
  // The remainder keeps the sign of the dividend: a page rotated by 90 with 180 requested gives
  // -90, hence 270.
  if (r < 0) r += 360;
  double orient[6];
  // Page y grows upwards and device y downwards, so the unrotated case flips y. At 90 degrees x
  // and y swap: in a box from (0, 0) to (600, 800) the lower left corner lands on (0, 0) and the
  // upper left one on (800, 0).
  switch (r) {
    case 90: orient[0] = 0, orient[1] = 1, orient[2] = 1, orient[3] = 0, orient[4] = -rb.y1, orient[5] = -rb.x1; break;
    case 180: orient[0] = -1, orient[1] = 0, orient[2] = 0, orient[3] = 1, orient[4] = rb.x2, orient[5] = -rb.y1; break;
    case 270: orient[0] = 0, orient[1] = -1, orient[2] = -1, orient[3] = 0, orient[4] = rb.y2, orient[5] = rb.x2; break;
    default: orient[0] = 1, orient[1] = 0, orient[2] = 0, orient[3] = -1, orient[4] = -rb.x1, orient[5] = rb.y2; break;
  }
  const double scale[6] = {s, 0, 0, s, ox, oy};
  double ctm[6];
  ConcatMatrix(orient, scale, ctm);
  m_ResolutionX = m_ResolutionY = resolution;
  // The host's matrix is applied last, so it acts on positions already in device pixels.
  ConcatMatrix(ctm, o.Matrix, ctm);
  std::memcpy(o.PageSpace, ctm, sizeof ctm);
  // This copy outlives changes to the CTM; ResetForAnnotations goes back to it.
  std::memcpy(m_PageMatrix, ctm, sizeof ctm);
  std::memcpy(m_GState.CTM, ctm, sizeof ctm);
  std::memcpy(m_GState.PatternSpace, ctm, sizeof ctm);
  // A page drawn for a device context is shown by the caller: its update
  // callback is not called.
  const TOnUpdateWindow callback = deviceContext ? nullptr : o.OnUpdateWindow;
  // m_HostRecord points at the caller's options, so they must stay alive as long as updates can
  // arrive.
  if (callback)
    m_HostCallback = callback, m_HostUser = o.UserData, m_HostRecord = &o;
  else
    m_HostCallback = nullptr, m_HostUser = nullptr, m_HostRecord = nullptr;
  m_Rasterizer->SetHostUpdate(callback ? &CRenderer::HostUpdate : nullptr, callback ? this : nullptr,
                              UpdateThreshold(o.UpdateOnPathCount), CoverageThreshold(o.UpdateOnImageCoverage));
  if (o.DrawFrameRect) {
    double x1, y1, x2, y2;
    // The y flip and rotations can swap the corners, so they are sorted and then clamped to the
    // output; the area between that rectangle and the output's edge gets the frame colour.
    TransformPoint(ctm, clip.x1, clip.y1, x1, y1);
    TransformPoint(ctm, clip.x2, clip.y2, x2, y2);
    const float w = float(m_Output.Width()), h = float(m_Output.Height());
    const float inner[4] = {std::clamp(float(std::min(x1, x2)), 0.0f, w), std::clamp(float(std::min(y1, y2)), 0.0f, h),
                            std::clamp(float(std::max(x1, x2)), 0.0f, w), std::clamp(float(std::max(y1, y2)), 0.0f, h)};
    const float outer[4] = {0, 0, w, h};
    m_Rasterizer->FillOutsideRect(outer, inner, o.FrameColor);
    m_Rasterizer->UpdateHost(true);
  }
  SetLineWidth(1.0f);
  const float box[4] = {float(clip.x1), float(clip.y1), float(clip.x2), float(clip.y2)};
  SetPageClip(box, o.ClipRect);
}

// Clears the state of the previous page, fills the background if asked and gives the rasterizer
// its starting colours. The target rectangle may be null, and one whose left and right are equal,
// such as all zeros, also means the whole output.
void CRenderer::BeginPage(const std::int32_t targetRect[4], bool initBackground, bool markDirty, std::uint32_t flags) {
  const int c = ras::ChannelCount(m_PixelFormat);
  m_BackgroundColor = initBackground && (c == 1 || c == 3) ? 0xFFFFFF : 0;
  // The abort flag stays: a request made before the page began must stop it.
  m_CompositeWhite = (flags & rfCompositeWhite) &&
                     (c == 2 || (c == 4 && m_PixelFormat != ras::pxfCMYK) || m_PixelFormat == ras::pxfCMYKA);
  m_CurrentX = m_CurrentY = 0;
  m_RenderFlags = flags;
  // One bit per pixel cannot hold partial coverage, so antialiasing is switched off whatever the
  // caller asked for.
  if (m_PixelFormat == ras::pxf1Bit) m_RenderFlags |= rfDisableAntiAliasing;
  m_PathFlags = 0;
  std::memset(m_Counters, 0, sizeof m_Counters);
  m_DrawnAnnots[0] = m_DrawnAnnots[1] = 0;
  EmptyRect(m_DirtyRect);
  m_StateStack.clear();
  m_TemplateDepth = 0;
  DropGroupLayers();
  // Fonts and their glyphs may change from page to page.
  m_GlyphCoverage.Clear();
  m_GState.Init();
  ResetPath();
  m_TextClip.RemoveAll();
  m_ClipPolygons.Release();
  m_Rasterizer->BeginPage(m_RenderFlags);
  m_Rasterizer->SetSoftMask(nullptr);
  const std::uint32_t width = m_Output.Width(), height = m_Output.Height();
  const bool whole = !targetRect || targetRect[0] == targetRect[2];
  if (whole) {
    m_OutputClip[0] = 0, m_OutputClip[1] = 0, m_OutputClip[2] = float(width), m_OutputClip[3] = float(height);
  } else {
    for (int i = 0; i < 4; ++i) m_OutputClip[i] = float(targetRect[i]);
  }
  // The stroke generator has its own miter limit, cap and join and would otherwise carry on with
  // those of the last page.
  ras::CStrokeGenerator& g = m_StrokePipeline.Generator();
  g.m_MiterLimit = m_GState.MiterLimit;
  g.m_LineCap = m_GState.LineCap;
  g.m_LineJoin = m_GState.LineJoin;
  // Init left the clip rectangle empty; from here it covers the target area.
  std::memcpy(m_GState.Clip.rect, m_OutputClip, sizeof m_OutputClip);
  if (initBackground) {
    std::uint8_t m = 0xFF;
    // The formats up to pxfBGR start white even with rfInitBlack. CMYK starts at zero, where no
    // ink means white paper; the other formats follow the flag.
    const bool plain = m_PixelFormat <= ras::pxfBGR;
    if (!plain) {
      if ((flags & rfInitBlack) || m_PixelFormat == ras::pxfCMYK || m_PixelFormat == ras::pxfCMYKA) {
        m = 0;
        m_BackgroundColor = 0;
      } else {
        m_BackgroundColor = 0xFFFFFF;
      }
    }
    const int bpp = std::max(c, 1);
    std::uint32_t x1 = 0, y1 = 0, x2 = width, y2 = height;  // half-open
    if (!whole) {
      const std::int32_t ax = std::min(targetRect[0], targetRect[2]), bx = std::max(targetRect[0], targetRect[2]);
      const std::int32_t ay = std::min(targetRect[1], targetRect[3]), by = std::max(targetRect[1], targetRect[3]);
      x1 = std::uint32_t(std::clamp<std::int64_t>(ax, 0, width));
      // The target's right and bottom edges count as inside, so 10 to 19 fills pixels 10 through
      // 19 and x2 is 20. The sum is made in 64 bits so that the largest edge value cannot
      // overflow.
      x2 = std::uint32_t(std::clamp<std::int64_t>(std::int64_t{bx} + 1, 0, width));
      y1 = std::uint32_t(std::clamp<std::int64_t>(ay, 0, height));
      y2 = std::uint32_t(std::clamp<std::int64_t>(std::int64_t{by} + 1, 0, height));
    }
    // One pixel of the background, written across the first row and then
    // copied row by row. Only the pixels are filled, never the bytes after
    // the last pixel of a row: a caller's rows may be a window into a wider
    // picture whose neighbouring pixels lie there, and the last row's
    // padding may lie past the caller's memory.
    std::uint8_t pixel[8] = {0};
    switch (m_PixelFormat) {
      // Alpha starts at 0 in the formats that carry it, so the background keeps a colour but is
      // transparent until something is drawn.
      case ras::pxfRGBA: case ras::pxfBGRA: pixel[0] = pixel[1] = pixel[2] = m, pixel[3] = 0; break;
      case ras::pxfARGB: case ras::pxfABGR: pixel[0] = 0, pixel[1] = pixel[2] = pixel[3] = m; break;
      case ras::pxfGrayA: pixel[0] = m, pixel[1] = 0; break;
      case ras::pxfCMYK: case ras::pxfCMYKA: break;
      default: std::memset(pixel, 0xFF, sizeof pixel); break;
    }
    const std::uint8_t* first = nullptr;
    for (std::uint32_t y = y1; y < y2 && y < m_Output.RowCount(); ++y) {
      std::uint8_t* row = m_Output.Row(y);
      if (m_PixelFormat == ras::pxf1Bit) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Setting bits one at a
        // time leaves the neighbours outside the target as they are.
        for (std::uint32_t x = x1; x < x2; ++x) row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        continue;
      }
      std::uint8_t* start = row + std::size_t(x1) * bpp;
      const std::size_t bytes = std::size_t(x2 - x1) * bpp;
      if (first) {
        std::memcpy(start, first, bytes);
        continue;
      }
      for (std::uint32_t x = x1; x < x2; ++x) std::memcpy(row + std::size_t(x) * bpp, pixel, std::size_t(bpp));
      first = start;
    }
    // Marking the filled area dirty makes the background part of the changed region;
    // rfSkipUpdateBG prevents this.
    if (markDirty) {
      if (whole) m_DirtyRect[0] = 0, m_DirtyRect[1] = 0, m_DirtyRect[2] = std::int32_t(width), m_DirtyRect[3] = std::int32_t(height);
      else std::memcpy(m_DirtyRect, targetRect, sizeof m_DirtyRect);
    }
  }
  m_Rasterizer->SetBackground(std::int32_t(m_BackgroundColor));
  m_Rasterizer->SetFillColorAlpha(0, 255);
  m_Rasterizer->SetStrokeColorAlpha(0, 255);
}

// Narrows the clip to a box given in user space, using the current CTM. With a null deviceClip the
// recorded page box and the output clip stay as they are.
void CRenderer::SetPageClip(const float pageBox[4], const std::int32_t* deviceClip) {
  if (deviceClip) {
    m_PageBox[0] = std::min(pageBox[0], pageBox[2]), m_PageBox[2] = std::max(pageBox[0], pageBox[2]);
    m_PageBox[1] = std::min(pageBox[1], pageBox[3]), m_PageBox[3] = std::max(pageBox[1], pageBox[3]);
  }
  const double* m = m_GState.CTM;
  double ax, ay, bx, by;
  TransformPoint(m, pageBox[0], pageBox[1], ax, ay);
  TransformPoint(m, pageBox[2], pageBox[1], bx, by);
  const double eps = 1.0 / 8388608.0;
  // The two points are the ends of one box edge. If they differ in both x and y the edge is
  // slanted and a rectangle cannot describe the box; after a quarter turn they still share one
  // coordinate and take the rectangle path below.
  if (std::fabs(ax - bx) >= eps && std::fabs(ay - by) >= eps) {
    // Not axis-aligned on the device: the box becomes a clip path.
    if (deviceClip && deviceClip[0] != deviceClip[2]) {
      for (int i = 0; i < 4; ++i) m_OutputClip[i] = float(deviceClip[i]);
      const float r[4] = {std::min(m_OutputClip[0], m_OutputClip[2]), std::min(m_OutputClip[1], m_OutputClip[3]),
                          std::max(m_OutputClip[0], m_OutputClip[2]), std::max(m_OutputClip[1], m_OutputClip[3])};
      std::memcpy(m_GState.Clip.rect, r, sizeof r);
      m_Rasterizer->SetClipRect(m_GState.Clip.rect);
    }
    // The points are transformed here, so m_Path holds device coordinates.
    ResetPath();
    double x, y;
    TransformPoint(m, pageBox[0], pageBox[1], x, y), m_Path.MoveTo(x, y);
    TransformPoint(m, pageBox[2], pageBox[1], x, y), m_Path.LineTo(x, y);
    TransformPoint(m, pageBox[2], pageBox[3], x, y), m_Path.LineTo(x, y);
    TransformPoint(m, pageBox[0], pageBox[3], x, y), m_Path.LineTo(x, y);
    m_Path.ClosePolygon();
    m_PathFlags = 3;
    PaintPathClip(0, 10);
    return;
  }
  double cx, cy;
  TransformPoint(m, pageBox[2], pageBox[3], cx, cy);
  float* c = m_GState.Clip.rect;
  // Ranges that do not meet end up with zero size: 0 to 100 cut with 150 to 200 gives 150 to 100,
  // and the low bound is then pulled back to 100.
  const auto intersect = [](float* dst, float x1, float y1, float x2, float y2) {
    dst[2] = std::min(dst[2], x2), dst[3] = std::min(dst[3], y2);
    dst[0] = std::max(dst[0], x1), dst[1] = std::max(dst[1], y1);
    if (dst[0] > dst[2]) dst[0] = dst[2];
    if (dst[1] > dst[3]) dst[1] = dst[3];
  };
  intersect(c, float(std::min(ax, cx)), float(std::min(ay, cy)), float(std::max(ax, cx)), float(std::max(ay, cy)));
  if (deviceClip && (deviceClip[0] != deviceClip[2])) {
    // The output clip is narrowed too, because ResetForAnnotations starts again from it.
    intersect(m_OutputClip, float(std::min(deviceClip[0], deviceClip[2])), float(std::min(deviceClip[1], deviceClip[3])),
              float(std::max(deviceClip[0], deviceClip[2])), float(std::max(deviceClip[1], deviceClip[3])));
    intersect(c, m_OutputClip[0], m_OutputClip[1], m_OutputClip[2], m_OutputClip[3]);
  }
  m_Rasterizer->SetClipRect(c);
}

// Saved states are undone one by one through RestoreGraphicState, whereas ResetForAnnotations
// discards the stack at once.
void CRenderer::UnwindStates() {
  while (!m_StateStack.empty()) RestoreGraphicState();
}

// Returns to the conditions at the start of the page without touching the pixels or the counters.
// The clip becomes the output clip, not the page box, so a box has to be set again with
// SetPageClip if it should apply.
void CRenderer::ResetForAnnotations() {
  m_StateStack.clear();
  m_GState.Init();
  ResetPath();
  m_ClipPolygons.Release();
  // Init emptied the clip and made both matrices the identity, so the page's values must be copied
  // in after it.
  std::memcpy(m_GState.Clip.rect, m_OutputClip, sizeof m_OutputClip);
  std::memcpy(m_GState.CTM, m_PageMatrix, sizeof m_PageMatrix);
  std::memcpy(m_GState.PatternSpace, m_PageMatrix, sizeof m_PageMatrix);
  // Resetting m_GState does not reach the rasterizer, so colours, blend mode, soft mask and clip
  // are reset there as well.
  m_Rasterizer->SetFillColorAlpha(0, 255);
  m_Rasterizer->SetStrokeColorAlpha(0, 255);
  m_Rasterizer->SetBlendMode(1);
  m_Rasterizer->SetSoftMask(nullptr);
  m_Rasterizer->ClearClipMask();
  m_Rasterizer->SetClipRect(m_GState.Clip.rect);
  m_CurrentX = m_CurrentY = 0;
}

// Copies the counters of the page into the options. The annotation and form field counts are not
// among m_Counters and are set to 0; HostUpdate fills them in afterwards.
void CRenderer::GetStatistics(TRasterImageRecord& o) const {
  o.NumAnnots = 0;
  o.NumFormFields = 0;
  o.NumBezierCurves = m_Counters[rcBezierCurves];
  o.NumClipPaths = m_Counters[rcClipPaths];
  o.NumGlyphs = m_Counters[rcGlyphs];
  o.NumImages = m_Counters[rcImages];
  o.NumLineTo = m_Counters[rcLineTo];
  o.NumPaths = m_Counters[rcPaths];
  o.NumPatterns = m_Counters[rcPatterns];
  o.NumRectangles = m_Counters[rcRectangles];
  o.NumRestoreGState = m_Counters[rcRestoreGState];
  o.NumSaveGState = m_Counters[rcSaveGState];
  o.NumShadings = m_Counters[rcShadings];
  o.NumSoftMasks = m_Counters[rcSoftMasks];
  o.NumTextRecords = m_Counters[rcTextRecords];
}

// Blends a finished page that has alpha onto white and makes it opaque. It belongs after all
// drawing, since the alpha it needs is overwritten; CMYK formats are left unchanged.
void CRenderer::CompositeOnWhite() {
  if (!m_CompositeWhite) return;
  const int c = ras::ChannelCount(m_PixelFormat);
  if (c != 2 && c != 4) return;
  if (m_PixelFormat == ras::pxfCMYK || m_PixelFormat == ras::pxfCMYKA) return;
  const int alphaIndex = c == 2 ? 1 : (m_PixelFormat == ras::pxfARGB || m_PixelFormat == ras::pxfABGR) ? 0 : 3;
  for (std::uint32_t y = 0; y < m_Output.RowCount(); ++y) {
    std::uint8_t* p = m_Output.Row(y);
    for (std::uint32_t x = 0; x < m_Output.Width(); ++x, p += c) {
      const std::uint32_t a = p[alphaIndex];
      // A fully transparent pixel turns white whatever colour it stores, including the black of
      // rfInitBlack.
      if (a == 0) {
        std::memset(p, 255, c);
        continue;
      }
      for (int i = 0; i < c; ++i) {
        if (i == alphaIndex) continue;
        // Integer blend towards 255 by alpha: black at alpha 128 gives 8323200 / 65408 = 127. At
        // alpha 255 the result is exactly the old value, so opaque pixels do not change. The
        // bracket can be negative, hence the signed type.
        const std::int64_t v = (std::int64_t{a} * (256 * std::int64_t{p[i]} - 65025) + 16646400) / (a + 65280);
        p[i] = std::uint8_t(std::clamp<std::int64_t>(v, 0, 255));
      }
      p[alphaIndex] = 255;
    }
  }
}

} // namespace Tarvoni
