// GetGlyphOutline: the outline of one glyph of the active font, from its
// TrueType, CFF or Type 1 program (a standard font's from its installed
// substitute), as a list of tagged points.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "font/drv_cff.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_outline.h"
#include "font/drv_truetype.h"
#include "font/drv_truetype_outline.h"
#include "font/drv_type1.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_opentype.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/fonts/pdf_std_font_data.h"
#include "tarvoni/fonts/pdf_std_font_substitute.h"
#include "tarvoni/fonts/pdf_truetype.h"
#include "tarvoni/fonts/pdf_type1.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kNoActiveFont;
constexpr std::int32_t kInvalidValue = MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);
constexpr std::int32_t kInvalidGlyphIndex = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 486);
constexpr std::int32_t kCannotOpenFontFile = MakeErrCode(DOCDRV::E_FATAL_ERROR | DOCDRV::E_FILE_ERROR, 211);

// Collects an outline as tagged points in 1/64 units of a 1000-unit em:
// each coordinate times 4 with the point's kind in the low bits, x carrying
// 1 for a contour start, 2 for a line end, 3 for a quadratic point, and y
// carrying 1 for the three points of a cubic segment.
class CTaggedPoints : public DRV_FONT::IGlyphOutlineSink {
 public:
  explicit CTaggedPoints(std::uint16_t unitsPerEm) : m_Scale(64000.0 / (unitsPerEm ? unitsPerEm : 1000)) {}
  void MoveTo(double x, double y) override { Add(x, y, 1); }
  void LineTo(double x, double y) override { Add(x, y, 2); }
  void QuadTo(double cx, double cy, double x, double y) override {
    Add(cx, cy, 3);
    Add(x, y, 3);
  }
  void CubicTo(double x1, double y1, double x2, double y2, double x, double y) override {
    Add(x1, y1, 4);
    Add(x2, y2, 4);
    Add(x, y, 4);
  }
  void Close() override {}
  const std::vector<TGlyphOutlinePoint>& Points() const noexcept { return m_Points; }

 private:
  void Add(double x, double y, int kind) {
    const std::int32_t px = static_cast<std::int32_t>(std::lround(x * m_Scale));
    const std::int32_t py = static_cast<std::int32_t>(std::lround(y * m_Scale));
    TGlyphOutlinePoint p;
    p.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(px) * 4u) | (kind < 4 ? kind : 0);
    p.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(py) * 4u) | (kind == 4 ? 1 : 0);
    m_Points.push_back(p);
  }
  double m_Scale;
  std::vector<TGlyphOutlinePoint> m_Points;
};

// Walks a kept outline into a sink (Type 1 programs keep their glyphs so).
void ReplayGlyphOutline(const DRV_FONT::CGlyphOutline& kept, DRV_FONT::IGlyphOutlineSink& sink) {
  const std::vector<DRV_FONT::TOutlinePoint>& p = kept.Points();
  std::size_t at = 0;
  for (DRV_FONT::TOutlineOp op : kept.Ops()) {
    switch (op) {
      case DRV_FONT::TOutlineOp::MoveTo:
        if (at >= p.size()) return;
        sink.MoveTo(p[at].X, p[at].Y);
        ++at;
        break;
      case DRV_FONT::TOutlineOp::LineTo:
        if (at >= p.size()) return;
        sink.LineTo(p[at].X, p[at].Y);
        ++at;
        break;
      case DRV_FONT::TOutlineOp::CubicTo:
        if (at + 3 > p.size()) return;
        sink.CubicTo(p[at].X, p[at].Y, p[at + 1].X, p[at + 1].Y, p[at + 2].X, p[at + 2].Y);
        at += 3;
        break;
      case DRV_FONT::TOutlineOp::Close:
        sink.Close();
        break;
    }
  }
}

} // namespace

std::int32_t CPDF::GetGlyphOutline(std::uint32_t index, TGlyphOutline* outline) {
  try {
    if (index > 0xFFFF) return SetError(kInvalidValue, "GetGlyphOutline");
    DRV_FONT::IFont* font = m_ActiveFont;
    if (!font) return SetError(kNoActiveFont, "GetGlyphOutline");
    if (DRV_FONT::IFont* delegate = font->GetDelegateFont()) font = delegate;
    // A Type 1 program is held in memory and a standard font has none; the
    // others read their font file.
    auto* type1 = dynamic_cast<CPDFType1*>(font);
    auto* standard = dynamic_cast<CPDFStdFont*>(font);
    const std::int32_t stdIndex = standard ? standard->GetStdFontIndex() : -1;
    if (stdIndex >= static_cast<std::int32_t>(kStdFontCount)) return SetError(kInvalidValue, "GetGlyphOutline");
    if (!(type1 && type1->Reader()) && stdIndex < 0 && !font->IsFontFileOpen() && !font->OpenFontFile())
      return SetError(kCannotOpenFontFile, "GetGlyphOutline");
    DRV_FONT::IGlyphManager* glyphs = font->Glyphs();
    auto* openType = dynamic_cast<CPDFOpenType*>(font);
    auto* trueType = dynamic_cast<CPDFTrueType*>(font);
    std::uint32_t glyphCount = 0;
    if (stdIndex >= 0) glyphCount = kStdFontData[stdIndex].GlyphCount;
    else if (type1 && type1->Reader()) glyphCount = type1->Reader()->GlyphCount();
    else if (openType && openType->CFFProgram()) glyphCount = openType->CFFProgram()->GlyphCount();
    else if (trueType && trueType->Reader()) glyphCount = trueType->Reader()->NumGlyphs();
    else return SetError(DOCDRV::E_UNKNOWN_ERROR, "GetGlyphOutline");  // no outline program (standard fonts)
    if (glyphs && glyphs->NumGlyphs() && glyphs->NumGlyphs() < glyphCount) glyphCount = glyphs->NumGlyphs();
    if (index >= glyphCount) return SetError(kInvalidGlyphIndex, "GetGlyphOutline");
    const std::uint16_t glyph = static_cast<std::uint16_t>(index);

    std::uint16_t unitsPerEm = 1000;
    std::int32_t advance = 0;
    std::int16_t lsb = 0;
    std::uint16_t width = 0;
    std::vector<TGlyphOutlinePoint> points;
    if (stdIndex >= 0) {
      // The substitute's glyph of the same name draws the glyph; the
      // advance is the standard font's own.
      DRV_FONT::TFontMetrics metrics{};
      std::unique_ptr<DRV_FONT::IGlyphManager> map;
      std::unique_ptr<DRV_FONT::CType1> program =
          OpenStdFontSubstitute(stdIndex, stdIndex >= static_cast<std::int32_t>(kStdSymbol), metrics, map);
      if (!program) return SetError(kCannotOpenFontFile, "GetGlyphOutline");
      unitsPerEm = program->UnitsPerEm() ? program->UnitsPerEm() : 1000;
      CTaggedPoints sink(unitsPerEm);
      const std::int32_t found = program->FindGlyph(kStdFontData[stdIndex].GlyphNames[glyph]);
      DRV_FONT::TGlyphMetrics glyphMetrics;
      if (found >= 0) {
        DRV_FONT::CGlyphOutline kept;
        const std::int32_t rc =
            program->LoadGlyphOutline(&m_ErrLog, static_cast<std::uint32_t>(found), glyphMetrics, kept);
        if (rc < 0) return SetError(rc, "GetGlyphOutline");
        ReplayGlyphOutline(kept, sink);
      }
      points = sink.Points();
      advance = static_cast<std::int32_t>(kStdFontData[stdIndex].Widths[glyph]) * unitsPerEm / 1000;
      lsb = static_cast<std::int16_t>(glyphMetrics.Lsb * unitsPerEm / 1000);
    } else if (type1 && type1->Reader()) {
      DRV_FONT::CType1& program = *type1->Reader();
      unitsPerEm = program.UnitsPerEm() ? program.UnitsPerEm() : 1000;
      DRV_FONT::CGlyphOutline kept;
      DRV_FONT::TGlyphMetrics metrics;
      const std::int32_t rc = program.LoadGlyphOutline(&m_ErrLog, glyph, metrics, kept);
      if (rc < 0) return SetError(rc, "GetGlyphOutline");
      CTaggedPoints sink(unitsPerEm);
      ReplayGlyphOutline(kept, sink);
      points = sink.Points();
      // The program's metrics are in 1/1000 em already.
      advance = static_cast<std::int32_t>(std::lround(metrics.AdvanceX * unitsPerEm / 1000.0));
      lsb = static_cast<std::int16_t>(metrics.Lsb * unitsPerEm / 1000);
    } else if (openType) {
      DRV_FONT::CCFF& cff = *openType->CFFProgram();
      unitsPerEm = cff.UnitsPerEm();
      CTaggedPoints sink(unitsPerEm);
      advance = cff.LoadGlyphOutline(glyph, sink);
      points = sink.Points();
      openType->OpenTypeReader()->GetHMetric(glyph, width, lsb);
    } else {
      DRV_FONT::CTrueType& program = *trueType->Reader();
      unitsPerEm = program.GetUnitsPerEm();
      CTaggedPoints sink(unitsPerEm);
      if (!DRV_FONT::LoadTrueTypeGlyphOutline(program, glyph, sink, &m_ErrLog, &advance)) advance = 0;
      points = sink.Points();
      program.GetHMetric(glyph, width, lsb);
    }
    const std::int32_t count = static_cast<std::int32_t>(points.size());
    if (!outline) return count;
    outline->AdvanceX = static_cast<float>(static_cast<std::int16_t>(advance * 1000 / unitsPerEm));
    outline->AdvanceY = 0;
    outline->Lsb = static_cast<std::int16_t>(lsb * 1000 / unitsPerEm);
    outline->Tsb = 0;
    // The outline array holds as many points as the caller said it has room
    // for, and never more.
    const std::uint32_t room = outline->Outline ? outline->OutlineCount : 0;
    const std::uint32_t written = room < points.size() ? room : static_cast<std::uint32_t>(points.size());
    for (std::uint32_t i = 0; i < written; ++i) outline->Outline[i] = points[i];
    outline->OutlineCount = written;
    return static_cast<std::int32_t>(written);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetGlyphOutline");
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "GetGlyphOutline");
  }
}

} // namespace Tarvoni
