#pragma once

// Converts a Windows enhanced metafile (EMF) into PDF content: the records
// are replayed one by one against a model of a GDI device context, and the
// drawing they describe is written into the content stream of the open page
// or template. One converter serves one request and is then destroyed.

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "tarvoni/metafile/emf_dc_state.h"
#include "tarvoni/metafile/emf_masks.h"
#include "tarvoni/metafile/emf_output_state.h"
#include "tarvoni/metafile/emf_pattern_caches.h"
#include "tarvoni/metafile/emf_plus.h"
#include "tarvoni/metafile/emf_record_reader.h"

namespace DOCDRV {
class CBaseResource;
class CStream;
struct TIntRect;
}

namespace Tarvoni {

class CPDF;
class CPDFImage;

// Conversion flags (the host constants mf...).
enum TMetaConvFlags : std::uint32_t {
  mfDefault = 0,
  mfDebug = 1,
  mfNoTextScaling = 4,
  mfClipView = 8,
  mfUseRclBounds = 16,
  mfNoClippingRgn = 64,
  mfNoFontEmbedding = 128,
  mfNoImages = 256,
  mfNoStdPatterns = 512,
  mfNoBmpPatterns = 1024,
  mfNoText = 2048,
  mfUseUnicode = 4096,
  mfUseTextScaling = 0x4000,
  mfNoUnicode = 0x8000,
  mfFullScale = 0x10000,
  mfUseRclFrame = 0x20000,
  mfDefBkModeTransp = 0x40000,
  mfApplyBidiAlgo = 0x80000,
  mfNoTextClipping = 0x400000,
  // Bits the host interface reserves; the converter does not act on them.
  mfShowBounds = 2,
  mfGDIFontSelection = 0x100000,
  mfDisableRasterEMF = 0x2000000,
  mfDontSkipBackgrnd = 0x10000000,
  mfUseSpoolFonts = 0x20000000,
  mfSrcCopyOnly = 0x800000,
  mfRclFrameEx = 0x200000,
  mfClipRclBounds = 0x1000000,
  mfNoBBoxCheck = 0x4000000,
  mfIgnoreEmbFonts = 0x8000000,
};

struct TEMFRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One text run of ExtTextOut or SmallTextOut, in logical units.
struct TEMFTextRun {
  std::vector<std::uint16_t> Codes;  // UTF-16 units, or glyph indexes
  // Advances of the characters (dx) and with ETO_PDY their vertical
  // advances (dy), empty without a spacing array.
  std::vector<double> Dx, Dy;
  double X = 0, Y = 0;
  std::uint32_t Options = 0;
  std::int32_t Rect[4] = {};
  // What ETO_OPAQUE fills: Rect, or the record's bounds when it gives no
  // rectangle of its own; nothing when neither is given.
  std::int32_t Opaque[4] = {};
  bool HasOpaque = false;
  // GM_ADVANCED: the text follows the world transform, mirrored or not;
  // otherwise it stands upright on the page whatever the mapping.
  bool Advanced = false;
};

class CEMF final : private IEMFPatterns {
 public:
  // pdf may be null when the metafile is only measured; out receives the
  // content (not owned).
  CEMF(CPDF* pdf, DOCDRV::CStream& out, std::uint32_t flags);
  ~CEMF();
  CEMF(const CEMF&) = delete;
  CEMF& operator=(const CEMF&) = delete;

  // Loads the metafile (whole, byteCount 0 = the rest of the stream), finds
  // its frame and fits it to the requested size (see FitToSize).
  std::int32_t LoadAndFit(DOCDRV::CStream& in, std::uint32_t byteCount, const TEMFRect* view, double width,
                          double height);
  // Loads a metafile from memory (copied).
  std::int32_t LoadAndFit(const std::uint8_t* data, std::uint32_t size, const TEMFRect* view, double width,
                          double height);
  // Reads only the header and gives the frame.
  std::int32_t GetMetafileBounds(const std::uint8_t* data, std::uint32_t size, TEMFRect& frame);
  // Replays the records; 0 or a negative engine error code. The pattern
  // distance sets the spacing of hatch lines.
  std::int32_t ConvertRecords(std::int32_t colorModel, double patternDistance);

  void SetBaseMatrix(const double* m);
  // The matrix the content is drawn under (a "cm" written before it), so
  // that text can stand upright on the page.
  void SetOuterMatrix(const double* m) noexcept {
    for (int i = 0; i < 6; ++i) m_OuterMatrix[i] = m[i];
  }
  // The engine's settings for old-style Windows metafiles, kept with the
  // converter; an enhanced metafile does not use them.
  void SetWMFDefaults(std::int32_t width, std::int32_t height, std::int32_t unitsPerInch) noexcept {
    m_WMFDefaults = {width, height, unitsPerInch};
  }
  const TEMFRect& Frame() const noexcept { return m_Frame; }
  double OutWidth() const noexcept { return m_OutWidth; }
  double OutHeight() const noexcept { return m_OutHeight; }
  double FitScaleX() const noexcept { return m_FitScaleX; }
  double FitScaleY() const noexcept { return m_FitScaleY; }
  std::uint32_t FileSize() const noexcept { return static_cast<std::uint32_t>(m_File.size()); }
  // Where the records of a damaged metafile end (a record too short, too
  // long or unaligned, or no end-of-file record), 0 for an intact file. The
  // conversion draws everything before that offset.
  std::uint32_t DamagedAt() const noexcept { return m_DamagedAt; }
  // The fonts text was written with, to report the glyphs they lacked.
  const std::vector<DRV_FONT::IFont*>& TextFonts() const noexcept { return m_TextFonts; }
  // The page's state the drawing starts from (before ConvertRecords).
  void ApplyMetafileState(const TEMFPageState& page) noexcept { m_OutState.ApplyMetafileState(page); }

  // The size policy: a positive size is used, a negative one by its
  // magnitude, -1 asks for the frame's own size, 0 derives the size from
  // the other direction, and 0 in both gives the frame's size.
  void FitToSize(double width, double height, const TEMFRect* view);
  void ComputeFrame();

  // Limits that keep hostile files bounded: saved device-context copies
  // and the clip-region points they hold (far beyond what drawings nest).
  static constexpr std::int32_t kMaxSaveLevel = 65536;
  static constexpr std::size_t kMaxSavedRegionPoints = 1u << 22;
  static constexpr std::uint32_t kMaxFileSize = 0x40000000u;

 private:
  // A Windows metafile in m_File becomes the enhanced metafile that draws it.
  std::int32_t ReadHeader();
  std::int32_t PlayRecords();
  void Dispatch(std::uint32_t type, CEMFRecordReader& r);
  void Debug(const char* name);

  // Object table and device-context state.
  void CreateObject(CEMFRecordReader& r, std::uint32_t kind);
  void DeleteObject(CEMFRecordReader& r);
  void SelectObject(CEMFRecordReader& r);
  void SetBkMode(CEMFRecordReader& r);
  void SaveDC();
  void RestoreDC(CEMFRecordReader& r);
  // Restores the most recently saved state; false when none is saved.
  bool PopDC();
  void SetBrush(CEMFRecordReader& r);
  void SetPen(CEMFRecordReader& r);
  void SetExtPen(CEMFRecordReader& r);
  // The dash pattern of the selected pen: each length times `unit` gives
  // its length in output units (those of the path coordinates).
  void SetDash(const double* lengths, std::uint32_t count, double unit);
  // Makes the selected pen `width` output units wide.
  void SetPenWidth(double width);

  // Brushes and pens that paint with a pattern.
  void SetPatternBrush(CEMFRecordReader& r, bool mono);
  // The brush of a geometric extended pen: a hatch or a bitmap.
  void SetPenBrush(CEMFRecordReader& r, std::uint32_t brushStyle, std::uint32_t hatch);
  // The bitmap a record names at `at` (offsets and sizes of the bitmap
  // info and the bits); false when the record cannot hold it.
  bool BitmapPaint(CEMFRecordReader& r, std::uint32_t at, TEMFPaintPattern& p) const;
  DOCDRV::CBaseResource* PaintPattern(const TEMFPaintPattern& paint, std::uint32_t color) override;
  DOCDRV::CBaseResource* HatchPattern(std::int32_t style, std::uint32_t line, std::uint32_t back);
  DOCDRV::CBaseResource* BitmapPattern(const TEMFPaintPattern& paint);
  // A tiling pattern whose cell is a bitmap of w x h units (first row at
  // the top), doubled by mirrored copies across x and down y as asked; the
  // matrix takes the cell to the page. Null when none can be made.
  DOCDRV::CBaseResource* ImageTilePattern(std::int32_t kind, std::uint32_t rop, const std::uint8_t* bitmap,
                                          std::uint32_t size, double w, double h, bool flipX, bool flipY,
                                          const double* matrix);
  // The key of such a pattern in the engine's cache of bitmap patterns.
  CEMFDigestCache::TKey TilePatternKey(std::int32_t kind, std::uint32_t rop, const std::uint8_t* bitmap,
                                       std::uint32_t size, double w, double h, bool flipX, bool flipY,
                                       const double* matrix) const;
  // A colour of a record. Palette indexes of an enhanced metafile name the
  // static system colours (those up to lastIndex) whatever logical palette
  // is selected.
  std::uint32_t ColorRef(std::uint32_t value, std::uint32_t lastIndex = 21) const noexcept {
    return ResolveColorRef(value, lastIndex);
  }

  // Coordinate mapping.
  void SetMapMode(std::uint32_t mode);
  bool ExtentRecordSettled(std::int32_t cx, std::int32_t cy);
  void SetWindowExtEx(CEMFRecordReader& r);
  void SetViewportExtEx(CEMFRecordReader& r);
  // debugFormat: the debug comment, with the new origin's x and y.
  void SetOrigin(CEMFRecordReader& r, double* rect, const char* debugFormat);
  void ScaleExt(CEMFRecordReader& r, double* rect);
  void SetWorldTransform(CEMFRecordReader& r);
  void ModifyWorldTransform(CEMFRecordReader& r);
  void UpdateMapScale();
  void UpdateTransform();
  void SetExtent(double* rect, double cx, double cy) noexcept {
    rect[2] = rect[0] + cx;
    rect[3] = rect[1] + cy;
  }

  // Lines, polygons and curves.
  void PolyRecord(CEMFRecordReader& r, std::uint32_t type);
  void PolyPolyRecord(CEMFRecordReader& r, bool points16, bool polygon);
  void PolyDraw(CEMFRecordReader& r, bool points16);
  void LineTo(CEMFRecordReader& r);
  void MoveToEx(CEMFRecordReader& r);

  // Shapes.
  void Rectangle(CEMFRecordReader& r);
  void RoundRect(CEMFRecordReader& r);
  void Ellipse(CEMFRecordReader& r);
  void ArcRecord(CEMFRecordReader& r, std::uint32_t type);
  void AngleArc(CEMFRecordReader& r);
  void AppendEllipse(double l, double t, double rr, double b);
  void AppendArc(double cx, double cy, double rx, double ry, double a0, double sweep, bool move);
  // The arc from angle a1 to a2 on the ellipse, in the given direction, as
  // quarter-turn curves from a1 and a last shorter one; the figure goes on
  // from where it stands (which must be the point at a1).
  void AppendArcFrom(double cx, double cy, double rx, double ry, double a1, double a2, bool clockwise);
  void ArcSegment(double cx, double cy, double rx, double ry, double a1, double a2);
  // The parametric angle of the ellipse point on the ray (dx, dy) from the
  // centre, dy pointing up; NaN for the centre itself.
  static double EllipseAngle(double dx, double dy, double rx, double ry) noexcept;
  // A float field of a record as a value fit to compute with: 0 for NaN,
  // for values too small to matter and for the bit patterns of huge
  // negative values.
  static double SafeFloat(std::uint32_t bits) noexcept;

  // Clipping.
  void IntersectClipRect(CEMFRecordReader& r, bool exclude);
  void ExtSelectClipRgn(CEMFRecordReader& r);
  void SelectClipPath(CEMFRecordReader& r);
  // Combines the bracket path with the clip region (region mode).
  void ClipToBracket(std::int32_t mode);
  // The painting records of the path bracket and AbortPath.
  void AbortPathRecord();
  void FillPathRecord();
  void StrokePathRecord();
  void StrokeAndFillPathRecord();
  // ExtEscape: the PostScript path escapes of printer spool files.
  void ExtEscape(CEMFRecordReader& r);
  // FillRgn (with a brush of the table) and PaintRgn (with the selected one).
  void FillRegion(CEMFRecordReader& r, bool ownBrush);
  void CombineClip(const std::vector<std::vector<DOCDRV::TPolyPoint>>& shape, std::int32_t mode);
  void OffsetClipRgn(CEMFRecordReader& r);
  void SetMetaRgn();
  // FrameRgn: a band of the brush's width and height inside the region.
  void FrameRgn(CEMFRecordReader& r);
  // The brush a region record names stands in for the selected one; false
  // when the record names none (the region is not painted).
  bool UseRecordBrush(std::uint32_t index);
  void FrameContour(std::vector<DOCDRV::TPolyPoint>& out) const;
  void ClipChanged();

  // Text.
  void ExtTextOut(CEMFRecordReader& r, bool wide);
  void SmallTextOut(CEMFRecordReader& r);
  // Draws one run of a text record: background and clip rectangles, the
  // glyphs at their advances, the decorations of the font.
  void DrawTextRun(TEMFTextRun& run);
  // Whether a run with the text matrix m (an em along the baseline, the
  // size up, the origin) continues the run written last (its text object
  // still open), on its baseline, in the same font and state; the gap to
  // it in thousandths of an em (a TJ offset).
  bool JoinsLastText(DRV_FONT::IFont* font, std::int32_t renderMode, const double* m, std::int32_t& offset) const;
  // The font of the run: the selected one, or when it lacks characters of
  // the run an installed font that has them.
  DRV_FONT::IFont* TextFont(const TEMFTextRun& run);
  void SetFont(CEMFRecordReader& r);
  // A stock font (10 to 16) by its pitch: Courier New for the fixed ones,
  // Arial for the others.
  void SelectStockFont(std::uint32_t index);
  // The engine code page of a logical font's character set.
  std::int32_t CodePage(std::uint8_t charSet) const noexcept;
  // The font for a face that is not installed (or none): Courier New for
  // fixed pitch and the modern family, Times New Roman for roman, script
  // and decorative faces, Arial for the others, and failing those the
  // standard font of the family (Courier, Times, Helvetica).
  DRV_FONT::IFont* FallbackFont(std::uint8_t pitchFamily, std::uint8_t charSet, std::uint32_t style);
  // Marks the bold and italic that the selected font lacks for emulation.
  void EmulateStyle();
  bool Embed() const noexcept { return !(m_Flags & mfNoFontEmbedding); }
  // The font a face name that is a file name ("arial.ttf") names, loaded
  // from that file; null when there is none.
  DRV_FONT::IFont* LoadFontFile(const std::uint16_t* face);

  // Text inside a path bracket, kept until the path is painted (render
  // modes of the replay: fill, stroke, both, clip).
  static constexpr std::int32_t kPathTextFill = 0, kPathTextStroke = 1, kPathTextFillStroke = 2, kPathTextClip = 7;
  struct TEMFTextState {
    DRV_FONT::IFont* Font = nullptr;
    double FontSize = 0, FontWidth = 0;
    std::uint32_t FontStyle = 0, TextAlign = 0, TextColor = 0, BkColor = 0;
    std::int32_t Escapement = 0, CurrentX = 0, CurrentY = 0, MapMode = 0, MapModeSet = 0;
    bool Opaque = false;
    double World[6] = {1, 0, 0, 1, 0, 0};
    double MapScaleX = 1, MapScaleY = 1, Viewport[4] = {}, Window[4] = {};
  };
  struct TEMFPathText {
    const std::uint8_t* Record = nullptr;
    std::uint32_t Size = 0;
    std::int32_t Kind = 0;  // 0 ExtTextOutA, 1 ExtTextOutW, 2 SmallTextOut
    TEMFTextState Text;
  };
  void DeferPathText(CEMFRecordReader& r, std::int32_t kind);
  void ReplayPathTexts(std::int32_t mode);
  // Plays the kept text records in a render mode, each with the state it met.
  void PlayPathTexts(const std::vector<TEMFPathText>& texts, std::int32_t mode);
  // The kept texts as glyph outlines on the page (they stay kept); false
  // when a font gives no outlines.
  bool PathTextOutlines(std::vector<std::vector<DOCDRV::TPolyPoint>>& out);
  // The glyphs of a run as contours: textMatrix maps text space (an em
  // along the baseline, the size up) to the page.
  bool AppendGlyphOutlines(const TEMFTextRun& run, DRV_FONT::IFont* font, bool glyphIndexes, const double* textMatrix,
                           double em, double size, std::vector<std::vector<DOCDRV::TPolyPoint>>& out);
  static TEMFTextState TextState(const CEMFDCState& dc);
  void ApplyTextState(const TEMFTextState& s);

  // Fonts that a spool file carries inside GDI comments.
  void GdiComment(CEMFRecordReader& r);

  // EMF+ records in GDI comments, drawn when the file has no GDI rendition.
  bool PlanEmfPlus();
  void EmfPlusComment(CEMFRecordReader& r);
  void EmfPlusRecord(std::uint16_t type, std::uint16_t flags, CEMFRecordReader& r);
  // The output matrix for EMF+ coordinates given in `steps` per unit.
  void PlusMatrix(double steps);
  bool PlusBrush(bool direct, std::uint32_t value);
  bool PlusPen(std::uint32_t id);
  // Adds a path object to the figure; with caps the custom line caps of
  // the pen are drawn at the ends of its open figures.
  bool PlusPath(std::uint32_t id, bool* winding, bool caps);
  void AddPlusPath(const std::vector<TEMFPlusPoint>& pts, const std::vector<std::uint8_t>& types);
  // Paints the figure with the brush: a path gradient fills it band by
  // band, anything else as the device context's brush.
  void PlusPaintFigure();
  void PlusFillGradient(CEMFRecordReader& brush);
  // A linear gradient brush: bands across the shape along the gradient's
  // direction, repeated or mirrored past its rectangle by its wrap mode.
  void PlusFillLinear(CEMFRecordReader& brush);
  // A texture brush: its image as a tiling pattern through the brush's
  // transform, mirrored by its wrap mode, or drawn once when clamped.
  void PlusFillTexture(CEMFRecordReader& brush);
  // The custom cap shapes of the pen at the ends of the open figures; the
  // figures' ends are drawn back to where the caps begin.
  void PlusLineCaps(std::vector<TEMFPlusPoint>& pts, const std::vector<std::uint8_t>& types,
                    std::vector<std::vector<TEMFPlusPoint>>& shapes);
  // Fills the shapes in the pen colour.
  void PlusFillShapes(const std::vector<std::vector<TEMFPlusPoint>>& shapes);
  void PlusCardinal(const std::vector<TEMFPlusPoint>& points, double tension, bool closed);
  void PlusText(std::uint16_t flags, CEMFRecordReader& r);
  void PlusImage(std::uint16_t type, std::uint16_t flags, CEMFRecordReader& r);
  void PlusClip(std::uint32_t mode);

  // Bitmaps.
  void StretchDIBits(CEMFRecordReader& r, std::uint32_t type);
  // A blit without a bitmap: the rectangle painted by the raster operation.
  void PaintWithoutBitmap(std::uint32_t rop, double x, double y, double w, double h);
  void MaskBlt(CEMFRecordReader& r);
  void PlgBlt(CEMFRecordReader& r);
  // The info header, colour table and bits of a record as one block (joined
  // when the record keeps them apart); false when they do not fit.
  bool BitmapBlock(CEMFRecordReader& r, std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                   std::uint32_t cbBits, std::vector<std::uint8_t>& joined, const std::uint8_t*& bitmap,
                   std::uint32_t& size, std::int32_t& width, std::int32_t& height);
  // The image object of a bitmap. Every pixel of a colour bitmap is painted
  // (the document's image transparency, which keys out white, is not for
  // metafile bitmaps): only the record's own key colour, mask or alpha
  // hides pixels. Monochrome bitmaps take their colours from the device
  // context and their transparency from the background mode, except the
  // cells of pattern brushes (tile), which are painted whole.
  CPDFImage* BitmapImage(std::int32_t kind, std::uint32_t rop, const std::uint8_t* bitmap, std::uint32_t size,
                         const DOCDRV::TIntRect* crop, bool useKey, std::uint32_t key, const TEMFMask* mask,
                         bool tile = false);
  // Draws the part `source` of a record's bitmap with the matrix `cm` (the
  // image's unit square onto the page).
  void DrawBitmap(CEMFRecordReader& r, std::int32_t kind, std::uint32_t rop, std::uint32_t offBmi,
                  std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits, const std::int32_t* source,
                  bool sourceBottomUp, bool useKey, std::uint32_t key, const double* cm,
                  const TEMFMask* mask = nullptr);
  // A 1-bit bitmap drawn with SRCAND and the bitmap record after it at the
  // same place and size (state records between them allowed) are one image
  // masked by the first: drawn now, the partner is passed over when the
  // loop reaches it. False when the record starts no such pair.
  bool DrawMaskedPair(CEMFRecordReader& r, std::uint32_t type);
  void GradientFill(CEMFRecordReader& r);

  CPDF* m_PDF;
  DOCDRV::CStream& m_Out;
  std::uint32_t m_Flags;
  bool m_Debug;
  std::vector<std::uint8_t> m_File;
  std::uint8_t m_Header[100] = {};
  TEMFRect m_Frame;
  double m_OutWidth = 1, m_OutHeight = 1, m_FitScaleX = 1, m_FitScaleY = 1;
  double m_ScaleY = 1;
  double m_BaseMatrix[6] = {1, 0, 0, 1, 0, 0};
  double m_OuterMatrix[6] = {1, 0, 0, 1, 0, 0};
  std::int32_t m_Error = 0;
  std::uint32_t m_DamagedAt = 0;
  CEMFDCState m_DC;
  std::vector<CEMFObjectSlot> m_Objects;
  std::vector<CEMFDCState> m_DCStack;
  // Saves past the bound, counted but not copied; the region points that
  // the saved copies hold.
  std::size_t m_UnsavedLevels = 0;
  std::size_t m_SavedRegionPoints = 0;
  CEMFOutputState m_OutState;
  bool m_InPath = false;
  // Between the escapes ESC_BEGIN_PATH and ESC_END_PATH: the bracket is
  // kept for the escape's clip path, not painted.
  bool m_InEscapePath = false;
  // A WidenPath record came since the last BeginPath: filling the path
  // strokes it with the pen.
  bool m_WidenPending = false;
  // Offsets of the record after the one being played and of the partner
  // of a masked pair already drawn (0: none).
  std::size_t m_NextRecord = 0;
  std::size_t m_PartnerAt = 0;
  std::int32_t m_ColorModel = 0;
  struct {
    std::int32_t Width = 0, Height = 0, UnitsPerInch = 2400;
  } m_WMFDefaults;
  CEMFPlusState m_Plus;
  std::vector<TEMFPathText> m_PathTexts;
  // Subdivision steps left for the curves of clip paths in this conversion
  // (see CPathBuffer::ToPolygons).
  std::int64_t m_CurveSteps = CPathBuffer::kCurveStepsPerConversion;
  // The render mode of the text being replayed from a path, -1 otherwise.
  std::int32_t m_PathTextMode = -1;
  // While set, replayed clip text adds its glyph outlines here instead of
  // being written; the flag tells that some glyph had none.
  std::vector<std::vector<DOCDRV::TPolyPoint>>* m_TextOutlines = nullptr;
  bool m_TextOutlinesFailed = false;
  // Patterns this conversion painted with, by their paint and colours
  // (null: none could be made); the engine keeps them for later ones.
  struct TPatternKey {
    std::int32_t Hatch = 0;
    const std::uint8_t* Record = nullptr;
    std::uint32_t Color1 = 0, Color2 = 0;
    bool operator<(const TPatternKey& o) const noexcept {
      return std::tie(Hatch, Record, Color1, Color2) < std::tie(o.Hatch, o.Record, o.Color1, o.Color2);
    }
  };
  std::map<TPatternKey, DOCDRV::CBaseResource*> m_PatternCache;
  // Texture patterns by brush object, wrap mode and matrix to the page.
  struct TTexturePattern {
    const std::uint8_t* Object = nullptr;
    std::int32_t Wrap = 0;
    double Matrix[6] = {};
    DOCDRV::CBaseResource* Pattern = nullptr;
  };
  std::vector<TTexturePattern> m_TexturePatterns;
  // Spacing of hatch lines in output units.
  double m_PatternDistance = 4;
  std::vector<DRV_FONT::IFont*> m_TextFonts;
  // The text object written last: where it ends in the stream, its font
  // and render mode; for a run along a baseline also its colour, text
  // matrix and where its next glyph would stand.
  struct TLastText {
    std::uint32_t End = 0;
    DRV_FONT::IFont* Font = nullptr;
    std::int32_t RenderMode = 0;
    bool Horizontal = false;
    std::uint32_t Color = 0;
    double Matrix[4] = {};
    double NextX = 0, NextY = 0;
  };
  TLastText m_LastText;
  // Installed fonts loaded for characters the metafile's fonts lack.
  std::vector<DRV_FONT::IFont*> m_CoveringFonts;
};

} // namespace Tarvoni
