#pragma once

// The colour-converting receiver: rewrites DeviceRGB colour operators (and,
// on request, DeviceGray ones) of page content as gray operators of the
// same length, so every following byte keeps its position. The forms and
// coloured tiling patterns the content draws are listed for the caller,
// which converts each in its own streams. Colours set with sc/scn in a
// DeviceRGB space selected by cs/CS become gray only when every colour of
// the space does (not when only white and black are converted: the colours
// left after a converted one would stand in the gray space it selects).
// Images, shadings, CMYK and other colour spaces keep their colours, and
// so do uncoloured tiling patterns, which have no colour of their own.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/interpreter/pdf_base_adaptor.h"

namespace Tarvoni {

// Flags of ConvertColors.
enum TConvertColorFlags : std::int32_t { ccfBW_To_Gray = 0, ccfRGB_To_Gray = 1, ccfToGrayAdjust = 2 };

class CColorConvert final : public CBaseAdaptor {
 public:
  // One rewritten operator: where its text starts and the new texts that
  // fit its length, the preferred first, each padded with spaces to the
  // length of the old. The shorter ones serve an operator whose operands
  // stand in one content stream and whose name in the next.
  struct TEdit {
    const std::uint8_t* At;
    std::vector<std::string> Texts;
  };

  CColorConvert(std::int32_t flags, float adjust);

  bool CanModifyContent() const override { return true; }
  bool ContentModified() const override { return !Edits.empty(); }
  std::int32_t SetFillColor(const double* values, std::int32_t count, const std::uint8_t* start,
                            const std::uint8_t* end) override;
  std::int32_t SetStrokeColor(const double* values, std::int32_t count, const std::uint8_t* start,
                              const std::uint8_t* end) override;
  std::int32_t ClosePath(std::int32_t) override { return 0; }
  std::int32_t ShowText(const std::vector<TTextRecord>&) override { return 0; }
  std::int32_t InsertImage(const TContentImage&, std::int32_t, bool) override { return 0; }
  std::int32_t DrawShading(const char*) override { return 0; }
  // Forms are converted each in its own streams: the caller converts the
  // ones met here after the content that draws them.
  std::int32_t BeginTemplate(const TNestedContent& form) override {
    if (form.Identity) Forms.push_back(form.Identity);
    return 1;
  }
  std::int32_t BeginPattern(const TNestedContent& pattern, bool) override {
    if (pattern.Identity && pattern.PaintType == 1) Forms.push_back(pattern.Identity);
    return 1;
  }

  const std::int32_t Flags;
  const float Adjust;
  std::vector<TEdit> Edits;
  std::vector<const void*> Forms;  // the forms and coloured tiling patterns the content draws

 private:
  std::int32_t Convert(const double* values, std::int32_t count, const std::uint8_t* start, const std::uint8_t* end,
                       bool stroke);
};

} // namespace Tarvoni
