#pragma once

// Receivers that answer one question about the content of a page and stop
// the interpreter with -1 at the first operator that decides it: does the
// page paint anything visible on white paper, and does it paint anything in
// colour.

#include <cstdint>
#include <vector>

#include "tarvoni/interpreter/pdf_base_adaptor.h"

namespace Tarvoni {

// What a test concludes from one colour: -1 decides the page, 0 leaves the
// question open.
class CPageTest : public CBaseAdaptor {
 public:
  using CBaseAdaptor::CBaseAdaptor;

  bool CanModifyContent() const override { return true; }
  bool RunType3Glyphs() const override { return true; }
  std::int32_t ClosePath(std::int32_t fillMode) override;
  std::int32_t ShowText(const std::vector<TTextRecord>& records) override;
  std::int32_t BeginTemplate(const TNestedContent& form) override;
  std::int32_t BeginPattern(const TNestedContent& pattern, bool fill) override;
  std::int32_t EndPattern(const void* token) override;

 protected:
  virtual bool Decides(const TColorValue& color) const = 0;
  // Fill and stroke painted together.
  bool DecidesEither() const { return Decides(GState.FillColor) || Decides(GState.StrokeColor); }

 private:
  // The decision for text in the current drawing mode.
  std::int32_t TextDecision() const;
  std::vector<std::uint16_t> m_Units;
};

// IsEmptyPage: any colour that is not near-white is visible; images and
// shadings always are.
class CEmptyPage final : public CPageTest {
 public:
  CEmptyPage() : CPageTest(amEmptyPage) {}
  std::int32_t InsertImage(const TContentImage&, std::int32_t, bool) override { return -1; }
  std::int32_t DrawShading(const char*) override { return -1; }

 protected:
  bool Decides(const TColorValue& color) const override { return color.ClassifyTone() != 1; }
};

// IsColorPage: chromatic colours, and neutral grays of colour spaces when
// GrayIsColor is set.
class CColorPage final : public CPageTest {
 public:
  explicit CColorPage(bool grayIsColor) : CPageTest(amColorPage), GrayIsColor(grayIsColor) {}
  const bool GrayIsColor;

  std::int32_t InsertImage(const TContentImage& image, std::int32_t value, bool inlineImage) override;
  // A shading the resources do not describe counts as colour.
  std::int32_t DrawShading(const char*) override { return -1; }
  std::int32_t PaintShading(const char* name, const TContentShading& shading) override;

 protected:
  bool Decides(const TColorValue& color) const override;

 private:
  // The answer for values of a space of that tone (TContentImage::Tone).
  std::int32_t DecidesTone(std::int32_t tone) const { return tone == 4 || (tone == 2 && GrayIsColor) ? -1 : 0; }
};

} // namespace Tarvoni
