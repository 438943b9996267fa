// IsEmptyPage and IsColorPage over a table of small pages; poppler's
// rendering of each page agrees (a page is empty when every pixel is white,
// colour when some pixel is not gray).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "rendered_page.h"
#include "run_tool.h"
#include "one_page_file.h"
#include "test_requirements.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_flat.h"

namespace page_tests_test {

namespace {

using engineobj_test::TmpPath;

constexpr std::int32_t fmFill = 3, fmStroke = 4;
constexpr std::int32_t csGray = 2;

// One row of the table: how to draw the page and what the two queries must answer. The flags
// depend on each other: an empty page has no colour of either kind, and a page with Colour set
// also has ColourWithGray set.
struct TPageCase {
  const char* Name;
  // Called while the page is open. Some rows capture a pixel array of the test by reference, so
  // the arrays have to outlive the table.
  std::function<void(Tarvoni::IPDF*)> Draw;
  bool Empty;
  bool Colour;          // gray is not colour
  bool ColourWithGray;  // gray of RGB or CMYK counts as colour
};

// The colour space is set before the level, so that the level is taken as one gray component and
// not as a packed RGB value. Neither is reset, which does no harm because each case draws into a
// document of its own.
void GrayFill(Tarvoni::IPDF* pdf, std::uint32_t level) {
  Tarvoni::SetFillColorSpace(pdf, csGray);
  Tarvoni::SetFillColor(pdf, level);
}

// Mode is the PDF text rendering mode: 0 fills the glyphs, 3 shows nothing. The invisible text
// case relies on 3 leaving the page empty although a text operator is written.
void Text(Tarvoni::IPDF* pdf, const char* text, std::int32_t mode) {
  Tarvoni::SetFontA(pdf, "Helvetica", 0, 24, false, DOCDRV::cp1252);
  Tarvoni::SetTextDrawMode(pdf, mode);
  Tarvoni::WriteTextA(pdf, 100, 400, text);
}

TEST(PageTests, ClassifyATableOfPagesAsPopplerRendersThem) {
  using namespace Tarvoni;
  // Raw image rows are padded to four bytes.
  const std::uint8_t grayPixels[8] = {0, 80, 0, 0, 160, 240, 0, 0};
  // B, G, R: red and orange, so that the image stays coloured when its
  // chroma is averaged by JPEG compression.
  const std::uint8_t colourPixels[16] = {0, 0, 255, 0, 128, 255, 0, 0, 0, 0, 255, 0, 128, 255, 0, 0};
  // A palette of black and mid gray (B, G, R, unused), then the indexes.
  const std::uint8_t grayPalette[16] = {0, 0, 0, 0, 128, 128, 128, 0, 0, 1, 0, 0, 1, 0, 0, 0};
  // Colours are packed with red in the low byte, so 0x0000FF is red and 0xFF0000 blue. Gray 252
  // and gray 240 lie on either side of the limit below which a fill counts as ink.
  const TPageCase cases[] = {
      {"blank", [](IPDF*) {}, true, false, false},
      {"white rectangle", [](IPDF* pdf) { SetFillColor(pdf, 0xFFFFFF); Rectangle(pdf, 100, 100, 300, 300, fmFill); },
       true, false, false},
      {"gray 252 is still white", [](IPDF* pdf) { GrayFill(pdf, 252); Rectangle(pdf, 100, 100, 300, 300, fmFill); },
       true, false, false},
      {"gray 240", [](IPDF* pdf) { GrayFill(pdf, 240); Rectangle(pdf, 100, 100, 300, 300, fmFill); }, false, false,
       false},
      {"gray of RGB", [](IPDF* pdf) { SetFillColor(pdf, 0x808080); Rectangle(pdf, 100, 100, 300, 300, fmFill); },
       false, false, true},
      {"clip and colours only",
       [](IPDF* pdf) {
         SetFillColor(pdf, 0x0000FF);
         // Mode 10 stands where the other rows pass a painting mode. The rectangle only becomes
         // the path for ClipPath, so the red fill colour never reaches the page and the page stays
         // empty.
         Rectangle(pdf, 100, 100, 300, 300, 10);
         ClipPath(pdf, 0, 10);
       },
       true, false, false},
      {"one coloured point-sized rectangle",
       [](IPDF* pdf) { SetFillColor(pdf, 0x0000FF); Rectangle(pdf, 300, 300, 1, 1, fmFill); }, false, true, true},
      {"red stroke", [](IPDF* pdf) { SetStrokeColor(pdf, 0x0000FF); Rectangle(pdf, 100, 100, 300, 300, fmStroke); },
       false, true, true},
      {"black text", [](IPDF* pdf) { Text(pdf, "Hello", 0); }, false, false, false},
      {"invisible text", [](IPDF* pdf) { Text(pdf, "Hello", 3); }, true, false, false},
      {"spaces only", [](IPDF* pdf) { Text(pdf, "     ", 0); }, true, false, false},
      {"blue text", [](IPDF* pdf) { SetFillColor(pdf, 0xFF0000); Text(pdf, "Hello", 0); }, false, true, true},
      {"gray image",
       [&grayPixels](IPDF* pdf) { InsertRawImage(pdf, grayPixels, 8, 0, 2, 2, 100, 100, 200, 200); }, false, false,
       false},
      {"colour image",
       [&colourPixels](IPDF* pdf) { InsertRawImage(pdf, colourPixels, 24, 0, 2, 2, 100, 100, 200, 200); }, false,
       true, true},
      // An indexed space over RGB: its grays count as colour when asked.
      {"palette image of grays",
       [&grayPalette](IPDF* pdf) { InsertRawImage(pdf, grayPalette, 8, 2, 2, 2, 100, 100, 200, 200); }, false, false,
       true},
  };
  for (const TPageCase& c : cases) {
    // The case name makes the file name unique. It contains spaces, so a path built from it has to
    // be quoted on a command line.
    const std::string path = TmpPath(std::string("pagetest_") + c.Name + ".pdf");
    IPDF* pdf = NewPDF();
    // The flat functions return 1 for success, while the CPDF methods used further down return 0.
    ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
    ASSERT_EQ(Append(pdf), 1);
    c.Draw(pdf);
    // All three queries run before EndPage because they answer for the open page. Here 1 means yes
    // and 0 means no.
    EXPECT_EQ(Tarvoni::IsEmptyPage(pdf), c.Empty ? 1 : 0) << c.Name;
    EXPECT_EQ(Tarvoni::IsColorPage(pdf, false), c.Colour ? 1 : 0) << c.Name;
    EXPECT_EQ(Tarvoni::IsColorPage(pdf, true), c.ColourWithGray ? 1 : 0) << c.Name;
    ASSERT_EQ(EndPage(pdf), 1);
    // The file has to be closed before qpdf and the renderer can read it.
    ASSERT_EQ(CloseFile(pdf), 1);
    DeletePDF(pdf);
    std::string out;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &out)) << out;
    // poppler's pixels: empty pages are white everywhere, colour pages have
    // a pixel whose channels differ.
    const rendered_page::Raster raster = rendered_page::RenderFirstPageInBoth(path)[0].second;
    ASSERT_GT(raster.width, 0) << c.Name;
    const rendered_page::TInk ink = rendered_page::InkOf(raster);
    // The row with gray 252 is marked empty, so InkOf has to take such a near-white fill as
    // unpainted too.
    EXPECT_EQ(ink.Painted, !c.Empty) << c.Name;
    // Compared with Colour alone. Gray written as RGB and gray written as DeviceGray give equal
    // pixels, so a rendering cannot confirm ColourWithGray.
    EXPECT_EQ(ink.Coloured, c.Colour) << c.Name;
  }
}

// Pages taken over from an input file: their images and shadings (painted
// by sh or through a shading pattern) are classified by the colour spaces
// they name, as poppler paints them.
TEST(PageTests, ClassifyImportedImagesAndShadingsByTheirColourSpaces) {
  using one_page_file::PageFile;
  using one_page_file::Stream;
  // The content and resource strings are tied to fixed object numbers: 5 is the image, 6 the
  // shading, 7 the pattern. The objects built below have to keep these numbers.
  const std::string image = "q 100 0 0 100 50 50 cm /Im1 Do Q";
  const std::string imageResources = "/XObject << /Im1 5 0 R >>";
  const std::string shading = "/Sh1 sh";
  const std::string shadingResources = "/Shading << /Sh1 6 0 R >>";
  // Two by two pixels at 8 bits and one component take exactly 4 sample bytes. Callers pass the
  // length to std::string because the samples contain zero bytes, which would end a plain C string
  // early.
  auto imageObject = [](const std::string& space, const std::string& samples) {
    return ReaderTest::TObject{
        5, Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace " + space, samples)};
  };
  // The number of values in c0 and c1 has to match the components of the space: one for
  // DeviceGray, three for DeviceRGB. The colour runs from c0 at x 0 to c1 at x 200.
  auto axial = [](const std::string& space, const std::string& c0, const std::string& c1) {
    return ReaderTest::TObject{6, "<< /ShadingType 2 /ColorSpace " + space + " /Coords [0 0 200 0] /Function << "
                                  "/FunctionType 2 /Domain [0 1] /C0 [" + c0 + "] /C1 [" + c1 + "] /N 1 >> >>"};
  };
  const std::string patternFill = "/Pattern cs /P1 scn 0 0 200 200 re f";
  const std::string patternResources = "/Pattern << /P1 7 0 R >>";
  // Refers to object 6, so a case that uses the pattern has to supply an axial shading as well.
  const ReaderTest::TObject shadingPattern{7, "<< /PatternType 2 /Shading 6 0 R >>"};
  // A gray shading counts as colour when gray is asked for, even over DeviceGray, whereas a
  // DeviceGray image does not. In the last row Q discards the pattern chosen after q, so the
  // rectangle is filled with the initial black and the coloured pattern in the resources must not
  // count.
  const struct {
    const char* Name;
    std::string File;
    bool Colour, ColourWithGray;
  } kCases[] = {
      {"gray image", PageFile(image, imageResources, {imageObject("/DeviceGray", std::string("\x00\x50\xa0\xf0", 4))}),
       false, false},
      {"palette of grays over RGB",
       PageFile(image, imageResources,
                {imageObject("[/Indexed /DeviceRGB 1 <000000 808080>]", std::string("\x00\x01\x01\x00", 4))}),
       false, true},
      {"palette with red",
       PageFile(image, imageResources,
                {imageObject("[/Indexed /DeviceRGB 1 <000000 ff0000>]", std::string("\x00\x01\x01\x00", 4))}),
       true, true},
      {"gray axial shading", PageFile(shading, shadingResources, {axial("/DeviceGray", "0", "1")}), false, true},
      {"coloured axial shading", PageFile(shading, shadingResources, {axial("/DeviceRGB", "1 0 0", "0 0 1")}), true,
       true},
      // Fills through a shading pattern paint the shading's colours.
      {"coloured shading pattern",
       PageFile(patternFill, patternResources, {axial("/DeviceRGB", "1 0 0", "0 0 1"), shadingPattern}), true, true},
      {"gray shading pattern", PageFile(patternFill, patternResources, {axial("/DeviceGray", "0", "1"), shadingPattern}),
       false, true},
      {"coloured shading pattern stroked",
       PageFile("/Pattern CS /P1 SCN 20 w 30 30 140 140 re S", patternResources,
                {axial("/DeviceRGB", "1 0 0", "0 0 1"), shadingPattern}),
       true, true},
      {"shading pattern left by a restore",
       PageFile("q /Pattern cs /P1 scn Q 0 0 200 200 re f", patternResources,
                {axial("/DeviceRGB", "1 0 0", "0 0 1"), shadingPattern}),
       false, false},
  };
  for (const auto& c : kCases) {
    const std::string source = TmpPath(std::string("pagetest_imported_") + c.Name + ".pdf");
    ASSERT_TRUE(one_page_file::WriteFile(source, c.File));
    Tarvoni::CPDF pdf;
    one_page_file::ImportFirstPageForEditing(pdf, source, c.Name);
    // A fatal assertion inside a helper returns from that helper only. Without this check the test
    // would go on to query a page that may not have been opened.
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(pdf.IsEmptyPage(), 0) << c.Name;
    EXPECT_EQ(pdf.IsColorPage(false), c.Colour ? 1 : 0) << c.Name;
    EXPECT_EQ(pdf.IsColorPage(true), c.ColourWithGray ? 1 : 0) << c.Name;
    // poppler agrees on colour without gray.
    const std::string ppm = TmpPath(std::string("pagetest_imported_") + c.Name);
    // Renders the source file, not the document it was imported into. At 18 dpi a length of 100
    // units becomes 25 pixels, enough to find a colour. With -singlefile the output name is the
    // given root plus .ppm, without a page number.
    test_tools::RunTool("pdftoppm -q -r 18 -singlefile '" + source + "' '" + ppm + "'");
    const rendered_page::Raster raster = rendered_page::ReadPPM(ppm + ".ppm");
    ASSERT_GT(raster.width, 0) << c.Name;
    bool coloured = false;
    for (int y = 0; y < raster.height; ++y)
      for (int x = 0; x < raster.width; ++x) {
        const rendered_page::Rgb p = raster.At(x, y);
        // A pixel is coloured when two of its channels differ by more than 24. Pure red differs by
        // 255, and the gray 808080 by 0; small rounding differences stay below the limit.
        if (std::abs(p.r - p.g) > 24 || std::abs(p.g - p.b) > 24 || std::abs(p.r - p.b) > 24) coloured = true;
      }
    EXPECT_EQ(coloured, c.Colour) << c.Name;
  }
}

// Images and shadings count by the kind of their colour space, whatever
// their samples hold: a space of colour channels is colour (an indexed one
// when an entry of its table is, or, when gray counts, always), a
// separation counts as its alternate space does, and image data that
// brings its own colours (JPEG 2000 without /ColorSpace) by the samples it
// decodes to. Palettes of one bit may hold colours too.
TEST(PageTests, ClassifyImagesAndShadingsByTheKindOfTheirColourSpace) {
  using one_page_file::PageFile;
  using one_page_file::Stream;
  // The only sample data that does not come from the code itself: a gray JPEG 2000 image in the
  // corpus directory.
  const std::string jpxPath = std::string(TARVONI_CORPUS_DIR) + "/images/jp2/pdfium-gray.jp2";
  std::string jpx;
  if (std::FILE* f = std::fopen(jpxPath.c_str(), "rb")) {
    char buffer[4096];
    // Appends just the n bytes read, so a short last block adds no leftovers from the buffer.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) jpx.append(buffer, n);
    std::fclose(f);
  }
  // A file that could not be opened leaves jpx empty. The check comes before the table because one
  // of its rows embeds these bytes.
  NEED_CORPUS(!jpx.empty());
  const std::string draw = "q 100 0 0 100 50 50 cm /Im1 Do Q";
  const std::string resources = "/XObject << /Im1 5 0 R >>";
  // Unlike the image helper of the previous test, this one takes bit depth and colour space from
  // the caller, since the cases vary both or leave the space out.
  auto image = [](const std::string& entries, const std::string& samples) {
    return ReaderTest::TObject{5, Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 " + entries, samples)};
  };
  // Maps tint 0 to white and tint 1 to black with three equal components. Sample 0x50 is a tint of
  // about 0.31 and gives about 0.69 in each channel, a gray. The separation rows are still colour,
  // because their alternate space is DeviceRGB.
  const std::string tintToGray = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 0] /N 1 >>";
  const std::string separation = "[/Separation /Spot /DeviceRGB " + tintToGray + "]";
  // C0 and C1 hold a single value, so this helper suits only spaces with one component, such as
  // the separation and CalGray used here.
  auto axial = [](const std::string& space) {
    return ReaderTest::TObject{6, "<< /ShadingType 2 /ColorSpace " + space + " /Coords [0 0 200 0] /Function << "
                                  "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>"};
  };
  const std::string shading = "/Shading << /Sh1 6 0 R >>";
  // Sample sizes follow from the bit depth. At one bit, two RGB pixels need 6 bits, so each row
  // takes one byte and the image two; all of them are zero, hence black, and the image is colour
  // all the same. In the one-bit palette 0x40 starts with the bits 01 and 0x80 with 10, which
  // gives the indexes 0, 1 and 1, 0.
  const struct {
    const char* Name;
    std::string File;
    bool Colour, ColourWithGray;
  } kCases[] = {
      {"one bit of each RGB component",
       PageFile(draw, resources, {image("/BitsPerComponent 1 /ColorSpace /DeviceRGB", std::string(2, '\0'))}), true,
       true},
      {"black and white palette over RGB",
       PageFile(draw, resources,
                {image("/BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 <000000 ffffff>]",
                       std::string("\x00\x01\x01\x00", 4))}),
       false, true},
      {"one-bit palette with red",
       PageFile(draw, resources,
                {image("/BitsPerComponent 1 /ColorSpace [/Indexed /DeviceRGB 1 <ffffff ff0000>]",
                       std::string("\x40\x80", 2))}),
       true, true},
      {"separation image shown in RGB",
       PageFile(draw, resources,
                {image("/BitsPerComponent 8 /ColorSpace " + separation, std::string("\x00\x50\xa0\xf0", 4))}),
       true, true},
      {"separation shading shown in RGB", PageFile("/Sh1 sh", shading, {axial(separation)}), true, true},
      // CalGray gives grays only, as DeviceGray does.
      {"CalGray shading", PageFile("/Sh1 sh", shading, {axial("[/CalGray << /WhitePoint [1 1 1] >>]")}), false, true},
      {"JPEG 2000 gray without colour space",
       PageFile("q 100 0 0 100 50 50 cm /Im1 Do Q", resources,
                {ReaderTest::TObject{5, Stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 "
                                               "/Filter /JPXDecode",
                                               jpx)}}),
       false, false},
      {"inline palette with red",
       PageFile("q 100 0 0 100 50 50 cm BI /W 2 /H 1 /CS [/I /RGB 1 <FF000000FF00>] /BPC 8 ID " +
                    std::string("\x00\x01", 2) + " EI Q",
                "", {}),
       true, true},
  };
  for (const auto& c : kCases) {
    const std::string source = TmpPath(std::string("pagetest_kind_") + c.Name + ".pdf");
    ASSERT_TRUE(one_page_file::WriteFile(source, c.File));
    std::string out;
    // Checks the hand-built source itself, so a malformed input shows up as such and not as a
    // wrong classification.
    EXPECT_TRUE(engineobj_test::QpdfCheck(source, &out)) << c.Name << ": " << out;
    Tarvoni::CPDF pdf;
    one_page_file::ImportFirstPageForEditing(pdf, source, c.Name);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(pdf.IsEmptyPage(), 0) << c.Name;
    // No rendering is compared in this test. The kind of the space decides, so the all-black RGB
    // image is expected to be colour although none of its pixels is.
    EXPECT_EQ(pdf.IsColorPage(false), c.Colour ? 1 : 0) << c.Name;
    EXPECT_EQ(pdf.IsColorPage(true), c.ColourWithGray ? 1 : 0) << c.Name;
  }
}

// Without an open page both queries return an error code through the same integer that otherwise
// holds 0 or 1. A caller therefore has to compare with 1 and not treat every nonzero result as
// yes.
TEST(PageTests, NeedAnOpenPage) {
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.IsEmptyPage(), Tarvoni::EngineErr::kNoOpenPage);
  EXPECT_EQ(pdf.IsColorPage(true), Tarvoni::EngineErr::kNoOpenPage);
}

} // namespace

}  // namespace page_tests_test
