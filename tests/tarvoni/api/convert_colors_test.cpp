// ConvertColors: RGB colour operators of the open page and the templates it
// draws become gray; the page renders gray in poppler (R = G = B
// everywhere) and passes qpdf.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "one_page_file.h"
#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace convert_colors_test {

namespace {

using engineobj_test::RunTool;
using engineobj_test::TmpPath;

constexpr std::int32_t fmFill = 3, fmStroke = 4;

// A page of coloured paths and text, converted with the flags (or not).
std::string ColourPage(const std::string& name, std::int32_t flags, bool convert) {
  using namespace Tarvoni;
  const std::string path = TmpPath(name);
  IPDF* pdf = NewPDF();
  EXPECT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  EXPECT_EQ(Append(pdf), 1);
  SetFillColor(pdf, 0x0000FF);  // red
  Rectangle(pdf, 50, 600, 200, 100, fmFill);
  SetStrokeColor(pdf, 0x00FF00);  // green
  SetLineWidth(pdf, 8);
  Rectangle(pdf, 300, 600, 200, 100, fmStroke);
  SetFillColor(pdf, 0xFF8000);  // blue-ish
  SetFontA(pdf, "Helvetica", 0, 40, false, DOCDRV::cp1252);
  WriteTextA(pdf, 50, 500, "Colour text");
  SetFillColor(pdf, 0x808080);
  Rectangle(pdf, 50, 300, 100, 100, fmFill);
  if (convert) {
    EXPECT_EQ(Tarvoni::ConvertColors(pdf, flags, nullptr), 1);
  }
  EXPECT_EQ(EndPage(pdf), 1);
  EXPECT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  std::string out;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &out)) << out;
  return path;
}

int ColouredPixels(const std::string& path) {
  int coloured = 0;
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    if (tool != "pdftoppm") continue;
    EXPECT_GT(raster.width, 0);
    for (int y = 0; y < raster.height; ++y)
      for (int x = 0; x < raster.width; ++x) {
        const rendered_page::Rgb p = raster.At(x, y);
        if (p.r != p.g || p.g != p.b) ++coloured;
      }
  }
  return coloured;
}

TEST(ConvertColors, RgbToGrayRendersGrayEverywhere) {
  EXPECT_GT(ColouredPixels(ColourPage("convert_before.pdf", 1, false)), 1000);
  const std::string after = ColourPage("convert_rgb_to_gray.pdf", 1, true);
  EXPECT_EQ(ColouredPixels(after), 0);
  // The text is still there.
  EXPECT_NE(RunTool("pdftotext '" + after + "' -").find("Colour text"), std::string::npos);
  // Red (0.3) and green (0.59) as gray.
  const auto rendered = rendered_page::RenderFirstPageInBoth(after);
  EXPECT_TRUE(rendered_page::Near(rendered[0].second.At(100, 650), {77, 77, 77}, 2))
      << rendered_page::Str(rendered[0].second.At(100, 650));
}

// The colours inside forms are converted too: an imported page that fills
// red and whose form strokes blue, and an engine template that fills red.
std::string FormsPage(const std::string& name, bool convert) {
  using namespace Tarvoni;
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  const std::string source = ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /XObject << /Fm1 5 0 "
          "R >> >> >>"},
      {4, stream("", "1 0 0 rg 50 700 200 100 re f q 1 0 0 1 50 400 cm /Fm1 Do Q")},
      {5, stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "0 0 1 RG 12 w 10 10 m 190 190 l S")},
  });
  const std::string path = TmpPath(name);
  IPDF* pdf = NewPDF();
  EXPECT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  EXPECT_GE(OpenImportBuffer(pdf, source.data(), static_cast<std::uint32_t>(source.size()), 0, nullptr), 0);
  EXPECT_EQ(Append(pdf), 1);
  EXPECT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0) << GetErrorMessage(pdf);
  const std::int32_t tpl = BeginTemplate(pdf, 100, 100);
  SetFillColor(pdf, 0x0000FF);
  Rectangle(pdf, 0, 0, 100, 100, fmFill);
  EXPECT_EQ(EndTemplate(pdf), 1);
  EXPECT_EQ(PlaceTemplate(pdf, tpl, 50, 100, 0, 0), 1);
  if (convert) {
    EXPECT_EQ(Tarvoni::ConvertColors(pdf, 1, nullptr), 1) << GetErrorMessage(pdf);
  }
  EXPECT_EQ(EndPage(pdf), 1);
  EXPECT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  std::string out;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &out)) << out;
  return path;
}

TEST(ConvertColors, TemplatesAndImportedPagesWithTheirFormsBecomeGray) {
  EXPECT_GT(ColouredPixels(FormsPage("convert_forms_before.pdf", false)), 5000);
  EXPECT_EQ(ColouredPixels(FormsPage("convert_forms_after.pdf", true)), 0);
}

// A coloured tiling pattern has colours of its own: they become gray too.
// An uncoloured one paints in the colour given where it is applied, which
// is no colour operator of the pattern: it keeps that colour.
std::string PatternPage(const std::string& name, bool convert, bool uncoloured) {
  const std::string path = TmpPath(name);
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  EXPECT_EQ(pdf.Append(), 0);
  const std::int32_t tile = pdf.BeginPattern(0, 1, 20, 20);
  EXPECT_GE(tile, 0);
  pdf.SetFillColor(0x0000FF);
  pdf.Rectangle(0, 0, 10, 10, fmFill);
  pdf.SetFillColor(0xFF0000);
  pdf.Rectangle(10, 10, 10, 10, fmFill);
  EXPECT_EQ(pdf.EndPattern(), 0);
  EXPECT_EQ(pdf.ApplyPattern(tile, 0, 0), 0);
  pdf.Rectangle(40, 400, 200, 200, fmFill);
  if (uncoloured) {
    const std::int32_t stencil = pdf.BeginPattern(1, 1, 20, 20);
    EXPECT_GE(stencil, 0);
    pdf.Rectangle(0, 0, 10, 10, fmFill);
    EXPECT_EQ(pdf.EndPattern(), 0);
    EXPECT_EQ(pdf.ApplyPattern(stencil, 0, 0x00FF00), 0);
    pdf.Rectangle(300, 400, 200, 200, fmFill);
  }
  if (convert) {
    EXPECT_GE(pdf.ConvertColors(1, nullptr), 0);
  }
  EXPECT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(pdf.CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &out)) << out;
  return path;
}

TEST(ConvertColors, ColouredTilingPatternsBecomeGray) {
  EXPECT_GT(ColouredPixels(PatternPage("convert_pattern_before.pdf", false, false)), 5000);
  EXPECT_EQ(ColouredPixels(PatternPage("convert_pattern_after.pdf", true, false)), 0);
  // The uncoloured pattern's green stays: only its area is coloured.
  const int green = ColouredPixels(PatternPage("convert_stencil_after.pdf", true, true));
  EXPECT_GT(green, 2000);
  EXPECT_LE(green, 200 * 200);
}

struct TGrayPatch {
  int x, y, gray;
};

// Converts the page of content streams (imported into a new document) with
// flag 1 and checks the written file: qpdf and poppler read it cleanly and
// both renderers draw each patch in its gray.
void ExpectConvertedToGray(const std::string& name, const std::vector<std::string>& contents,
                           const std::vector<TGrayPatch>& patches) {
  const std::string source = TmpPath(name + "_src.pdf");
  engineobj_test::WriteFile(source, one_page_file::StreamsPageFile(contents));
  const std::string path = TmpPath(name + ".pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  ASSERT_EQ(pdf.EditPage(1), 0);
  EXPECT_EQ(pdf.ConvertColors(1, nullptr), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
  EXPECT_EQ(RunTool("{ pdftoppm -r 72 '" + path + "' >/dev/null; }"), "") << "poppler reads the content cleanly";
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path))
    for (const TGrayPatch& p : patches) {
      const rendered_page::Rgb got = raster.At(p.x, p.y);
      EXPECT_TRUE(rendered_page::Near(got, {p.gray, p.gray, p.gray}, 2))
          << tool << " at (" << p.x << ", " << p.y << "): " << rendered_page::Str(got);
    }
}

// A page whose content is several streams, read as one with a line end
// between two streams: every operator is rewritten in its own stream, also
// after a blank stream, and one whose operands end a stream and whose name
// begins the next is rewritten without cutting a number at the stream end.
TEST(ConvertColors, PagesOfSeveralContentStreamsKeepTheirDrawings) {
  ExpectConvertedToGray("convert_streams",
                        {
                            "1.000 0 0 rg 10 10 50 50 re f\n",        // red, gray 0.3 at (35, 35)
                            " \n",                                     // blank
                            "0 1.000 0 rg 70 10 50 50 re f\n",        // green, gray 0.59 at (95, 35)
                            "0 0 1.000 rg 130 10 50 50 re f\n1 1\n",  // blue, gray 0.11 at (155, 35)
                            "0.3 rg 10 70 50 50 re f\n",              // gray 0.923 at (35, 95)
                        },
                        {{35, 35, 77}, {95, 35, 150}, {155, 35, 28}, {35, 95, 235}});
}

// An operator whose first letter ends one stream and whose second begins
// the next is read as one: "r" and "g" are rg, rewritten across both.
TEST(ConvertColors, AnOperatorSplitBetweenTwoStreamsBecomesGray) {
  ExpectConvertedToGray("convert_split", {"0 0 1 r", "g 10 10 50 50 re f\n"}, {{35, 35, 28}});
}

// Producers such as cairo select DeviceRGB with cs and set colours with sc;
// those colours become gray as rg ones do, with a gray space of their own.
TEST(ConvertColors, ColoursOfADeviceRgbSpaceSelectedByCsBecomeGray) {
  ExpectConvertedToGray("convert_cs",
                        {"/DeviceRGB cs 1 0 0 sc 10 10 50 50 re f\n"             // red, gray 0.3 at (35, 35)
                         "/DeviceRGB CS 0 0 1 SCN 10 w 70 35 m 120 35 l S\n"  // blue, gray 0.11 at (95, 35)
                         "0 1 0 sc 130 10 50 50 re f\n"},                        // green, gray 0.59 at (155, 35)
                        {{35, 35, 77}, {95, 35, 28}, {155, 35, 150}});
}

TEST(ConvertColors, WithoutFlagsOnlyWhiteAndBlackBecomeGray) {
  using namespace Tarvoni;
  const std::string path = TmpPath("convert_bw.pdf");
  IPDF* pdf = NewPDF();
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_EQ(SetCompressionLevel(pdf, 0), 1);
  ASSERT_EQ(Append(pdf), 1);
  SetFillColor(pdf, 0xFFFFFF);
  Rectangle(pdf, 50, 600, 10, 10, fmFill);
  SetFillColor(pdf, 0x0000FF);
  Rectangle(pdf, 50, 500, 10, 10, fmFill);
  SetStrokeColor(pdf, 0x000000);
  Rectangle(pdf, 50, 400, 10, 10, fmStroke);
  ASSERT_EQ(Tarvoni::ConvertColors(pdf, 0, nullptr), 1);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  const std::string content = RunTool("qpdf --qdf --object-streams=disable '" + path + "' - | tr -s ' '");
  EXPECT_NE(content.find("1 0 0 rg"), std::string::npos) << content;  // red stays
  EXPECT_EQ(content.find("1 1 1 rg"), std::string::npos) << content;
  EXPECT_NE(content.find("1 g"), std::string::npos) << content;
  EXPECT_EQ(RunTool("qpdf --check '" + path + "' >/dev/null 2>&1; echo $?"), "0\n");
}

// A template begun without a page is converted like a page.
// Two pages of a file share one content stream: converting the colours of
// one page leaves the other as it was.
TEST(ConvertColors, AContentStreamOfSeveralPagesChangesOnlyOnThePageConverted) {
  const std::string source = TmpPath("convert_shared_src.pdf");
  const std::string content = "1 0 0 rg 10 10 50 50 re f\n";
  engineobj_test::WriteFile(
      source, ReaderTest::MakePdf({
                  {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
                  {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
                  {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
              }));
  const std::string path = TmpPath("convert_shared.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 2);
  ASSERT_EQ(pdf.EditPage(1), 0);
  EXPECT_EQ(pdf.ConvertColors(1, nullptr), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  ASSERT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
  // The converted page shows gray, the other one keeps its red.
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    const rendered_page::Rgb got = raster.At(35, 35);
    EXPECT_TRUE(rendered_page::Near(got, {77, 77, 77}, 2)) << tool << rendered_page::Str(got);
  }
  const std::string stem = TmpPath("convert_shared_p2");
  const std::size_t at = 15 + (static_cast<std::size_t>(200 - 1 - 35) * 200 + 35) * 3;  // "P6\n200 200\n255\n"
  const std::string second = RunTool("pdftoppm -r 72 -f 2 -l 2 -singlefile '" + path + "' '" + stem +
                                     "' && od -An -tu1 -j " + std::to_string(at) + " -N 3 '" + stem + ".ppm'");
  EXPECT_EQ(second, " 255   0   0\n");
}

TEST(ConvertColors, NeedsAnOpenPageOrTemplate) {
  {
    Tarvoni::CPDF pdf;
    EXPECT_EQ(pdf.ConvertColors(1, nullptr), Tarvoni::EngineErr::kNoOpenPage);
  }
  using namespace Tarvoni;
  const std::string path = TmpPath("convert_template_alone.pdf");
  IPDF* pdf = NewPDF();
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  const std::int32_t tpl = BeginTemplate(pdf, 200, 200);
  ASSERT_GE(tpl, 0);
  SetFillColor(pdf, 0x0000FF);  // red
  Rectangle(pdf, 0, 0, 200, 200, fmFill);
  ASSERT_EQ(Tarvoni::ConvertColors(pdf, 1, nullptr), 1) << GetErrorMessage(pdf);
  ASSERT_EQ(EndTemplate(pdf), 1);
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(PlaceTemplate(pdf, tpl, 0, 0, 0, 0), 1);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  std::string out;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &out)) << out;
  for (const auto& [tool, raster] : rendered_page::RenderFirstPageInBoth(path)) {
    ASSERT_GT(raster.width, 0) << tool;
    EXPECT_TRUE(rendered_page::Near(raster.At(100, 100), {77, 77, 77}, 3)) << tool << rendered_page::Str(raster.At(100, 100));
  }
}

} // namespace

}  // namespace convert_colors_test
