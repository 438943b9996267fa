// Optimize and conversion re-write the content that an imported page keeps
// as copies of the input's objects: the glyph procedures of a Type 3 font
// and a tiling pattern. Their redundant operators go, d0 and the pattern's
// cell stay, the file passes qpdf --check and pdftoppm draws it as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "render_util.h"
#include "rendered_page.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"

namespace optimize_imported_test {

namespace {

using engineobj_test::TmpPath;

constexpr std::int32_t ofInMemory = 1, ofNewLinkNames = 32, ofDeleteInvPaths = 64;
constexpr std::int32_t ctNormalize = 1, ctPDFA_2b = 2;
constexpr std::int32_t coDefault = 0x10FFFF, coDeletePostscript = 1024, coAllowDeviceSpaces = 0x40000000;

// Marks the redundant operators by an empty save/restore pair and a second,
// unpainted path; the glyph of code 65 is a square, the pattern cell a
// diagonal bar.
std::string SourceFile() {
  const std::string glyph = "500 0 d0 q Q 0 0 m 10 10 l n 50 50 400 400 re f";
  const std::string cell = "q Q 0 0 m 5 5 l n 0 0 1 rg 0 0 10 4 re f";
  const std::string page =
      "BT /T3 40 Tf 20 20 Td (AAA) Tj ET q /Pattern cs /P1 scn 20 80 160 60 re f Q";
  return impfont_test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 150] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /T3 5 0 R >> /Pattern << /P1 7 0 R >> "
      ">> >>",
      impfont_test::Stream("", page),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.002 0 0 0.002 0 0] "
      "/CharProcs << /square 6 0 R >> /Encoding << /Differences [65 /square] >> /FirstChar 65 /LastChar 65 "
      "/Widths [500] /Resources << >> >>",
      impfont_test::Stream("", glyph),
      impfont_test::Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                           "/YStep 10 /Resources << >>",
                           cell),
  });
}

// The written file's objects, uncompressed.
std::string Objects(const std::string& path) {
  return test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
}

int DifferingPixels(const std::string& a, const std::string& b, const std::string& stem) {
  const engineobj_test::GrayPage first = engineobj_test::RenderGray(a, 1, stem + "-a");
  const engineobj_test::GrayPage second = engineobj_test::RenderGray(b, 1, stem + "-b");
  if (first.pixels.empty() || first.pixels.size() != second.pixels.size()) return -1;
  int differing = 0;
  for (std::size_t i = 0; i < first.pixels.size(); ++i)
    if (std::abs(first.pixels[i] - second.pixels[i]) > 32) ++differing;
  return differing;
}

// Imports every page of the source into a new document, optimises it in
// memory with the flags and writes it to out, which qpdf must accept.
void ImportAndOptimize(const std::string& source, const std::string& out, std::int32_t flags) {
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.Optimize(flags, nullptr), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string check;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
}

} // namespace

TEST(OptimizeImported, GlyphProceduresAndTilingPatternsAreRewritten) {
  const std::string source = TmpPath("optimize_imported_source.pdf");
  engineobj_test::WriteFile(source, SourceFile());
  ASSERT_NE(Objects(source).find("q Q"), std::string::npos);
  for (const bool convert : {false, true}) {
    const std::string out = TmpPath(std::string("optimize_imported_") + (convert ? "pdfa" : "optimized") + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    if (convert) {
      ASSERT_EQ(pdf.CheckConformance(ctPDFA_2b, coDefault | coAllowDeviceSpaces, nullptr, nullptr, nullptr), 0);
    } else {
      ASSERT_EQ(pdf.Optimize(ofInMemory | ofDeleteInvPaths, nullptr), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string check;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
    const std::string text = Objects(out);
    EXPECT_EQ(text.find("q Q"), std::string::npos) << convert;
    EXPECT_EQ(text.find("10 10 l"), std::string::npos) << convert;
    EXPECT_EQ(text.find("5 5 l"), std::string::npos) << convert;
    EXPECT_NE(text.find("d0"), std::string::npos) << convert;
    EXPECT_EQ(DifferingPixels(source, out, "optimize_imported"), 0) << convert;
  }
}

// With new link names every resource the content uses is listed and named
// anew by its kind ("/F1", "/G1", "/T1", "/T2" ...), whatever its name in the
// source; unused ones go. The page draws as before.
TEST(OptimizeImported, NewLinkNamesRenameTheUsedResources) {
  const std::string source = TmpPath("optimize_linknames_source.pdf");
  const std::string page = "/Gx gs BT /Hv9 24 Tf 20 20 Td (Names) Tj ET /Form2 Do /FormA Do";
  engineobj_test::WriteFile(
      source, impfont_test::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 150] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /Hv9 5 0 R /Unused 5 0 R >> "
                  "/ExtGState << /Gx 6 0 R >> /XObject << /Form2 7 0 R /FormA 8 0 R >> >> >>",
                  impfont_test::Stream("", page),
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  "<< /Type /ExtGState /LW 3 >>",
                  impfont_test::Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 150]", "1 0 0 rg 10 80 50 50 re f"),
                  impfont_test::Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 150]",
                                       "0 0 1 rg 100 80 50 50 re f"),
              }));
  const std::string out = TmpPath("optimize_linknames.pdf");
  ASSERT_NO_FATAL_FAILURE(ImportAndOptimize(source, out, ofInMemory | ofNewLinkNames));
  const std::string text = Objects(out);
  for (const char* used : {"/G1 gs", "/F1 24 Tf", "/T1 Do", "/T2 Do", "/F1 ", "/G1 ", "/T1 ", "/T2 "})
    EXPECT_NE(text.find(used), std::string::npos) << used;
  for (const char* gone : {"/Hv9", "/Unused", "/Gx", "/Form2", "/FormA"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  EXPECT_EQ(DifferingPixels(source, out, "optimize_linknames"), 0);
}

// A run that re-writes content under new link names: Optimize, or a
// conversion, which always names resources anew.
struct TLinkNameRun {
  const char* Name;
  bool Convert;
  std::int32_t FlagsOrOptions;
};

void ImportAndRun(const std::string& source, const std::string& out, const TLinkNameRun& run) {
  if (!run.Convert) return ImportAndOptimize(source, out, run.FlagsOrOptions);
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  ASSERT_GE(pdf.CheckConformance(ctNormalize, run.FlagsOrOptions, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string check;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
}

// Every name the re-written content gives a resource is the name the
// resource is listed under: the colour space of an inline image, property
// lists of marked content and marked points (layers too, which a
// conversion keeps), a PostScript XObject beside a shading of the same
// name, and the resources a form without its own takes from the page that
// draws it. Poppler reads each page without complaint and draws it as
// before.
TEST(OptimizeImported, NewLinkNamesReachEveryNamedResource) {
  struct TCase {
    const char* Name;
    std::string Catalog, Resources, Content;
    std::vector<std::string> Objects;  // from object 5 on
    std::vector<const char*> Written, Gone;  // after Optimize
  };
  const std::vector<TCase> cases = {
      {"inline_space", "", "/ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF000000FF00>] >>",
       "/CS0 cs 1 sc 10 10 20 20 re f q 40 0 0 20 40 10 cm BI /W 2 /H 1 /BPC 8 /CS /CS0 /F /AHx ID 0001> EI Q",
       {}, {"/C1 cs", "/CS /C1 "}, {"/CS0"}},
      {"properties", "/OCProperties << /OCGs [5 0 R] /D << /ON [5 0 R] /Order [5 0 R] >> >>",
       "/Properties << /oc1 5 0 R /MC0 6 0 R /OC 7 0 R >>",
       "/OC /oc1 BDC 0 0 1 rg 10 10 30 30 re f EMC /P /MC0 BDC 50 10 30 30 re f EMC /Mk /MC0 DP "
       "/Q /OC BDC 90 10 30 30 re f EMC",
       {"<< /Type /OCG /Name (Layer) >>", "<< /A 1 >>", "<< /B 2 >>"},
       {"/OC /Y1 BDC", "/P /Y2 BDC", "/Mk /Y2 DP", "/Q /OC BDC"}, {"/oc1", "/MC0"}},
      {"postscript_and_shading", "", "/XObject << /X 5 0 R >> /Shading << /X 6 0 R >>",
       "q 10 10 50 50 re W n /X sh Q /X Do",
       {impfont_test::Stream("/Type /XObject /Subtype /PS", "% nothing"),
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 60 0] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
       {"/S1 sh", "/S2 Do"}, {"/X "}},
      {"form_without_resources", "", "/ColorSpace << /CSa [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >> "
       "/Font << /Fnt 6 0 R >> /XObject << /Fm 5 0 R >>",
       "/CSa cs .1 .1 .9 sc 100 100 50 50 re f q 1 0 0 1 20 20 cm /Fm Do Q",
       {impfont_test::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]",
                             "/CSa cs .9 .1 .1 sc 0 0 40 40 re f BT /Fnt 12 Tf 0 50 Td (Inherit) Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
       {"/F1 12 Tf", "(Inherit)Tj", "/T1 Do"}, {"/CSa", "/Fnt"}},
  };
  const TLinkNameRun runs[] = {{"optimize", false, ofInMemory | ofNewLinkNames},
                               {"normalize", true, coDeletePostscript}};
  for (const TCase& c : cases) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R " + c.Catalog + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 150] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << " + c.Resources + " >> >>",
        impfont_test::Stream("", c.Content),
    };
    bodies.insert(bodies.end(), c.Objects.begin(), c.Objects.end());
    const std::string source = TmpPath(std::string("linknames_") + c.Name + "_source.pdf");
    engineobj_test::WriteFile(source, impfont_test::BuildPdf(bodies));
    for (const TLinkNameRun& run : runs) {
      const std::string stem = std::string("linknames_") + c.Name + "_" + run.Name;
      const std::string out = TmpPath(stem + ".pdf");
      ASSERT_NO_FATAL_FAILURE(ImportAndRun(source, out, run)) << stem;
      // Poppler names every resource it cannot find (the page image goes to a file).
      EXPECT_EQ(test_tools::RunTool("pdftoppm -r 72 -png '" + out + "' '" + TmpPath(stem + "-poppler") + "'"), "")
          << stem;
      EXPECT_EQ(DifferingPixels(source, out, stem), 0) << stem;
      if (run.Convert) continue;
      const std::string text = Objects(out);
      for (const char* written : c.Written) EXPECT_NE(text.find(written), std::string::npos) << stem << ": " << written;
      for (const char* gone : c.Gone) EXPECT_EQ(text.find(gone), std::string::npos) << stem << ": " << gone;
    }
  }
}

// The layer each marked-content sequence of the drawn content names, page
// by page and form by form as drawn ("missing" for a name the resources do
// not list).
std::string MarkedLayers(const std::string& path) {
  return test_tools::RunTool(
      "/usr/bin/python3 -c \"import pikepdf,sys\n"
      "def walk(h, res, out):\n"
      " for operands, op in pikepdf.parse_content_stream(h):\n"
      "  if str(op) == 'BDC' and isinstance(operands[1], pikepdf.Name):\n"
      "   layer = res.get('/Properties', {}).get(str(operands[1]))\n"
      "   out.append(str(layer.Name) if layer is not None else 'missing ' + str(operands[1]))\n"
      "  if str(op) == 'Do':\n"
      "   x = res.XObject[str(operands[0])]\n"
      "   if x.Subtype == '/Form': walk(x, x.get('/Resources', res), out)\n"
      "with pikepdf.open(sys.argv[1]) as p:\n"
      " out = []\n"
      " for pg in p.pages: walk(pg.obj, pg.Resources, out)\n"
      " print(' '.join(out))\" '" + path + "'");
}

// Layers named after their first name in the file: Alpha (/P1, or /OC with
// a second name /X) on the first page and on the third, whose form without
// resources takes it from the page; Beta on the second page under the same
// name. A page drawn afterwards shows Beta, then Alpha, whose name is taken
// there by Beta: that page knows Alpha under an alias. The pages drawn
// before go on naming Alpha by its own name, and Optimize keeps that name
// listed for them, whether the content keeps its names or is named anew
// (where a list named /OC keeps that name).
TEST(OptimizeImported, ALayerKnownElsewhereUnderAnAliasKeepsItsOwnName) {
  const struct {
    const char* Name;
    std::string AlphaNames, AlphaContent, Own;
    std::int32_t Flags;
  } cases[] = {
      {"kept_names", "/P1 8 0 R", "/OC /P1 BDC 0 0 1 rg 10 10 40 40 re f EMC", "/P1", ofInMemory},
      {"new_names", "/OC 8 0 R /X 8 0 R",
       "/OC /X BDC 0 0 1 rg 10 10 40 40 re f EMC /OC /OC BDC 0 0 1 rg 60 10 40 40 re f EMC", "/OC",
       ofInMemory | ofNewLinkNames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source = TmpPath(std::string("optimize_alias_") + c.Name + "_source.pdf");
    const std::string mark = "/OC " + c.Own + " BDC ";
    engineobj_test::WriteFile(
        source,
        impfont_test::BuildPdf({
            "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [8 0 R 9 0 R] /D << /Order [8 0 R 9 0 R] >> >> >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 150] >>",
            "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Properties << " + c.AlphaNames + " >> >> >>",
            "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Resources << /Properties << " + c.Own + " 9 0 R >> >> >>",
            "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Resources << /Properties << " + c.Own +
                " 8 0 R >> /XObject << /Fm 10 0 R >> >> >>",
            impfont_test::Stream("", c.AlphaContent),
            impfont_test::Stream("", mark + "1 0 0 rg 10 10 40 40 re f EMC"),
            "<< /Type /OCG /Name (Alpha) >>",
            "<< /Type /OCG /Name (Beta) >>",
            impfont_test::Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 150]",
                                 mark + "0 1 0 rg 10 10 40 40 re f EMC"),
            impfont_test::Stream("", "/Fm Do"),
        }));
    const std::string out = TmpPath(std::string("optimize_alias_") + c.Name + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 3);
    pdf.CloseImportFile();
    std::int32_t alpha = -1, beta = -1;
    for (std::int32_t i = 0; i < pdf.GetOCGCount(); ++i) {
      Tarvoni::TPDFOCG layer{};
      layer.StructSize = sizeof(layer);
      ASSERT_EQ(pdf.GetOCG(static_cast<std::uint32_t>(i), &layer), 0);
      if (layer.NameA && std::string(layer.NameA) == "Alpha") alpha = layer.Handle;
      if (layer.NameA && std::string(layer.NameA) == "Beta") beta = layer.Handle;
    }
    ASSERT_GE(alpha, 0);
    ASSERT_GE(beta, 0);
    ASSERT_EQ(pdf.Append(), 0);
    for (const std::int32_t layer : {beta, alpha}) {
      ASSERT_EQ(pdf.BeginLayer(static_cast<std::uint32_t>(layer)), 0) << pdf.GetErrorMessage();
      ASSERT_EQ(pdf.Rectangle(10, 10, 40, 40, 3), 0);
      ASSERT_EQ(pdf.EndLayer(), 0);
    }
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.Optimize(c.Flags, nullptr), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string check;
    EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
    const std::string expected = std::string(c.Flags & ofNewLinkNames ? "Alpha " : "") + "Alpha Beta Alpha Beta Alpha\n";
    EXPECT_EQ(MarkedLayers(out), expected);
    // Poppler names every property list it cannot find.
    EXPECT_EQ(test_tools::RunTool("pdftoppm -r 72 -png '" + out + "' '" + TmpPath(std::string("optimize_alias_") +
                                  c.Name + "-poppler") + "'"),
              "");
  }
}

// A tiling pattern whose cell draws nothing is not named: the pattern
// space is set again (its initial colour paints nothing), so the area
// after it stays unpainted instead of taking the pattern set before.
TEST(OptimizeImported, ATilingPatternThatDrawsNothingIsNotNamed) {
  const std::string source = TmpPath("optimize_empty_pattern_source.pdf");
  const std::string tiling = "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                             "/YStep 10 /Resources << >>";
  engineobj_test::WriteFile(
      source, impfont_test::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 150] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Pattern << /Pat 5 0 R /Emp 6 0 R >> "
                  ">> >>",
                  impfont_test::Stream("", "/Pattern cs /Pat scn 10 40 30 30 re f /Pattern cs /Emp scn 50 40 30 30 re f"),
                  impfont_test::Stream(tiling, "0 0 1 rg 0 0 5 5 re f"),
                  impfont_test::Stream(tiling, "1 0 0 rg"),
              }));
  for (const std::int32_t flags : {ofInMemory, ofInMemory | ofNewLinkNames}) {
    const std::string stem = "optimize_empty_pattern_" + std::to_string(flags);
    const std::string out = TmpPath(stem + ".pdf");
    ASSERT_NO_FATAL_FAILURE(ImportAndOptimize(source, out, flags));
    const std::string text = Objects(out);
    EXPECT_EQ(text.find("/Emp"), std::string::npos) << flags;
    const std::size_t scn = text.find(" scn");
    EXPECT_NE(scn, std::string::npos) << flags;
    EXPECT_EQ(text.find(" scn", scn + 1), std::string::npos) << flags;
    EXPECT_EQ(DifferingPixels(source, out, stem), 0) << flags;
  }
}

// The glyphs a text shows are re-written with the text, each once; a font
// without resources of its own has its glyphs read with those of the page
// that shows them. A glyph no text shows stays as it was, and a code
// without glyph procedure is reported.
TEST(OptimizeImported, ShownGlyphsAreRewrittenWithTheResourcesOfTheirPage) {
  const std::string source = TmpPath("optimize_type3_runs_source.pdf");
  // Each glyph marks its redundant operators by a path of its own.
  const std::string shaded = "500 0 d0 q Q 0 0 m 10 10 l n /Gs1 gs 50 50 400 400 re f";
  const std::string small = "500 0 d0 q Q 0 0 m 11 11 l n 100 100 300 300 re f";
  const std::string unused = "500 0 d0 q Q 0 0 m 12 12 l n 0 0 500 500 re f";
  engineobj_test::WriteFile(
      source,
      impfont_test::BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 150] >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /T3 5 0 R >> "
          "/ExtGState << /Gs1 9 0 R >> >> >>",
          impfont_test::Stream("", "BT /T3 40 Tf 20 20 Td (abzab) Tj ET"),
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.002 0 0 0.002 0 0] "
          "/CharProcs << /a 6 0 R /b 7 0 R /c 8 0 R >> /Encoding << /Differences [97 /a /b /c] >> "
          "/FirstChar 97 /LastChar 122 /Widths [500 500 500 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 500] >>",
          impfont_test::Stream("", shaded),
          impfont_test::Stream("", small),
          impfont_test::Stream("", unused),
          "<< /Type /ExtGState /LW 2 >>",
      }));
  const std::string out = TmpPath("optimize_type3_runs.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.Optimize(ofInMemory | ofDeleteInvPaths, nullptr), 0);
  bool reported = false;
  for (std::int32_t i = 0; i < pdf.ErrLog().Count(); ++i)
    reported = reported || (pdf.ErrLog().Entry(i) &&
                            std::string(pdf.ErrLog().Entry(i)->Message).find("Missing Type3 charproc stream!") !=
                                std::string::npos);
  EXPECT_TRUE(reported);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string check;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
  const std::string text = Objects(out);
  EXPECT_EQ(text.find("10 10 l"), std::string::npos);
  EXPECT_EQ(text.find("11 11 l"), std::string::npos);
  EXPECT_NE(text.find("12 12 l"), std::string::npos);
  EXPECT_NE(text.find("/Gs1 gs"), std::string::npos);
  EXPECT_EQ(DifferingPixels(source, out, "optimize_type3_runs"), 0);
}

// A glyph name whose procedure is no stream draws nothing: the font's
// import logs it once (with the procedure's object), and the content
// reports it each time a code shows it.
TEST(OptimizeImported, AGlyphWithoutProcedureStreamIsReportedEachTimeItIsShown) {
  const std::string source = TmpPath("optimize_type3_nostream_source.pdf");
  engineobj_test::WriteFile(
      source, impfont_test::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 150] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /T3 5 0 R >> >> >>",
                  impfont_test::Stream("", "BT /T3 40 Tf 20 20 Td (abb) Tj ET"),
                  "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.002 0 0 0.002 0 0] "
                  "/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Differences [97 /a /b] >> "
                  "/FirstChar 97 /LastChar 98 /Widths [500 500] >>",
                  impfont_test::Stream("", "500 0 d0 50 50 400 400 re f"),
                  "<< /NotAStream 1 >>",
              }));
  const std::string out = TmpPath("optimize_type3_nostream.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.Optimize(ofInMemory, nullptr), 0);
  std::vector<std::int32_t> objects;  // of each report
  for (std::int32_t i = 0; i < pdf.ErrLog().Count(); ++i) {
    const DOCDRV::TErrLogEntry* entry = pdf.ErrLog().Entry(i);
    if (entry && std::string(entry->Message) == "Missing charproc stream!") {
      objects.push_back(entry->ObjNum);
      if (entry->ObjNum < 0) {
        EXPECT_EQ(entry->Offset, -1);
      }
    }
  }
  EXPECT_EQ(objects, (std::vector<std::int32_t>{7, -1, -1}));
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string check;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
}

// A glyph procedure states the width the font gives its glyph: a leading
// d0 or d1 takes the /Widths entry (glyph space; d1 keeps its box), and an
// empty procedure gets "width 0 d0".
TEST(OptimizeImported, GlyphProceduresTakeTheWidthOfTheirGlyph) {
  const std::string source = TmpPath("optimize_type3_widths_source.pdf");
  engineobj_test::WriteFile(
      source,
      impfont_test::BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 150] >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /T3 5 0 R >> >> >>",
          impfont_test::Stream("", "BT /T3 40 Tf 20 20 Td (ABC) Tj ET"),
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.002 0 0 0.002 0 0] "
          "/CharProcs << /a 6 0 R /b 7 0 R /c 8 0 R >> /Encoding << /Differences [65 /a /b /c] >> "
          "/FirstChar 65 /LastChar 67 /Widths [450 300 400] /Resources << >> >>",
          impfont_test::Stream("", "500 0 d0 0 0 400 400 re f"),
          impfont_test::Stream("", ""),
          impfont_test::Stream("", "250 0 0 0 350 450 d1 0 0 350 450 re f"),
      }));
  const std::string out = TmpPath("optimize_type3_widths.pdf");
  ASSERT_NO_FATAL_FAILURE(ImportAndOptimize(source, out, ofInMemory));
  // The first operator of each glyph procedure with its operands (the
  // font is listed by the imported page's form).
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                                "with pikepdf.open(sys.argv[1]) as p:\n"
                                " h = p.pages[0].obj\n"
                                " while '/XObject' in h.Resources: h = h.Resources.XObject[list(h.Resources.XObject.keys())[0]]\n"
                                " f = h.Resources.Font\n"
                                " procs = f[list(f.keys())[0]].CharProcs\n"
                                " for k in sorted(procs.keys()):\n"
                                "  ops, op = pikepdf.parse_content_stream(procs[k])[0]\n"
                                "  print(k, *['%g' % float(v) for v in ops], op)\" '" + out + "'"),
            "/a 450 0 d0\n/b 300 0 d0\n/c 400 0 0 0 350 450 d1\n");
}

// The font a graphics state sets is selected with Tf in re-written
// content; content kept as it was (here: text in a font without
// /Subtype, which the re-writer cannot read) still relies on the state,
// which then goes on naming the font. Both pages show their text.
TEST(OptimizeImported, AStateKeepsItsFontForContentKeptAsItWas) {
  const std::string source = TmpPath("optimize_state_font_source.pdf");
  engineobj_test::WriteFile(
      source, impfont_test::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 150] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /ExtGState << /GS1 7 0 R >> >> >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /ExtGState << /GS1 7 0 R >> "
                  "/Font << /FX 9 0 R >> >> >>",
                  impfont_test::Stream("", "BT /GS1 gs 20 100 Td (Rewritten) Tj ET"),
                  impfont_test::Stream("", "BT /GS1 gs 20 100 Td (Kept) Tj ET BT /FX 12 Tf 20 50 Td (Other) Tj ET"),
                  "<< /Type /ExtGState /Font [8 0 R 18] >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                  "<< /Type /Font /BaseFont /Helvetica >>",
              }));
  const std::string out = TmpPath("optimize_state_font.pdf");
  ASSERT_NO_FATAL_FAILURE(ImportAndOptimize(source, out, ofInMemory));
  const std::string text = Objects(out);
  EXPECT_NE(text.find(" 18 Tf"), std::string::npos);
  EXPECT_NE(text.find("/Font ["), std::string::npos);
  for (const char* page : {"1", "2"}) {
    const std::string shown = test_tools::RunTool("pdftotext -f " + std::string(page) + " -l " + page + " '" + out +
                                                  "' - 2>&1");
    EXPECT_NE(shown.find(page[0] == '1' ? "Rewritten" : "Kept"), std::string::npos) << shown;
  }
}

// The cell of an uncoloured tiling pattern paints in the colour given where
// the pattern is used: the colour it sets itself is ignored, and goes. (The
// readers differ on such a cell: MuPDF paints it red, poppler not at all;
// re-written, both paint it blue.)
TEST(OptimizeImported, UncolouredPatternCellsLoseTheirColours) {
  const std::string source = TmpPath("optimize_uncoloured_source.pdf");
  engineobj_test::WriteFile(
      source, impfont_test::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 150] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Pattern << /Pt 5 0 R >> "
                  "/ColorSpace << /P0 [/Pattern /DeviceRGB] >> >> >>",
                  impfont_test::Stream("", "/P0 cs 0 0 1 /Pt scn 20 20 160 110 re f"),
                  impfont_test::Stream("/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] "
                                       "/XStep 10 /YStep 10 /Resources << >>",
                                       "1 0 0 rg 0 0 5 5 re f"),
              }));
  const std::string out = TmpPath("optimize_uncoloured.pdf");
  ImportAndOptimize(source, out, ofInMemory);
  const std::string text = Objects(out);
  EXPECT_NE(text.find("0 0 5 5 re"), std::string::npos) << text;
  EXPECT_EQ(text.find(" rg"), std::string::npos) << text;
  for (const auto& [reader, picture] : rendered_page::RenderFirstPageInBoth(out)) {
    EXPECT_TRUE(rendered_page::Near(picture.At(22.5, 22.5), {0, 0, 255}, 8))
        << reader << rendered_page::Str(picture.At(22.5, 22.5));
    EXPECT_TRUE(rendered_page::Near(picture.At(27.5, 27.5), {255, 255, 255}, 8))
        << reader << rendered_page::Str(picture.At(27.5, 27.5));
  }
}

// A PostScript XObject holds a program for PostScript printers: Optimize
// keeps it byte for byte and reads nothing of it as content, so nothing of
// it is logged.
TEST(OptimizeImported, APostScriptXObjectKeepsItsProgram) {
  const std::string program = "% ps\n0 0 moveto 10 10 lineto stroke";
  const std::string source = TmpPath("optimize_postscript_source.pdf");
  engineobj_test::WriteFile(
      source, impfont_test::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 150] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /PS0 5 0 R >> >> >>",
                  impfont_test::Stream("", "0 0 1 rg 10 10 50 50 re f /PS0 Do"),
                  impfont_test::Stream("/Type /XObject /Subtype /PS", program),
              }));
  const std::string out = TmpPath("optimize_postscript.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.Optimize(ofInMemory, nullptr), 0);
  std::string logged;
  for (std::int32_t i = 0; i < pdf.ErrLog().Count(); ++i)
    if (const DOCDRV::TErrLogEntry* entry = pdf.ErrLog().Entry(i)) logged += std::string(entry->Message) + "\n";
  EXPECT_EQ(logged, "");
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string check;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
  const std::string text = Objects(out);
  EXPECT_NE(text.find(program), std::string::npos) << text;
  EXPECT_NE(text.find("/Subtype /PS"), std::string::npos);
  EXPECT_NE(text.find("/PS0 Do"), std::string::npos);
}

// Only a default space of its family's component count stands in for the
// device space, so only such a space is written again with the re-written
// content; another one is left out of the page's resources.
TEST(OptimizeImported, DefaultSpacesOfTheWrongCountAreLeftOut) {
  const std::string cal = "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]";
  const std::string calGray = "[/CalGray << /WhitePoint [0.9505 1 1.089] >>]";
  struct TCase {
    std::string Spaces;  // the page's /ColorSpace entries
    std::vector<const char*> Kept, Dropped;
  } kCases[] = {
      {"/DefaultRGB /DeviceCMYK", {}, {"/DefaultRGB"}},
      {"/DefaultRGB " + cal, {"/DefaultRGB"}, {}},
      {"/DefaultRGB " + calGray, {}, {"/DefaultRGB"}},
      {"/DefaultGray " + calGray, {"/DefaultGray"}, {}},
      {"/DefaultCMYK [/Lab << /WhitePoint [0.9505 1 1.089] >>]", {}, {"/DefaultCMYK"}},
      // One space under two default names keeps only the name it fits.
      {"/DefaultRGB 6 0 R /DefaultCMYK 6 0 R", {"/DefaultRGB"}, {"/DefaultCMYK"}},
      {"/DefaultRGB " + cal + " /DefaultCMYK " + cal, {"/DefaultRGB"}, {"/DefaultCMYK"}},
  };
  int k = 0;
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Spaces);
    const std::string stem = "optimize_default_space_" + std::to_string(k++);
    const std::string source = TmpPath(stem + "_source.pdf");
    engineobj_test::WriteFile(
        source, impfont_test::BuildPdf({
                    "<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 150] >>",
                    "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /ColorSpace << " + c.Spaces +
                        " >> >> >>",
                    impfont_test::Stream("", "1 0 0 rg 0 0 10 10 re f 0.5 g 20 0 10 10 re f 0 0 0 1 k 40 0 10 10 re f"),
                    "<< >>",
                    cal,
                }));
    const std::string out = TmpPath(stem + ".pdf");
    ImportAndOptimize(source, out, ofInMemory);
    const std::string text = Objects(out);
    for (const char* name : c.Kept) EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
    for (const char* name : c.Dropped) EXPECT_EQ(text.find(name), std::string::npos) << name << "\n" << text;
    EXPECT_NE(text.find("1 0 0 rg"), std::string::npos) << text;
  }
}

} // namespace optimize_imported_test
