#pragma once

// The text extraction receiver: stops the interpreter after every
// text-showing operator and hands the caller's text-state record the
// strings, their Unicode form with per-string widths, the text matrix and
// the text and graphics state in force. Forms, patterns, paths, shadings
// and images are passed over; the forms met are remembered in drawing
// order so that a caller can extract their text afterwards.

#include <cstdint>
#include <vector>

#include "tarvoni/interpreter/pdf_base_adaptor.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

// One string of a text operator in Unicode.
struct TTextRecordW {
  float Advance = 0.0f;                // the adjustment before it (as TTextRecord)
  const std::uint16_t* Text = nullptr;  // into the receiver's Unicode buffer
  std::uint32_t Length = 0;            // UTF-16 units
  float Width = 0.0f;                  // in text space at the font size
};

// The caller's record of one text operator and the state in force.
struct TPDFStack {
  double ctm[6] = {1, 0, 0, 1, 0, 0};
  double tm[6] = {1, 0, 0, 1, 0, 0};  // the text matrix moved to the string's position
  double x = 0, y = 0;
  double FontSize = 0, CharSP = 0, WordSP = 0, HScale = 100, TextRise = 0, Leading = 0, LineWidth = 1;
  std::int32_t DrawMode = 0;
  std::int32_t FillCS = 0, StrokeCS = 0;  // 0 RGB, 1 CMYK, 2 gray
  std::uint32_t FillColor = 0, StrokeColor = 0;
  bool CIDFont = false;
  const std::uint8_t* Text = nullptr;
  std::uint32_t TextLen = 0;
  const TTextRecord* RawKern = nullptr;
  const TTextRecordW* Kerning = nullptr;
  std::uint32_t KerningCount = 0;
  float TextWidth = 0.0f;
  DRV_FONT::IFont* Font = nullptr;
  bool Embedded = false;
  float SpaceWidth = 0.0f;
  bool ConvColors = true;
  std::int32_t DestSpace = 0;
  std::int32_t DeleteKerningAt = 0;
  std::uint32_t FontFlags = 0;
  std::uint32_t ContentPos = 0;  // the interpreter's offset in the content after the step
};

class CParseText : public CBaseAdaptor {
 public:
  CParseText() noexcept : CBaseAdaptor(amParseText) {}

  TPDFStack* Stack = nullptr;
  std::int32_t Options = 0;
  // The forms the content draws, in the order first drawn.
  std::vector<TNestedContent> Forms;

  const std::vector<TTextRecordW>& Records() const noexcept { return m_Records; }
  // The 8-bit records of the last text operator, one per Unicode record;
  // their texts point into the interpreter's string buffer.
  const std::vector<TTextRecord>& RawRecords() const noexcept { return m_RawRecords; }
  const std::vector<std::uint16_t>& Unicode() const noexcept { return m_Unicode; }

  void ResetTextOutput() override;
  std::int32_t BeginPattern(const TNestedContent& pattern, bool fill) override;
  std::int32_t BeginTemplate(const TNestedContent& form) override;
  std::int32_t ClosePath(std::int32_t) override { return 0; }
  std::int32_t DrawShading(const char*) override { return 0; }
  std::int32_t InsertImage(const TContentImage&, std::int32_t, bool) override { return 0; }
  std::int32_t MulMatrix(const double* m) override;
  std::int32_t RestoreGraphicState(DRV_FONT::IFont*& font) override;
  std::int32_t SetCharSpacing(float v) override;
  std::int32_t SetWordSpacing(float v) override;
  void SetTextScale(float v) override;
  void SetLeading(float v) override;
  void SetLineWidth(double w) override;
  void SetTextDrawMode(std::int32_t v) override;
  std::int32_t SetExtGState(const TContentExtGState& gs) override;
  void SetFont(DRV_FONT::IFont* font, float size) override;
  std::int32_t ShowText(const std::vector<TTextRecord>& records) override;

 private:
  void TransferColors();
  void FontFacts();

  std::vector<TTextRecordW> m_Records;
  std::vector<TTextRecord> m_RawRecords;
  std::vector<std::uint16_t> m_Unicode;
};

} // namespace Tarvoni
