#pragma once

// The rendering receiver: forwards every operator of the content it is
// given to the page renderer. The text state and the colours as the
// content sets them are kept by the receiver's base part; the renderer
// holds the device-space state (matrix, clip, line parameters, colours in
// device form) that drawing needs.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "tarvoni/interpreter/pdf_base_adaptor.h"
#include "tarvoni/render/imported_color_space.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

class CGlyphSource;

class CRasterPage : public CBaseAdaptor, public IPatternCellRunner {
 public:
  // glyphs: where glyph outlines come from (null: text is measured and
  // advanced but not painted). The receiver runs the renderer's pattern
  // cells while it lives.
  CRasterPage(CRenderer& renderer, CGlyphSource* glyphs);
  ~CRasterPage() override;
  CRasterPage(const CRasterPage&) = delete;
  CRasterPage& operator=(const CRasterPage&) = delete;

  std::int32_t RunPatternCell(const TNestedContent& content, CRenderer& target) override;
  std::int32_t RunSoftMaskGroup(const TNestedContent& content, CRenderer& target) override;

  std::int32_t GetColorModel() const override;
  bool RunType3Glyphs() const override { return true; }

  std::int32_t MoveTo(double x, double y) override;
  std::int32_t LineTo(double x, double y) override;
  std::int32_t BezierTo1(double x1, double y1, double x3, double y3) override;
  std::int32_t BezierTo2(double x2, double y2, double x3, double y3) override;
  std::int32_t BezierTo3(double x1, double y1, double x2, double y2, double x3, double y3) override;
  std::int32_t Rectangle(double x, double y, double w, double h) override;
  std::int32_t ClosePath(std::int32_t fillMode) override;
  std::int32_t ClipPath(bool evenOdd, std::int32_t fillMode) override;

  std::int32_t SaveGraphicState() override;
  std::int32_t RestoreGraphicState(DRV_FONT::IFont*& font) override;
  std::int32_t MulMatrix(const double* m) override;
  void SetMatrix(const double* m) override;
  void SetLineWidth(double w) override;
  void SetLineCapStyle(std::int32_t v) override;
  void SetLineJoinStyle(std::int32_t v) override;
  void SetMiterLimit(float v) override;
  std::int32_t SetLineDashPattern(const double* values, double phase, std::int32_t count) override;
  std::int32_t SetRenderingIntent(std::int32_t intent, const char* a, const char* b) override;
  std::int32_t SetExtGState(const TContentExtGState& gs) override;

  std::int32_t SetFillColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) override;
  std::int32_t SetStrokeColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) override;
  void SetFillColorKind(std::int32_t kind) override;
  void SetStrokeColorKind(std::int32_t kind) override;
  std::int32_t SetFillColor(const double* values, std::int32_t count, const std::uint8_t* a,
                            const std::uint8_t* b) override;
  std::int32_t SetStrokeColor(const double* values, std::int32_t count, const std::uint8_t* a,
                              const std::uint8_t* b) override;

  std::int32_t BeginText() override;
  void EndText() override;
  void SetTextDrawMode(std::int32_t v) override;
  void SetFont(DRV_FONT::IFont* font, float size) override;
  std::int32_t ShowText(const std::vector<TTextRecord>& records) override;
  void ShowTextWithoutFont() override;

  std::int32_t InsertImage(const TContentImage& image, std::int32_t value, bool inlineImage) override;
  std::int32_t DrawShading(const char* name) override;
  std::int32_t BeginTemplate(const TNestedContent& form) override;
  std::int32_t EndTemplate(const void* token) override;
  std::int32_t BeginPattern(const TNestedContent& pattern, bool fill) override;

  // The resources of the page; forms bring their own while they run.
  void SetResources(std::shared_ptr<IContentResources> resources);

 private:
  // Interprets nested content on target with a receiver of its own; with
  // inheritState that receiver starts from this one's graphics state in
  // the nested content's own user space.
  std::int32_t RunNested(const TNestedContent& content, CRenderer& target, bool inheritState);
  void SyncFill();
  void SyncStroke();
  // Text space to device space for the current text position.
  void TextToDevice(double out[6]);
  // Draws the glyphs of a text operator and advances the text position.
  std::int32_t DrawTextRun(const std::vector<TTextRecord>& records);
  // A colour space copied with an imported page, read once per page; null
  // when unreadable.
  const CImportedColorSpace* ImportedSpace(const DOCDRV::CBaseObject* copied);
  // The colour of component values (count given, the rest the initial
  // values) in such a space, as the device colour the renderer paints.
  void SetImportedColor(TColorValue& color, const DOCDRV::CBaseObject* copied, const double* values,
                        std::int32_t count);

  CRenderer& m_Renderer;
  CGlyphSource* m_Glyphs;
  bool m_FillInk = false;    // the fill space counts ink (Separation, DeviceN)
  bool m_StrokeInk = false;
  std::vector<const void*> m_FormTokens;
  std::vector<std::shared_ptr<IContentResources>> m_Resources;
  IPatternCellRunner* m_PreviousRunner;
  // The operands of the last colour operator (uncoloured patterns take
  // their colour from them, whatever the colour space says).
  std::vector<double> m_FillOperands, m_StrokeOperands;
  std::map<const DOCDRV::CBaseObject*, std::unique_ptr<CImportedColorSpace>> m_ImportedSpaces;
};

} // namespace Tarvoni
