#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "quelmir/buffer/qlm_raster_buffer.h"
#include "quelmir/clip/qlm_clip_mask.h"
#include "quelmir/clip/qlm_clip_polygons.h"
#include "quelmir/image/qlm_decoded_image.h"
#include "quelmir/path/qlm_curve_converter.h"
#include "quelmir/scanline/qlm_scanline_rasterizer.h"
#include "quelmir/stroke/qlm_contour_generator.h"
#include "quelmir/stroke/qlm_dash_generator.h"
#include "quelmir/stroke/qlm_stroke_generator.h"

namespace ras {

// Render-flag bits read by the rasterizer.
enum TRenderFlags : std::uint32_t {
  rfDisableAAClipping = 0x200000,
  rfDisableAAText = 0x400000,
  rfDisableAAVector = 0x800000,
  rfDisableBiLinearFilter = 0x1000000,
};

// Host repaint callback: user data and the changed rectangle {x1, y1, x2, y2}.
using THostUpdate = void (*)(void* user, const std::int32_t* rect);

// Coverage exported as a mask image by RenderCoverageToMask; the buffer is
// allocated with the C allocator and belongs to the caller.
struct TCoverageMask {
  std::int16_t left = 0;
  std::int16_t end_y = 0;
  std::uint8_t* buffer = nullptr;
  std::uint16_t height = 0;
  std::uint16_t stride = 0;
  std::uint16_t width = 0;
};

// What a renderer hands to every rasterizer it creates. Everything is
// owned by the renderer (or the layer) and outlives the rasterizer.
struct TRasterizerSetup {
  // Set by the host thread while the rasterizer works: an atomic.
  std::atomic<std::int32_t>* abort_flag = nullptr;
  CRasterBuffer* output = nullptr;
  std::int32_t* dirty_rect = nullptr;  // {x1, y1, x2, y2}
  CClipPolygons* clip_polygons = nullptr;
  CStrokeConverter* stroke = nullptr;  // over the renderer's current path
  CDashedStrokeConverter* dashed_stroke = nullptr;
  CDashConverter* dashes = nullptr;  // the dash stage of dashed_stroke
};

// The pixel back end of the page renderer: everything that depends on the
// output pixel format. One template implements it per format; drawing
// operations return the abort flag where callers stop on it.
class IRasterizer {
 public:
  IRasterizer(const TRasterizerSetup& setup, int family);
  virtual ~IRasterizer();
  IRasterizer(const IRasterizer&) = delete;
  IRasterizer& operator=(const IRasterizer&) = delete;

  virtual bool IsAntiAliasing() const = 0;
  virtual void SetAntiAliasing(bool on) = 0;
  virtual void SetSoftMask(std::uint8_t* const* rows) = 0;
  // Narrows the state's clip by a path (fill_rule 0 nonzero, else even-odd);
  // no_rect forbids the rectangle shortcut.
  virtual void SetClipPath(CCurveConverter& path, CClipState& state, int fill_rule, bool no_rect);
  virtual void FillOutsideRect(const float outer[4], const float inner[4], std::uint32_t color) = 0;
  virtual std::int32_t FillPath(CCurveConverter& path, int fill_rule) = 0;
  virtual void ApplyClip(CClipState& state) = 0;
  virtual CClipMask& GetClipStorage() = 0;
  virtual std::uint32_t GetCoverageSize() = 0;
  CRasterBuffer* GetOutputImage() const { return m_Output; }
  virtual bool HasClipMask() const = 0;
  virtual void BeginPage(std::uint32_t flags) = 0;
  virtual void AttachSerializedCoverage(const std::uint8_t* data, std::uint32_t size) = 0;
  virtual void BuildCoverage(int mode) = 0;
  virtual void DrawSerializedCoverage(double x, double y) = 0;
  virtual void RenderCoverageToMask(TCoverageMask& mask, int mode, bool eight_bit) = 0;
  virtual void DrawPathAt(double x, double y, int mode) = 0;
  virtual void RestoreClip(CClipState& state) = 0;
  virtual void SerializeCoverage(std::uint8_t* out) = 0;
  virtual void SetBlendMode(int mode) = 0;
  virtual void SetBackground(std::int32_t v) = 0;
  // Paints a non-isolated group's layer whose colours start as the opaque
  // backdrop (see CPixelFormatState::backdrop_colors).
  virtual void SetBackdropLayer(bool on) = 0;
  virtual void SetClipRect(const float rect[4]) = 0;
  void SetFillAlpha(std::uint8_t a) { SetFillColorAlpha(m_FillColor, a); }
  void SetFillColor(std::uint32_t c) { SetFillColorAlpha(c, m_FillAlpha); }
  void SetFillColorAlpha(std::uint32_t c, std::uint8_t a);
  void SetFillColorAlphaF(std::uint32_t c, float a) { SetFillColorAlpha(c, AlphaByte(a)); }
  void SetStrokeAlpha(std::uint8_t a) { SetStrokeColorAlpha(m_StrokeColor, a); }
  void SetStrokeColor(std::uint32_t c) { SetStrokeColorAlpha(c, m_StrokeAlpha); }
  void SetStrokeColorAlpha(std::uint32_t c, std::uint8_t a);
  void SetStrokeColorAlphaF(std::uint32_t c, float a) { SetStrokeColorAlpha(c, AlphaByte(a)); }
  virtual void StrokePathAt(bool dashed, double x, double y) = 0;
  virtual std::int32_t StrokePath(bool dashed) = 0;
  virtual void ClearClipMask() = 0;
  // Paints an image through its matrix (unit square to device pixels);
  // page_scale is the average scale of the page matrix. An image that
  // cannot be decoded shows as a gray placeholder. Returns the abort flag.
  virtual std::int32_t RenderImage(IImageSource& image, const double matrix[6],
                                   double page_scale) = 0;
  // Shading pieces: the painter resets the piece rasterizer, adds the
  // piece's outline (device pixels) and fills it with a packed colour and
  // the fill alpha, every reached pixel at full cover. count_path also
  // counts the piece as a path for host updates (patches).
  virtual CScanlineRasterizer& PieceRasterizer() = 0;
  virtual void FillShadingPiece(std::uint32_t color, bool count_path = false) = 0;
  std::int32_t AbortFlag() const { return m_AbortFlag->load(std::memory_order_relaxed); }
  // Composites a cached pattern cell (rows top to bottom, colour channels
  // of the family and alpha) with its top-left at (x, y), through the clip
  // coverage, into the device box d {x1, y1, x2, y2} (x2, y2 exclusive).
  virtual void PaintPatternCell(const std::uint8_t* const* rows, std::uint32_t width,
                                std::uint32_t height, std::uint32_t channels, int x, int y,
                                const int d[4]) = 0;

  // Host updates: the callback, and how many paths or how much work may
  // pass before it is called (all-ones: never).
  void SetHostUpdate(THostUpdate callback, void* user, std::uint32_t path_threshold,
                     std::uint32_t work_threshold);
  // Reports the dirty rectangle to the host (unless aborting) and empties it.
  void UpdateHost(bool force);

  // The rasterizer's own path (glyph outlines) and its stroke parameters.
  CPathStorage& OwnPath() { return m_OwnPath; }
  int ColorFamily() const { return m_Family; }
  std::uint32_t RenderFlags() const { return m_RenderFlags; }
  std::uint32_t FillColor() const { return m_FillColor; }
  std::uint8_t FillAlpha() const { return m_FillAlpha; }
  std::uint32_t StrokeColor() const { return m_StrokeColor; }
  std::uint8_t StrokeAlpha() const { return m_StrokeAlpha; }

  static constexpr std::uint32_t kMaxVerticesPerUpdate = 100000;

 protected:
  // f x 255 truncated, limited to 0..255.
  static std::uint8_t AlphaByte(float f);
  // The instance rebuilds its colour records in the layout of its format.
  virtual void ColorsChanged() = 0;
  void GrowDirtyRect(int x1, int y1, int x2, int y2);
  // After a fill or stroke: pace host updates by paths and vertices.
  void CountPath(std::uint32_t vertices);
  void CountWork(std::uint32_t work);
  void ResetCounters();

  std::int32_t* m_DirtyRect;
  std::atomic<std::int32_t>* m_AbortFlag;
  CClipPolygons* m_ClipPolygons;
  int m_Family;
  std::uint8_t m_FillAlpha = 255;
  std::uint32_t m_FillColor = 0;
  std::uint32_t m_RenderFlags = 0;
  CPathStorage m_OwnPath;
  CCurveConverter m_OwnCurves;
  agg::conv_adaptor_vcgen<CCurveConverter, CContourGenerator> m_OwnContour;
  CDashConverter m_OwnDash;
  CStrokeConverter m_OwnStroke;
  CDashedStrokeConverter m_OwnDashedStroke;
  std::uint32_t m_PathCount = 0;
  std::uint32_t m_VertexCount = 0;
  std::uint32_t m_WorkCount = 0;
  std::uint32_t m_ImageCount = 0;
  std::uint32_t m_PathThreshold = 0xFFFFFFFFu;
  std::uint32_t m_WorkThreshold = 0xFFFFFFFFu;
  THostUpdate m_HostUpdate = nullptr;
  void* m_HostUser = nullptr;
  CRasterBuffer* m_Output;
  std::uint8_t m_StrokeAlpha = 255;
  std::uint32_t m_StrokeColor = 0;
  CDashedStrokeConverter* m_RendererDashedStroke;
  CDashConverter* m_RendererDashes;
  CStrokeConverter* m_RendererStroke;
};

// Creates the rasterizer of a pixel format (pxf1Bit .. pxfCMYKA) over the
// setup's output; null for an unknown format.
std::unique_ptr<IRasterizer> CreateRasterizer(int pixel_format, const TRasterizerSetup& setup);

}  // namespace ras
