#pragma once

// The receiver that follows the graphics state through existing content
// and ends with the state in force at its end, so that operators appended
// later start from a known state. Forms and patterns do not change the
// state of the content that paints them: their content is skipped.

#include <cstdint>
#include <vector>

#include "tarvoni/interpreter/pdf_base_adaptor.h"

namespace Tarvoni {

class IObjectWriter;
class CPDFTemplate;
struct TContentEndState;

class CParseGState final : public CBaseAdaptor {
 public:
  CParseGState() : CBaseAdaptor(amParseGState) {}

  bool CanModifyContent() const override { return true; }
  std::int32_t BeginTemplate(const TNestedContent& form) override;
  std::int32_t BeginPattern(const TNestedContent& pattern, bool fill) override;
  std::int32_t ClipPath(bool evenOdd, std::int32_t fillMode) override;
  std::int32_t ClosePath(std::int32_t fillMode) override;
  std::int32_t DrawShading(const char*) override { return 0; }
  std::int32_t InsertImage(const TContentImage&, std::int32_t, bool) override { return 0; }
  std::int32_t ShowText(const std::vector<TTextRecord>&) override { return 0; }
  std::int32_t SetLineDashPattern(const double* values, double phase, std::int32_t count) override;
  // An unbalanced "Q" at the outermost level is ignored, as viewers do.
  std::int32_t RestoreGraphicState(DRV_FONT::IFont*& font) override;

  // Path construction is followed so that content ending inside a path
  // can be closed.
  std::int32_t MoveTo(double, double) override { return OpenPath(); }
  std::int32_t LineTo(double, double) override { return OpenPath(); }
  std::int32_t BezierTo1(double, double, double, double) override { return OpenPath(); }
  std::int32_t BezierTo2(double, double, double, double) override { return OpenPath(); }
  std::int32_t BezierTo3(double, double, double, double, double, double) override { return OpenPath(); }
  std::int32_t Rectangle(double, double, double, double) override { return OpenPath(); }

  // Non-zero while a path is being built and not yet painted or ended.
  std::int32_t PathState() const noexcept { return m_PathState; }

 private:
  std::int32_t OpenPath() noexcept {
    m_PathState = 1;
    return 0;
  }
  std::int32_t m_PathState = 0;
};

// Interprets the content streams of a page or template from the default
// state and reports what it leaves: open saves, the matrix, a clip, the
// dash, parameters to reset and the highest marked-content identifier.
// 0 or an engine error code of the fatal category; other errors of the
// content leave the end state unknown, reported as clipped so that the
// content is wrapped whole.
std::int32_t ReadContentEndState(IObjectWriter& pdf, CPDFTemplate& content, TContentEndState& end);

// The highest /MCID number in content, -1 when it has none.
std::int32_t HighestMCID(const std::uint8_t* data, std::size_t size) noexcept;

} // namespace Tarvoni
