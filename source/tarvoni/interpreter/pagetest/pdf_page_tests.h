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
  // The paint of fills and of strokes (a colour, or what a pattern paints).
  virtual bool FillDecides() const { return Decides(GState.FillColor); }
  virtual bool StrokeDecides() const { return Decides(GState.StrokeColor); }
  // Fill and stroke painted together.
  bool DecidesEither() const { return FillDecides() || StrokeDecides(); }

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
  // A shading pattern paints its shading's colours, not the pattern colour:
  // the receiver keeps its decision for the side it was set for.
  std::int32_t BeginPattern(const TNestedContent& pattern, bool fill) override;
  std::int32_t SaveGraphicState() override;
  std::int32_t RestoreGraphicState(DRV_FONT::IFont*& font) override;
  std::int32_t SetFillColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) override;
  std::int32_t SetStrokeColorSpace(const TContentColorSpace& cs, std::int32_t colorModel) override;
  void SetFillColorKind(std::int32_t kind) override;
  void SetStrokeColorKind(std::int32_t kind) override;

 protected:
  bool Decides(const TColorValue& color) const override;
  bool FillDecides() const override;
  bool StrokeDecides() const override;

 private:
  // The decision (-1 colour, 0 not) of the shading pattern each side paints
  // with; kNoShading while it paints a colour or a tiling pattern.
  static constexpr std::int32_t kNoShading = 1;
  struct TPatternShadings {
    std::int32_t Fill = kNoShading;
    std::int32_t Stroke = kNoShading;
  };
  bool SideDecides(const TColorValue& color, std::int32_t shading) const {
    return color.Kind == esPattern && shading != kNoShading ? shading != 0 : Decides(color);
  }
  TPatternShadings m_Shadings;
  std::vector<TPatternShadings> m_SavedShadings;

  // The answer for values of a space of that tone (SpaceTone).
  std::int32_t DecidesTone(std::int32_t tone) const { return tone == 4 || (tone == 2 && GrayIsColor) ? -1 : 0; }
};

} // namespace Tarvoni
