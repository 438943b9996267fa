// Optimize and conversion re-write the content that an imported page keeps
// as copies of the input's objects: the glyph procedures of a Type 3 font
// and a tiling pattern. Their redundant operators go, d0 and the pattern's
// cell stay, the file passes qpdf --check and pdftoppm draws it as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "render_util.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"

namespace optimize_imported_test {

namespace {

using engineobj_test::TmpPath;

constexpr std::int32_t ofInMemory = 1, ofDeleteInvPaths = 64;
constexpr std::int32_t ctPDFA_2b = 2, coDefault = 0x10FFFF, coAllowDeviceSpaces = 0x40000000;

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
  constexpr std::int32_t ofNewLinkNames = 32;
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
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.Optimize(ofInMemory | ofNewLinkNames, nullptr), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string check;
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
  const std::string text = Objects(out);
  for (const char* used : {"/G1 gs", "/F1 24 Tf", "/T1 Do", "/T2 Do", "/F1 ", "/G1 ", "/T1 ", "/T2 "})
    EXPECT_NE(text.find(used), std::string::npos) << used;
  for (const char* gone : {"/Hv9", "/Unused", "/Gx", "/Form2", "/FormA"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  EXPECT_EQ(DifferingPixels(source, out, "optimize_linknames"), 0);
}

} // namespace optimize_imported_test
