#pragma once

// The receiver of everything the content interpreter finds: one virtual
// operation per operator or event. The base class keeps the graphics and
// text state of the running content (the current state, the saved states
// of q/Q and the text matrix) so that every receiver knows where it
// stands; receivers override what their job needs.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/interpreter/content_resources.h"

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

struct TTextRecord;

// Paint modes of ClosePath and ClipPath.
enum TContentFillMode : std::int32_t {
  fmFillNoClose = 0, fmStrokeNoClose = 1, fmFillStrokeNoClose = 2, fmFill = 3, fmStroke = 4, fmFillStroke = 5,
  fmFillEvOdd = 6, fmFillStrokeEvOdd = 7, fmFillEvOddNoClose = 8, fmFillStrokeEvOddNoClose = 9, fmNoFill = 10,
  fmClose = 11
};

// Receiver kinds (GetMode).
enum TAdaptorMode : std::int32_t {
  amEmptyPage = 0, amColorPage = 1, amColorConvert = 2, amComputeBBox = 3, amParseGState = 5, amParsePage = 6,
  amParseText = 7, amRasterPage = 8
};

// The graphics state a receiver tracks.
struct TAdaptorGState {
  DRV_FONT::IFont* Font = nullptr;
  std::int32_t BlendMode = 0;
  float CharSpacing = 0.0f;
  std::unique_ptr<float[]> ClipBox;  // x1 y1 x2 y2 of the clip as a receiver tracks it
  std::vector<float> Dash;
  std::int32_t DashPhase = 0;
  float FillAlpha = 1.0f;
  TColorValue FillColor;
  IPDFColorSpace* FillSpace = nullptr;  // the document's object of the fill space, if any
  const DOCDRV::CBaseObject* FillImported = nullptr;  // or its copied value (TContentColorSpace::Imported)
  float FontSize = 1.0f;
  bool HasClip = false;
  float Leading = 0.0f;
  std::int32_t LineCap = 0;
  std::int32_t LineJoin = 0;
  double LineWidth = 1.0;
  double CTM[6] = {1, 0, 0, 1, 0, 0};
  float MiterLimit = 10.0f;
  std::int32_t OverprintFlags = 0;  // bit 0 /OPM 1, bit 1 fill overprint, bit 2 stroke overprint
  std::int32_t RenderingIntent = 2;
  bool SoftMask = false;
  float StrokeAlpha = 1.0f;
  TColorValue StrokeColor;
  IPDFColorSpace* StrokeSpace = nullptr;
  const DOCDRV::CBaseObject* StrokeImported = nullptr;
  double TextAdvanceX = 0.0, TextAdvanceY = 0.0;
  std::int32_t TextDrawMode = 0;
  double LineStartX = 0.0, LineStartY = 0.0;
  float TextRise = 0.0f;
  float TextScale = 100.0f;
  float WordSpacing = 0.0f;

  TAdaptorGState();
  // Deep copy: the clip box and the dash array are the copy's own.
  void CopyFrom(const TAdaptorGState& other);
};

class CBaseAdaptor {
 public:
  // Saved states beyond this are refused: q nesting in hostile content
  // must not exhaust memory.
  static constexpr std::size_t kMaxSavedStates = 4096;

  explicit CBaseAdaptor(std::int32_t mode) noexcept : Mode(mode) {}
  virtual ~CBaseAdaptor() = default;
  CBaseAdaptor(const CBaseAdaptor&) = delete;
  CBaseAdaptor& operator=(const CBaseAdaptor&) = delete;

  // ---- questions -------------------------------------------------------
  virtual std::int32_t GetMode() const { return Mode; }
  virtual bool IgnoreErrors() const { return true; }
  virtual bool CanModifyContent() const { return false; }
  virtual bool ContentModified() const { return false; }
  virtual std::int32_t GetColorModel() const { return 0; }
  virtual std::int32_t GetRenderingIntent() const { return GState.RenderingIntent; }
  virtual bool RunType3Glyphs() const { return false; }
  virtual std::int32_t GetTextDrawMode() const { return GState.TextDrawMode; }
  virtual DRV_FONT::IFont* GetFont() const { return GState.Font; }
  virtual float GetFontSize() const { return GState.FontSize; }
  virtual float GetCharSpacing() const { return GState.CharSpacing; }
  virtual float GetWordSpacing() const { return GState.WordSpacing; }
  virtual float GetTextScale() const { return GState.TextScale; }
  virtual float GetLeading() const { return GState.Leading; }
  virtual const TAdaptorGState* GetGState() const { return &GState; }
  virtual const double* GetTextMatrix() const { return TextMatrix; }
  // T x TextMatrix x CTM, T the translation to the current text position.
  virtual const double* GetTextToPageMatrix();
  virtual bool HasClipPath() const { return GState.HasClip; }
  virtual const void* GetTemplate() const { return Template; }
  virtual void SetTemplate(const void* t) { Template = t; }

  // ---- paths -----------------------------------------------------------
  virtual std::int32_t MoveTo(double, double) { return 0; }
  virtual std::int32_t LineTo(double, double) { return 0; }
  virtual std::int32_t BezierTo1(double, double, double, double) { return 0; }
  virtual std::int32_t BezierTo2(double, double, double, double) { return 0; }
  virtual std::int32_t BezierTo3(double, double, double, double, double, double) { return 0; }
  virtual std::int32_t Rectangle(double, double, double, double) { return 0; }
  virtual std::int32_t ClosePath(std::int32_t fillMode) = 0;
  virtual std::int32_t ClipPath(bool /*evenOdd*/, std::int32_t /*fillMode*/) { return 0; }

  // ---- graphics state ---------------------------------------------------
  virtual std::int32_t SaveGraphicState();
  virtual std::int32_t RestoreGraphicState(DRV_FONT::IFont*& font);
  virtual std::int32_t MulMatrix(const double* m);
  virtual void SetMatrix(const double* m);
  virtual void SetLineWidth(double w) { GState.LineWidth = w; }
  virtual void SetLineCapStyle(std::int32_t v) { GState.LineCap = v; }
  virtual void SetLineJoinStyle(std::int32_t v) { GState.LineJoin = v; }
  virtual void SetMiterLimit(float v) { GState.MiterLimit = v; }
  virtual std::int32_t SetLineDashPattern(const double*, double, std::int32_t) { return 0; }
  virtual std::int32_t SetRenderingIntent(std::int32_t intent, const char*, const char*);
  virtual std::int32_t SetExtGState(const TContentExtGState& gs);

  // ---- colour ------------------------------------------------------------
  virtual std::int32_t SetFillColorSpace(const TContentColorSpace& cs, std::int32_t colorModel);
  virtual std::int32_t SetStrokeColorSpace(const TContentColorSpace& cs, std::int32_t colorModel);
  virtual void SetFillColorKind(std::int32_t kind);
  virtual void SetStrokeColorKind(std::int32_t kind);
  virtual std::int32_t SetFillColor(const double* values, std::int32_t count, const std::uint8_t*, const std::uint8_t*);
  virtual std::int32_t SetStrokeColor(const double* values, std::int32_t count, const std::uint8_t*,
                                      const std::uint8_t*);

  // ---- text ----------------------------------------------------------------
  virtual std::int32_t BeginText();
  virtual void EndText() {}
  virtual std::int32_t SetCharSpacing(float v) {
    GState.CharSpacing = v;
    return 0;
  }
  virtual std::int32_t SetWordSpacing(float v) {
    GState.WordSpacing = v;
    return 0;
  }
  virtual void SetTextScale(float v) { GState.TextScale = v; }
  virtual void SetLeading(float v) { GState.Leading = v; }
  virtual void SetTextRise(float v) { GState.TextRise = v; }
  virtual void SetTextDrawMode(std::int32_t v) { GState.TextDrawMode = v; }
  virtual void SetFont(DRV_FONT::IFont* font, float size) {
    GState.Font = font;
    GState.FontSize = size;
  }
  virtual std::int32_t SetTextMatrix(const double* m);
  virtual void SetTextMatrixRaw(const double* m);
  virtual void SetTextPos(double x, double y);
  virtual void MoveTextPos(double tx, double ty);
  virtual void MoveToNextLine();
  virtual void AdvanceText(float width) { GState.TextAdvanceX += width; }
  virtual std::int32_t ShowText(const std::vector<TTextRecord>& records) = 0;
  // A text operator met while no font is set: its strings are dropped
  // unread. Receivers that report text runs report an empty one.
  virtual void ShowTextWithoutFont() {}
  virtual void ResetTextOutput() {}

  // ---- images, shadings, forms, patterns, layers ----------------------------
  virtual std::int32_t InsertImage(const TContentImage& image, std::int32_t value, bool inlineImage) = 0;
  virtual std::int32_t DrawShading(const char* name) = 0;
  // sh with what the resources tell about the shading; receivers that
  // classify or measure shadings override it.
  virtual std::int32_t PaintShading(const char* name, const TContentShading&) { return DrawShading(name); }
  // 0 runs the form's content, 1 skips it, anything else stops.
  virtual std::int32_t BeginTemplate(const TNestedContent& form) = 0;
  virtual std::int32_t EndTemplate(const void* token) {
    Template = token;
    return 0;
  }
  virtual std::int32_t BeginPattern(const TNestedContent& pattern, bool fill) = 0;
  virtual std::int32_t EndPattern(const void* token) {
    Template = token;
    return 0;
  }
  // layer: the document's optional-content object, when the resources have it.
  virtual std::int32_t BeginLayer(const char* /*name*/, const void* /*layer*/, bool /*hidden*/) { return 0; }
  virtual void EndLayer(std::int32_t, bool /*hidden*/) {}

  std::size_t SavedStateCount() const noexcept { return SavedStates.size(); }

  // Helvetica, standing in for a font resource that is missing; made at
  // the first need. The receiver keeps it: its states, current and saved,
  // hold it for as long as the receiver lives, also after the interpreter
  // that set it has ended (a renderer or a reader of the end state may
  // still restore them). Null, with the error, when it cannot be loaded.
  std::int32_t FallbackFont(DRV_FONT::IFont*& font);

  const void* Template = nullptr;
  std::int32_t Mode;
  TAdaptorGState GState;
  bool FillChanged = true;
  bool StrokeChanged = true;
  std::vector<std::unique_ptr<TAdaptorGState>> SavedStates;  // back = most recent
  double TextMatrix[6] = {1, 0, 0, 1, 0, 0};
  double TextToPage[6] = {1, 0, 0, 1, 0, 0};

 private:
  std::shared_ptr<DRV_FONT::IFont> m_FallbackFont;
};

// r = a x b for matrices [a b c d e f].
void MultiplyMatrix(const double* a, const double* b, double* r) noexcept;

} // namespace Tarvoni
