// Glyph outlines from the programs of engine fonts.
#include "tarvoni/fonts/pdf_glyph_program.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "font/drv_cff.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_glyph_outline.h"
#include "font/drv_truetype.h"
#include "font/drv_truetype_outline.h"
#include "font/drv_type1.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_opentype.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/fonts/pdf_std_font_data.h"
#include "tarvoni/fonts/pdf_std_font_substitute.h"
#include "tarvoni/fonts/pdf_truetype.h"
#include "tarvoni/fonts/pdf_type1.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
// Refuses a missing font, an index above 16 bits and a standard font index past the built-in
// table.
constexpr std::int32_t kOutlineInvalidValue = MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);
constexpr std::int32_t kOutlineBadGlyphIndex = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 486);
// Covers a font file that will not open as well as a standard font whose substitute program cannot
// be had.
constexpr std::int32_t kOutlineFontFileUnopened = MakeErrCode(DOCDRV::E_FATAL_ERROR | DOCDRV::E_FILE_ERROR, 211);

// Walks a kept outline into a sink (Type 1 programs keep their glyphs so).
void ReplayGlyphOutline(const DRV_FONT::CGlyphOutline& kept, DRV_FONT::IGlyphOutlineSink& sink) {
  // The operations use up the points in step: one for a move or a line, three for a curve, none
  // for a close. When the points run out the walk stops, and the sink keeps what it was given so
  // far.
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

// The glyph count and the walk below both test for a standard font, then Type 1, then CFF, then
// TrueType, so a new kind of program has to be added in both places. The caller's metrics stay
// untouched until the index has passed its check.
std::int32_t WalkGlyphOutline(DRV_FONT::IFont* font, std::uint32_t index, DRV_FONT::IGlyphOutlineSink& sink,
                              DOCDRV::CErrLog* log, TGlyphProgramMetrics& metrics) {
  if (!font || index > 0xFFFF) return kOutlineInvalidValue;
  // The delegate must take the font's place before the casts, because they pick the program to
  // read by the object's dynamic type.
  if (DRV_FONT::IFont* delegate = font->GetDelegateFont()) font = delegate;
  // A Type 1 program is held in memory and a standard font has none; the
  // others read their font file.
  auto* type1 = dynamic_cast<CPDFType1*>(font);
  auto* standard = dynamic_cast<CPDFStdFont*>(font);
  const std::int32_t stdIndex = standard ? standard->GetStdFontIndex() : -1;
  if (stdIndex >= static_cast<std::int32_t>(kStdFontCount)) return kOutlineInvalidValue;
  if (!(type1 && type1->Reader()) && stdIndex < 0 && !font->IsFontFileOpen() && !font->OpenFontFile())
    return kOutlineFontFileUnopened;
  DRV_FONT::IGlyphManager* glyphs = font->Glyphs();
  auto* openType = dynamic_cast<CPDFOpenType*>(font);
  auto* trueType = dynamic_cast<CPDFTrueType*>(font);
  std::uint32_t glyphCount = 0;
  if (stdIndex >= 0) glyphCount = kStdFontData[stdIndex].GlyphCount;
  else if (type1 && type1->Reader()) glyphCount = type1->Reader()->GlyphCount();
  else if (openType && openType->CFFProgram()) glyphCount = openType->CFFProgram()->GlyphCount();
  else if (trueType && trueType->Reader()) glyphCount = trueType->Reader()->NumGlyphs();
  else return DOCDRV::E_UNKNOWN_ERROR;  // no outline program
  // The glyph manager can lower the program's count but not raise it: with 500 glyphs in the
  // program and 300 in the manager, index 300 is refused. A manager that reports 0 glyphs has no
  // say.
  if (glyphs && glyphs->NumGlyphs() && glyphs->NumGlyphs() < glyphCount) glyphCount = glyphs->NumGlyphs();
  if (index >= glyphCount) return kOutlineBadGlyphIndex;
  const std::uint16_t glyph = static_cast<std::uint16_t>(index);

  metrics = TGlyphProgramMetrics();
  std::uint16_t width = 0;
  if (stdIndex >= 0) {
    // The substitute's glyph of the same name draws the glyph; the advance
    // is the standard font's own.
    DRV_FONT::TFontMetrics fontMetrics{};
    std::unique_ptr<DRV_FONT::IGlyphManager> map;
    std::unique_ptr<DRV_FONT::CType1> program =
        OpenStdFontSubstitute(stdIndex, stdIndex >= static_cast<std::int32_t>(kStdSymbol), fontMetrics, map);
    if (!program) return kOutlineFontFileUnopened;
    const std::uint16_t unitsPerEm = program->UnitsPerEm() ? program->UnitsPerEm() : 1000;
    // The lookup goes by name because the index counts glyphs of the standard font, not of the
    // substitute. A name the substitute lacks is no error: the sink receives nothing, and the
    // advance still comes from the table.
    const std::int32_t found = program->FindGlyph(kStdFontData[stdIndex].GlyphNames[glyph]);
    DRV_FONT::TGlyphMetrics glyphMetrics;
    if (found >= 0) {
      DRV_FONT::CGlyphOutline kept;
      // The outline is loaded into a buffer first, so a glyph that fails to load leaves the sink
      // without a partial outline.
      const std::int32_t rc = program->LoadGlyphOutline(log, static_cast<std::uint32_t>(found), glyphMetrics, kept);
      if (rc < 0) return rc;
      ReplayGlyphOutline(kept, sink);
    }
    metrics.UnitsPerEm = unitsPerEm;
    // Table widths are in 1/1000 em and are scaled to the substitute's units, cutting the
    // fraction: 556 at 2048 units per em gives 1138.
    metrics.Advance = static_cast<std::int32_t>(kStdFontData[stdIndex].Widths[glyph]) * unitsPerEm / 1000;
    metrics.Lsb = static_cast<std::int16_t>(glyphMetrics.Lsb * unitsPerEm / 1000);
  } else if (type1 && type1->Reader()) {
    DRV_FONT::CType1& program = *type1->Reader();
    const std::uint16_t unitsPerEm = program.UnitsPerEm() ? program.UnitsPerEm() : 1000;
    DRV_FONT::CGlyphOutline kept;
    DRV_FONT::TGlyphMetrics glyphMetrics;
    const std::int32_t rc = program.LoadGlyphOutline(log, glyph, glyphMetrics, kept);
    if (rc < 0) return rc;
    ReplayGlyphOutline(kept, sink);
    metrics.UnitsPerEm = unitsPerEm;
    // The program's metrics are in 1/1000 em already.
    metrics.Advance = static_cast<std::int32_t>(std::lround(glyphMetrics.AdvanceX * unitsPerEm / 1000.0));
    metrics.Lsb = static_cast<std::int16_t>(glyphMetrics.Lsb * unitsPerEm / 1000);
  } else if (openType) {
    DRV_FONT::CCFF& cff = *openType->CFFProgram();
    metrics.UnitsPerEm = cff.UnitsPerEm();
    metrics.Advance = cff.LoadGlyphOutline(glyph, sink, log);
    // Only the side bearing is kept from this call; the advance stays the one returned by the
    // outline load.
    openType->OpenTypeReader()->GetHMetric(glyph, width, metrics.Lsb);
  } else {
    DRV_FONT::CTrueType& program = *trueType->Reader();
    metrics.UnitsPerEm = program.GetUnitsPerEm();
    DRV_FONT::TTrueTypeGlyphBox box;
    // This is the one branch that sets HaveBox; for the other programs the box keeps its zero
    // defaults.
    if (DRV_FONT::LoadTrueTypeGlyphOutline(program, glyph, sink, log, &metrics.Advance, &box)) {
      metrics.HaveBox = true;
      const std::int16_t values[4] = {box.XMin, box.YMin, box.XMax, box.YMax};
      std::copy(values, values + 4, metrics.Box);
    } else {
      metrics.Advance = 0;
    }
    program.GetHMetric(glyph, width, metrics.Lsb);
  }
  return 0;
}

} // namespace Tarvoni
