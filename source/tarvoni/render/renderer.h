#pragma once

// The page renderer: owns the output image, the pixel-format rasterizer,
// the graphics state and its stack and the current path in device space.
// The rendering receiver calls one operation per content operator; each
// returns the abort value (0, or -1 once an abort was requested or the
// rasterizer reported one), which ends the interpreter's run.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "quelmir/buffer/qlm_raster_buffer.h"
#include "quelmir/clip/qlm_clip_polygons.h"
#include "quelmir/path/qlm_curve_converter.h"
#include "quelmir/raster/qlm_rasterizer.h"
#include "quelmir/stroke/qlm_dash_generator.h"
#include "quelmir/stroke/qlm_stroke_generator.h"
#include "tarvoni/render/glyph_coverage_cache.h"
#include "tarvoni/render/managed_colors.h"
#include "tarvoni/render/render_gstate.h"
#include "tarvoni/render/render_options.h"

namespace DOCDRV {
class CBaseResource;
class CErrLog;
class CRasImage;
}
namespace DRV_FONT {
class CGlyphOutline;
}

namespace Tarvoni {

class CImportedValue;
class CPDFTemplate;
struct TContentImage;

// Counters of the last page, in the order of the options record.
enum TRenderCounter : int {
  rcBezierCurves, rcClipPaths, rcGlyphs, rcImages, rcLineTo, rcPaths, rcPatterns, rcRectangles,
  rcRestoreGState, rcSaveGState, rcShadings, rcSoftMasks, rcTextRecords, rcCounterCount
};

class CRenderer;

// Runs the content of a tiling pattern's cell or of a soft mask's group on
// a renderer whose state is set up for it (the rendering receiver does it
// with the interpreter).
class IPatternCellRunner {
 public:
  virtual ~IPatternCellRunner() = default;
  virtual std::int32_t RunPatternCell(const TNestedContent& content, CRenderer& target) = 0;
  // Runs the group of a soft mask on a renderer whose state the caller set
  // up from the one in force (AdoptGraphicState); the content starts from
  // the state of the content that set the mask too: the colour spaces its
  // colour operators use, the text state. The interpreter's result.
  virtual std::int32_t RunSoftMaskGroup(const TNestedContent& content, CRenderer& target) = 0;
};

class CRenderer {
 public:
  // Tiling patterns painted inside the cells of tiling patterns deeper than
  // this are skipped (recursive patterns). Cells wider or higher than
  // kMaxCachedCellSide device pixels (upright or turned: their device box),
  // or with fewer than kMinCachedSteps steps of pattern space across the
  // visible area both ways, are painted tile by tile instead of from a
  // cached cell.
  static constexpr std::int32_t kMaxPatternDepth = 8;
  static constexpr double kMaxCachedCellSide = 512;
  static constexpr double kMinCachedSteps = 20;
  // Tiles painted one by one per fill at most; a pattern that needs more is
  // painted from a cached cell instead (every tile a copy of it), when its
  // cell is at most kMaxFallbackCellSide device pixels each way.
  static constexpr std::uint64_t kMaxDirectTiles = 4096;
  static constexpr double kMaxFallbackCellSide = 2048;
  // Tiling steps below this (2^-23) paint nothing.
  static constexpr double kMinTileStep = 1.1920928955078125e-7;
  // Saved graphics states beyond this are refused (hostile q nesting).
  static constexpr std::size_t kMaxSavedStates = 4096;
  static constexpr float kMinLineWidth = 0.5f;

  explicit CRenderer(DOCDRV::CErrLog* log);
  ~CRenderer();
  CRenderer(const CRenderer&) = delete;
  CRenderer& operator=(const CRenderer&) = delete;

  // ---- targets
  // The rasterizer of a pixel format over Output(); throws the engine's
  // errors (unknown format, out of memory).
  void CreateRasterizer(std::int32_t pixelFormat);
  // Makes owned rows for the output: height rows of |stride| bytes.
  void AllocateOutput(std::uint32_t width, std::uint32_t height, std::int32_t stride);
  ras::CRasterBuffer& Output() noexcept { return m_Output; }
  ras::IRasterizer* Rasterizer() const noexcept { return m_Rasterizer.get(); }
  std::int32_t PixelFormat() const noexcept { return m_PixelFormat; }
  std::int32_t ColorModel() const noexcept { return m_ColorModel; }
  std::int32_t ResolutionX() const noexcept { return m_ResolutionX; }
  std::int32_t ResolutionY() const noexcept { return m_ResolutionY; }
  DOCDRV::CErrLog* ErrorLog() const noexcept { return m_ErrorLog; }
  // The document's colour manager for the pages rendered next, or null.
  // It converts the device colours only when its colour family is the
  // output's (a manager for RGB output does not colour CMYK pixels).
  void SetColorManagement(CColorManager* manager) noexcept;
  // How device colours are converted now: the colour manager in use and
  // the current rendering intent.
  TManagedColors ManagedColors() const noexcept { return {m_ColorManager, m_GState.RenderingIntent}; }
  // A colour of the graphics state as a packed colour of the output family.
  std::uint32_t DeviceColor(const TColorValue& color) const { return DeviceColorOf(color, m_ColorModel, ManagedColors()); }
  // Adds a warning of the renderer to the document's error log; line (or
  // -1) is the place the log names with the source file.
  void LogMessage(const char* message, std::int32_t line = -1);

  // ---- pages
  // The whole set-up of a page: box, rotation, scale, matrices, background
  // and page clip. Reads and writes the options. With a device context the
  // options' update callback is not used.
  void SetupPage(CPDFTemplate& page, TRasterImageRecord& options, std::uintptr_t deviceContext = 0);
  // Per-page reset, background and first dirty rectangle. targetRect with
  // x1 = x2 means the whole output.
  void BeginPage(const std::int32_t targetRect[4], bool initBackground, bool markDirty, std::uint32_t flags);
  // Clips to a page-space box mapped by the CTM; deviceClip (or null)
  // limits the output area.
  void SetPageClip(const float pageBox[4], const std::int32_t* deviceClip);
  // Undoes every unbalanced save.
  void UnwindStates();
  // Before annotations: a fresh graphics state on the page's output area.
  void ResetForAnnotations();
  void GetStatistics(TRasterImageRecord& options) const;
  // Annotations and form fields drawn on this page; their caller counts
  // them here, so that host updates show them with the other counts.
  void CountAnnotation(bool formField) noexcept { ++m_DrawnAnnots[formField ? 1 : 0]; }
  std::int32_t DrawnAnnotations(bool formFields) const noexcept { return m_DrawnAnnots[formFields ? 1 : 0]; }
  // Host updates no longer lend the counts to the caller's options: the
  // page has ended (and its own counts are written) or has been given up.
  void EndHostCounts() noexcept { m_HostRecord = nullptr; }
  // Composites layouts with alpha over white when the page asked for it.
  void CompositeOnWhite();
  // The host's abort request; seen by the next operation. A request made
  // before a page begins stays until that page's rendering ends, which
  // clears it (ClearAbort): a worker thread may start the page late.
  void Abort() noexcept { m_AbortFlag = -1; }
  std::int32_t AbortValue() const noexcept { return m_AbortFlag; }
  void ClearAbort() noexcept { m_AbortFlag = 0; }
  const double* PageMatrix() const noexcept { return m_PageMatrix; }

  // ---- graphics state
  CRenderGState& GState() noexcept { return m_GState; }
  std::int32_t SaveGraphicState();
  std::int32_t RestoreGraphicState();
  // Starts nested content (a soft mask's group) from the state in force
  // where it is drawn: colours, patterns, line, dash, text and intent of
  // that state; the matrix, pattern space and clip stay this renderer's,
  // and the content paints opaque in Normal mode without a soft mask.
  void AdoptGraphicState(const CRenderGState& from);
  void SetMatrix(const double* m);
  void MulMatrix(const double* m);
  void SetLineWidth(float w);
  void SetLineCap(std::int32_t cap);
  void SetLineJoin(std::int32_t join);
  void SetMiterLimit(float limit);
  void SetDash(const double* values, std::int32_t count, double phase);
  // Colour-managed colours are converted anew for another intent.
  void SetRenderingIntent(std::int32_t intent);
  void SetTextRenderMode(std::int32_t mode);
  void SetBlendMode(std::int32_t mode);
  void SetFillAlpha(float alpha);
  // The soft mask of a graphics state: its group is rendered for the
  // output at the current matrix and masks what is painted until the state
  // is restored; null ends the mask. The current path ends with a new
  // mask. A transfer function that cannot be used drops the mask in force,
  // is logged and its error code returned (else 0).
  std::int32_t SetSoftMask(const TContentSoftMask* mask);
  // The entries of a graphics-state dictionary that painting uses (gs, and
  // a shading pattern's own state), each through its setter. Returns the
  // error of a soft mask that could not be set (the mask in force is then
  // dropped and the error logged), else the abort value.
  std::int32_t SetExtGState(const TContentExtGState& gs);
  void SetStrokeAlpha(float alpha);
  // The colour's components changed: the rasterizer gets its device colour.
  void FillColorChanged();
  void StrokeColorChanged();

  // ---- paths
  std::int32_t MoveTo(double x, double y);
  std::int32_t LineTo(double x, double y);
  std::int32_t CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  std::int32_t CurveToV(double x2, double y2, double x3, double y3);
  std::int32_t CurveToY(double x1, double y1, double x3, double y3);
  std::int32_t Rectangle(double x, double y, double w, double h);
  std::int32_t PaintPath(std::int32_t mode);
  std::int32_t PaintPathClip(std::int32_t rule, std::int32_t mode);
  // Discards the current path (BT).
  void ClearPath();

  // ---- text
  // A text record (one Tj, TJ, ' or "): Begin counts it and chooses how its
  // glyphs are drawn; End paints the glyphs it collected as one path. Every
  // glyph of the record is counted, drawn or not.
  void BeginTextRecord();
  void CountGlyph() noexcept { ++m_Counters[rcGlyphs]; }
  std::int32_t EndTextRecord();
  // Paints one glyph outline (glyph space) through the matrix to device
  // space with the text render mode; clip modes collect it for EndText.
  // key (or null) names the glyph for the coverage cache: small glyphs
  // filled with a plain colour are drawn from their stored coverage.
  // unitsPerEm: glyph units to the em of the outline.
  std::int32_t PaintGlyph(const DRV_FONT::CGlyphOutline& outline, const double* glyphToDevice,
                          const TGlyphCoverageKey* key = nullptr, double unitsPerEm = 1000.0);
  const CGlyphCoverageCache& GlyphCoverage() const noexcept { return *m_Coverage; }
  // Draws small glyphs from (and keeps their coverage in) the caller's
  // cache, which outlives the page: the coverage of a document's glyphs is
  // then made once for all its pages. Null returns to the renderer's own
  // cache, which holds one page's glyphs.
  void ShareGlyphCoverage(CGlyphCoverageCache* cache) noexcept {
    m_Coverage = cache ? cache : &m_GlyphCoverage;
  }
  // The glyphs collected under a clipping render mode become the clip.
  void ApplyTextClip();

  // ---- painters that are plugged in from the image and shading code
  // An image XObject or inline image placed on the unit square of the CTM.
  std::int32_t DrawImage(const TContentImage& image);
  // A shading object of the document painted over the clip area (sh);
  // null: the shading is missing.
  std::int32_t DrawShading(const DOCDRV::CBaseResource* shading);
  std::int32_t DrawShading(const CImportedValue& shading);
  // A path painted with a pattern colour; false for a shading pattern
  // without a shading, which the caller paints as an ordinary colour.
  bool PaintWithPattern(bool fill);
  // A stencil mask (image mask) painted with a pattern colour: the pattern
  // shows through the stencil's coverage.
  std::int32_t PaintStencilWithPattern(const TContentImage& image);
  // Who runs the content of tiling pattern cells (null: they are skipped).
  void SetPatternRunner(IPatternCellRunner* runner) noexcept { m_PatternRunner = runner; }
  IPatternCellRunner* PatternRunner() const noexcept { return m_PatternRunner; }
  // Sets up an offscreen output of width x height pixels with alpha in the
  // colour family (transparent), with ctm as the page matrix; for pattern
  // cells.
  void BeginOffscreen(std::int32_t family, std::uint32_t width, std::uint32_t height, const double* ctm,
                      std::uint32_t flags, std::int32_t patternDepth);

  // ---- forms
  // A form of this matrix and box; form (or null) tells whether it is a
  // transparency group, whose content is then painted into a layer of its
  // own and merged as a whole with the alpha, blend mode and soft mask in
  // force when the form started. Returns 0 when the form is open (its
  // content and EndTemplate follow), 1 when it cannot be visible and is
  // skipped (nothing is pushed: neither content nor EndTemplate follows),
  // the abort flag, or the out-of-memory error when the group's layer could
  // not be had (the form is then open without one). EndTemplate without an
  // open form throws.
  std::int32_t BeginTemplate(const double* matrix, const double* bbox, const TNestedContent* form = nullptr);
  std::int32_t EndTemplate();
  // A clip narrower or lower than this (2^-23) shows nothing.
  static constexpr float kMinClipExtent = 1.1920929e-7f;

 private:
  void ApplyLineState();
  void ResetPath();
  // The outline through the matrix appended to a path.
  static void AppendOutline(const DRV_FONT::CGlyphOutline& outline, const double* m, ras::CPathStorage& out);
  // A filled small glyph drawn from the coverage cache (made on a miss);
  // false when the glyph reaches too far from its origin to be cached.
  bool PaintCachedGlyph(const DRV_FONT::CGlyphOutline& outline, const double* m, TGlyphCoverageKey key);
  void EmitPendingMove();
  void ApplyPendingClip();
  std::int32_t FillPath(int rule);
  std::int32_t StrokePath();
  void UpdateDashGenerators();
  void NotRenderedYet(const char* what);
  // Paints a shading through matrix (shading space to device pixels) over
  // the clip; false when the shading cannot be painted.
  // background: paint the shading's /Background first (shading patterns).
  // state (or null): a shading pattern's graphics state, set after the
  // background and before the shading; when it fails the shading is left out.
  bool PaintShading(const CImportedValue& shading, const double* matrix, bool background = false,
                    const TContentExtGState* state = nullptr);
  // Narrows the clip to a shading's /BBox (x-min, y-min, x-max, y-max in
  // shading space) mapped by m.
  void ClipToShadingBox(const double* bbox, const double* m);
  // The current path (fill) or its stroke outline becomes the clip;
  // false when nothing would be painted.
  bool ClipToPaintedArea(bool fill);
  // A shading pattern's shading in pattern space moved by the pattern's
  // matrix: ownMatrix for a pattern of the document, else the /Matrix of
  // the pattern dictionary (neither: the identity).
  // state (or null): the pattern's /ExtGState, in force while the shading
  // paints.
  std::int32_t PaintShadingPattern(const CImportedValue& shading, const double* ownMatrix,
                                   const CImportedValue* pattern, const TContentExtGState* state);
  // Sets a shading pattern's graphics state, keeping the current path;
  // false when it failed (the shading is then not painted).
  bool ApplyPatternState(const TContentExtGState& state);
  // Steps and cell area a tiling pattern can be painted with.
  static bool TilingStepsUsable(const TNestedContent& content);
  // visible: the device box of the clip before the painted area was added.
  std::int32_t PaintTilingPattern(const std::shared_ptr<const TTilingPattern>& pattern, std::uint8_t alpha,
                                  const float* visible);
  // The tiles of a cell box in pattern space (steps given) that the clip's
  // box, mapped back by inverse, reaches.
  double DirectTileCount(const double* box, double xstep, double ystep, const double* inverse) const;
  // Renders one cell (upright or turned) into an offscreen picture with
  // alpha; false when its device box is empty or larger than
  // kMaxFallbackCellSide.
  bool RenderCell(const std::shared_ptr<const TTilingPattern>& pattern, const double* m, std::uint8_t alpha);
  std::int32_t PaintTilesDirectly(const TTilingPattern& pattern, const double* m);
  static void HostUpdate(void* user, const std::int32_t* rect);

  // A transparency group's layer: the output rows every drawing goes to
  // while the group's form runs, and what it saved of the parent target.
  // Fill then stroke of one path; under a blend mode other than Normal both
  // go through one isolated layer.
  std::int32_t FillStrokePath(int rule);
  // Runs paint, drawing opaque, into an isolated layer merged once with the
  // state's fill alpha, blend mode and soft mask; false when no layer can
  // be opened (nothing was painted).
  bool PaintInIsolatedLayer(const std::function<void()>& paint);
  struct TRenderLayer {
    std::unique_ptr<ras::IRasterizer> ParentRasterizer;
    ras::CRasterBuffer* ParentOutput = nullptr;
    std::int32_t ParentPixelFormat = 0;
    std::uint32_t SavedBackground = 0xFFFFFF;
    std::uint32_t CompositeBackground = 0xFFFFFF;
    bool ParentAntiAliased = true;
    bool ParentKnockout = false;
    // The parent is itself the layer of a non-isolated group.
    bool ParentBackdropLayer = false;
    const ras::CRasterBuffer* SavedKnockoutBackdrop = nullptr;
    std::uint8_t Alpha = 255;
    std::int32_t BlendMode = 1;
    bool Knockout = false;
    // A non-isolated group: the layer's colours start as the backdrop and
    // its alpha as 0 (CompositeLayer's backdrop_in_layer).
    bool BackdropInLayer = false;
    // Pixels of the layer (the whole output's size; rows Y1..Y2 are used).
    ras::CRasterBuffer Rows;
    // The backdrop under a knockout group, in the layer's format.
    std::unique_ptr<ras::CRasterBuffer> BackdropCopy;
    std::int32_t Y1 = 0, Y2 = 0;
  };
  // True when a form group changes what is painted and gets a layer.
  bool NeedsGroupLayer(const TNestedContent& form) const;
  // Opens a layer for a group over the device rows of its box (in the
  // current clip); null when the box is empty. Throws std::bad_alloc when
  // the layer's memory cannot be had.
  // outOfSight: set when the form's area reaches no pixel (the form is then
  // skipped rather than painted without a layer).
  std::unique_ptr<TRenderLayer> PushGroupLayer(const TNestedContent& form, const double* bbox,
                                               bool* outOfSight = nullptr);
  // Drawing goes back to the layer's parent.
  void RestoreTarget(TRenderLayer& layer);
  // Merges a closed layer into its parent with the restored state's soft mask.
  void CompositeGroupLayer(TRenderLayer& layer);
  // Leaves every open layer without merging it (a new page or an abort).
  void DropGroupLayers();

  DOCDRV::CErrLog* m_ErrorLog;
  std::int32_t m_DirtyRect[4];
  float m_OutputClip[4];
  double m_PageMatrix[6] = {1, 0, 0, 1, 0, 0};
  std::uint32_t m_BackgroundColor = 0xFFFFFF;
  // Written by the host thread (Abort) while the page renders.
  std::atomic<std::int32_t> m_AbortFlag{0};
  bool m_CompositeWhite = false;
  std::int32_t m_ColorModel = 2;
  CColorManager* m_ColorManager = nullptr;
  std::uint32_t m_RenderFlags = 0;
  CRenderGState m_GState;
  std::vector<std::unique_ptr<CRenderGState>> m_StateStack;
  std::int32_t m_TemplateDepth = 0;
  // Coverage of small glyphs of the page, and the cache in use (this one
  // or a caller's).
  CGlyphCoverageCache m_GlyphCoverage;
  CGlyphCoverageCache* m_Coverage = &m_GlyphCoverage;
  // Per open form: its group layer, or null.
  std::vector<std::unique_ptr<TRenderLayer>> m_FormLayers;
  std::size_t m_OpenLayers = 0;
  // Inside an isolated knockout group: forms without knockout open no layer.
  bool m_Knockout = false;
  // Drawing goes into the layer of a non-isolated group (BackdropInLayer).
  bool m_BackdropLayer = false;
  // The backdrop of the outermost open knockout group, in its layer format.
  const ras::CRasterBuffer* m_KnockoutBackdrop = nullptr;
  std::int32_t m_Counters[rcCounterCount] = {};
  std::int32_t m_DrawnAnnots[2] = {};  // annotations, form fields
  float m_PageBox[4] = {0, 0, 1, 1};
  std::uint32_t m_PathFlags = 0;
  ras::CPathStorage m_Path;
  ras::CCurveConverter m_CurvePath;
  ras::CDashConverter m_DashPath;
  ras::CPathStorage m_TextClip;
  // How the glyphs of the current text record are drawn (TTextDrawFlags),
  // and whether they are only collected into m_RecordText, to be painted
  // as one path at the end of the record: through a pattern, or filled and
  // stroked in one colour inside a layer that is composited once.
  std::int32_t m_TextDrawFlags = tdFill;
  bool m_TextThroughPattern = false;
  bool m_TextThroughLayer = false;
  ras::CPathStorage m_RecordText;
  std::int32_t m_PixelFormat = 0;
  ras::CClipPolygons m_ClipPolygons;
  ras::CStrokeConverter m_StrokePipeline;
  ras::CDashedStrokeConverter m_DashedStrokePipeline;
  std::unique_ptr<ras::IRasterizer> m_Rasterizer;
  std::int32_t m_ResolutionX = 72, m_ResolutionY = 72;
  ras::CRasterBuffer m_Output;
  double m_CurrentX = 0, m_CurrentY = 0;
  // Where the open sub-path began: the current point after it is closed.
  double m_SubpathX = 0, m_SubpathY = 0;
  std::uint32_t m_NotRenderedLogged = 0;
  TOnUpdateWindow m_HostCallback = nullptr;
  // The image reader, made on the first image and kept for its decoders.
  std::unique_ptr<DOCDRV::CRasImage> m_ImageReader;
  // The fill rule of the path a pattern fills.
  int m_PatternRule = 0;
  // Scratch path of the patch painter, which cuts its pieces in the path it
  // is handed and empties it. It is not the current path: a shading painted
  // while a path is under construction (sh between m and S) leaves that
  // path as it was, as readers do; emptying it would lose what the content
  // is still building.
  ras::CPathStorage m_ShadingPath;
  void* m_HostUser = nullptr;
  // The caller's options while its update callback is set and the page is
  // being drawn: each update lends them the counts reached so far for the
  // callback's duration (a host program shows them with the part just
  // drawn); only the page's end writes them for good.
  TRasterImageRecord* m_HostRecord = nullptr;
  IPatternCellRunner* m_PatternRunner = nullptr;
  // Cells of tiling patterns being painted (this renderer and the ones it
  // paints into): a cell that paints its own pattern ends there.
  std::int32_t m_PatternDepth = 0;
  std::vector<const void*> m_ActivePatterns;
  // Uncoloured patterns painted tile by tile: colour operators of the cell
  // content do not change the colour.
  bool m_ColorLocked = false;
  // The last cached cell: glyphs filled with one pattern reuse it.
  struct TCellCache {
    std::shared_ptr<const TTilingPattern> Pattern;
    double Matrix[6] = {0, 0, 0, 0, 0, 0};
    std::uint8_t Alpha = 0;
    std::vector<std::uint8_t> Pixels;
    std::vector<const std::uint8_t*> Rows;
    std::uint32_t Width = 0, Height = 0;
    double CellMatrix[6] = {1, 0, 0, 1, 0, 0};
  } m_Cell;
};

} // namespace Tarvoni
