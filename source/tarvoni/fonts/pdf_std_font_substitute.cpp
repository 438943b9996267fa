/*
 * Finds, opens and adapts the installed Type 1 programs whose outlines replace those of the
 * standard fonts. A font number becomes a PostScript name, FindSystemFont turns the name into a
 * path, and the program is then loaded and parsed from that path. A failure at one stage travels
 * on as an empty path or a null pointer, so callers test only the final result. Narrowing a glyph
 * is a separate step, done on an outline that has already been loaded.
 */
#include "tarvoni/fonts/pdf_std_font_substitute.h"

#include <string>
#include <utility>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_system_fonts.h"

namespace Tarvoni {

namespace {

// The URW base 35 Type 1 programs share the standard fonts' glyph names and
// metrics; they are found by their PostScript names.
const char* StdSubstitutePostScriptName(std::int32_t stdIndex) {
  // Indexed by standard font number, so the order must follow kStdFontRows: 5, Helvetica-Bold,
  // gives NimbusSans-Bold.
  static const char* const kNames[14] = {"NimbusMonoPS-Regular", "NimbusMonoPS-Bold",
                                         "NimbusMonoPS-Italic",  "NimbusMonoPS-BoldItalic",
                                         "NimbusSans-Regular",   "NimbusSans-Bold",
                                         "NimbusSans-Italic",    "NimbusSans-BoldItalic",
                                         "NimbusRoman-Regular",  "NimbusRoman-Bold",
                                         "NimbusRoman-Italic",   "NimbusRoman-BoldItalic",
                                         "StandardSymbolsPS",    "D050000L"};
  return stdIndex >= 0 && stdIndex < 14 ? kNames[stdIndex] : nullptr;
}

}  // namespace

std::string StdFontSubstitutePath(std::int32_t stdIndex) {
  const char* name = StdSubstitutePostScriptName(stdIndex);
  if (!name) return {};
  TSystemFontRequest request;
  request.PostScriptName = name;
  // Restricts the answer to files CType1 is meant for; the same name installed in another format
  // does not match.
  request.Format = TSystemFontFormat::Type1;
  return FindSystemFont(request).Path;
}

std::unique_ptr<DRV_FONT::CType1> OpenInstalledType1(const std::string& path, bool symbolic,
                                                     DRV_FONT::TFontMetrics& metrics,
                                                     std::unique_ptr<DRV_FONT::IGlyphManager>& map) {
  if (path.empty()) return nullptr;
  auto program = std::make_unique<DRV_FONT::CType1>();
  if (program->LoadFromFile(path.c_str()) != 0) return nullptr;
  try {
    // The steps build on each other: SplitSections needs the lengths ReadFontNames found, and the
    // first nonzero code skips the rest. On failure, metrics and map may already have been passed
    // to a step, so use them only with a non-null result.
    DRV_FONT::TType1Names names;
    std::int32_t rc = program->ReadFontNames(names);
    if (rc == 0) rc = program->SplitSections(names.Length1, names.Length2);
    if (rc == 0) rc = program->ReadFontInfo(metrics);
    if (rc == 0) rc = program->CreateGlyphMap(map, symbolic);
    if (rc != 0 || !program->GlyphCount()) return nullptr;
    program->GetFontMetrics(metrics);
    return program;
  } catch (const DOCDRV::CDrvException&) {
    return nullptr;
  }
}

std::unique_ptr<DRV_FONT::CType1> OpenStdFontSubstitute(
    std::int32_t stdIndex, bool symbolic, DRV_FONT::TFontMetrics& metrics,
    std::unique_ptr<DRV_FONT::IGlyphManager>& map) {
  return OpenInstalledType1(StdFontSubstitutePath(stdIndex), symbolic, metrics, map);
}

bool DecodeFittedOutline(DRV_FONT::CGlyphOutline& outline, double advance, double wanted) {
  // The negated comparisons also turn away NaN, and a positive advance keeps the division below
  // valid.
  if (!(advance > 0) || !(wanted > 0) || wanted >= advance || outline.IsEmpty()) return false;
  const double f = wanted / advance;
  // Built apart from the original, so a return for too few points leaves the caller's outline
  // unchanged. With wanted 500 and advance 600, f is about 0.833 and an x of 300 becomes 250,
  // while y keeps its value.
  DRV_FONT::CGlyphOutline fitted;
  const std::vector<DRV_FONT::TOutlinePoint>& p = outline.Points();
  std::size_t i = 0;
  for (DRV_FONT::TOutlineOp op : outline.Ops()) {
    switch (op) {
      case DRV_FONT::TOutlineOp::MoveTo:
        if (i >= p.size()) return false;
        fitted.MoveTo(p[i].X * f, p[i].Y);
        ++i;
        break;
      case DRV_FONT::TOutlineOp::LineTo:
        if (i >= p.size()) return false;
        fitted.LineTo(p[i].X * f, p[i].Y);
        ++i;
        break;
      case DRV_FONT::TOutlineOp::CubicTo:
        if (i + 3 > p.size()) return false;
        fitted.CubicTo(p[i].X * f, p[i].Y, p[i + 1].X * f, p[i + 1].Y, p[i + 2].X * f, p[i + 2].Y);
        i += 3;
        break;
      case DRV_FONT::TOutlineOp::Close:
        fitted.Close();
        break;
    }
  }
  outline = std::move(fitted);
  return true;
}

}  // namespace Tarvoni
