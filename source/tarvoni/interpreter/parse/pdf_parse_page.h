#pragma once

// The page parsing receiver behind ParseContent: every path, state change,
// colour, font, text operator, image, form, pattern and layer of the content
// becomes a call of the caller's callback table. Callbacks that answer have
// their answer returned to the interpreter, so a non-zero answer ends the
// run; entries left null are not called (a form or pattern without its
// Begin entry is skipped whole).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "tarvoni/api/pdf_parse_types.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/interpreter/pdf_base_adaptor.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace DOCDRV {
class CImageBuffer;
}

namespace Tarvoni {

class CParsePage final : public CBaseAdaptor {
 public:
  CParsePage(const void* userData, const TParseInterfaceOps& ops, std::int32_t options);
  ~CParsePage() override;

  const void* const UserData;
  std::int32_t Options;
  // The content's images and forms are objects of the engine's own
  // document (the resources are a page's or template's of the engine):
  // image records come from the image objects, forms report their
  // template handles. Otherwise images are described from what the
  // interpreter read and forms have the handle -1.
  bool EngineObjects = false;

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
  void SetLineWidth(double w) override;
  void SetLineCapStyle(std::int32_t v) override;
  void SetLineJoinStyle(std::int32_t v) override;
  void SetMiterLimit(float v) override;
  std::int32_t SetLineDashPattern(const double* values, double phase, std::int32_t count) override;
  std::int32_t SetExtGState(const TContentExtGState& gs) override;

  std::int32_t SetFillColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) override;
  std::int32_t SetStrokeColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) override;
  std::int32_t SetFillColor(const double* values, std::int32_t count, const std::uint8_t*,
                            const std::uint8_t*) override;
  std::int32_t SetStrokeColor(const double* values, std::int32_t count, const std::uint8_t*,
                              const std::uint8_t*) override;

  std::int32_t SetCharSpacing(float v) override;
  std::int32_t SetWordSpacing(float v) override;
  void SetTextScale(float v) override;
  void SetLeading(float v) override;
  void SetTextDrawMode(std::int32_t v) override;
  void SetFont(DRV_FONT::IFont* font, float size) override;
  std::int32_t ShowText(const std::vector<TTextRecord>& records) override;

  std::int32_t InsertImage(const TContentImage& image, std::int32_t value, bool inlineImage) override;
  std::int32_t DrawShading(const char* name) override;
  std::int32_t PaintShading(const char* name, const TContentShading& shading) override;
  std::int32_t BeginTemplate(const TNestedContent& form) override;
  std::int32_t EndTemplate(const void* token) override;
  std::int32_t BeginPattern(const TNestedContent& pattern, bool fill) override;
  std::int32_t EndPattern(const void* token) override;
  std::int32_t BeginLayer(const char* name, const void* layer, bool hidden) override;
  void EndLayer(std::int32_t, bool hidden) override;

 private:
  // The text matrix at the current text position, without the CTM.
  void TextPositionMatrix(double* m) const;
  std::int32_t ShowHorizontal(const std::vector<TTextRecord>& records, const double* matrix);
  std::int32_t ShowVertical(const std::vector<TTextRecord>& records, const double* matrix);
  // The kind of the colour's space as the caller is told it: a space known
  // only as an input file's copy binds its colour to a device kind, yet
  // has a kind of its own.
  std::int32_t ReportedKind(const TColorValue& color, const DOCDRV::CBaseObject* imported) const;

  const TParseInterfaceOps m_Ops;
  TPDFImage m_ImageRecord{};
  std::vector<std::uint8_t> m_InlineTable;  // the lookup table an inline image's record points into
  // The samples an inline image's record points into.
  std::unique_ptr<DOCDRV::CImageBuffer> m_InlineSamples;
  std::vector<TTextRecordW> m_TextRecords;
  std::vector<std::uint16_t> m_Unicode;
  std::vector<bool> m_PatternSaved;  // per running pattern: its state was saved
  std::map<const DOCDRV::CBaseObject*, std::int32_t> m_ImportedKinds;  // copied colour spaces by their kinds
};

} // namespace Tarvoni
