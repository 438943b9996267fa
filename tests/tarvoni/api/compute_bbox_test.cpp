// ComputeBBox: the box of what the open page paints, checked against a
// table of pages and against Ghostscript's bbox device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine_test_util.h"
#include "one_page_file.h"
#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"

namespace compute_bbox_test {

namespace {

using engineobj_test::RunTool;
using engineobj_test::TmpPath;

constexpr std::int32_t fmFill = 3, fmStroke = 4, fmNoFill = 10;
constexpr std::uint32_t kBlack = 0, kWhite = 0xFFFFFF;

struct TBoxCase {
  const char* Name;
  std::function<void(Tarvoni::IPDF*)> Draw;
  Tarvoni::TPDFBoxRect Box;
  bool CheckWithGhostscript;
};

// Ghostscript's high-resolution bounding box of page 1.
bool GhostscriptBox(const std::string& path, double box[4]) {
  const std::string out = RunTool("gs -q -dNOPAUSE -dBATCH -sDEVICE=bbox '" + path + "' 2>&1");
  const std::size_t at = out.find("%%HiResBoundingBox:");
  return at != std::string::npos &&
         std::sscanf(out.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) == 4;
}

TEST(ComputeBBox, MeasuresWhatThePagePaints) {
  using namespace Tarvoni;
  const TBoxCase cases[] = {
      {"blank", [](IPDF*) {}, {0, 0, 0, 0}, false},
      {"white rectangle only",
       [](IPDF* pdf) {
         SetFillColor(pdf, kWhite);
         Rectangle(pdf, 100, 100, 50, 20, fmFill);
       },
       {0, 0, 0, 0}, false},
      {"black rectangle",
       [](IPDF* pdf) {
         SetFillColor(pdf, kBlack);
         Rectangle(pdf, 100, 100, 50, 20, fmFill);
       },
       {100, 100, 150, 120}, true},
      {"shape wider than the page",
       [](IPDF* pdf) {
         SetFillColor(pdf, kBlack);
         Rectangle(pdf, -50, 200, 1000, 30, fmFill);
       },
       {0, 200, 595, 230}, true},
      {"box narrower than half a point",
       [](IPDF* pdf) {
         SetFillColor(pdf, kBlack);
         Rectangle(pdf, 100, 100, 0.3, 50, fmFill);
       },
       {0, 0, 0, 0}, false},
      {"clip without paint, then a fill inside it",
       [](IPDF* pdf) {
         SetFillColor(pdf, kBlack);
         Rectangle(pdf, 300, 300, 100, 100, fmNoFill);
         ClipPath(pdf, 0, fmNoFill);
         Rectangle(pdf, 250, 250, 100, 100, fmFill);
       },
       {300, 300, 350, 350}, true},
      {"stroked circle beside a filled rectangle",
       [](IPDF* pdf) {
         SetStrokeColor(pdf, kBlack);
         DrawCircle(pdf, 400, 600, 50, fmStroke);
         SetFillColor(pdf, 0x0000FF);
         Rectangle(pdf, 50, 50, 10, 10, fmFill);
       },
       {50, 50, 450, 650}, true},
      // Text counts as its advance times the font size, not as the ink
      // Ghostscript measures (here 2 points narrower and 6.5 lower).
      {"text",
       [](IPDF* pdf) {
         SetFontA(pdf, "Helvetica", 0, 24, false, 2);
         WriteTextA(pdf, 100, 400, "Hello");
       },
       {100, 400, 154.672, 424}, false},
      {"image",
       [](IPDF* pdf) {
         static const std::uint8_t pixels[8] = {0, 80, 0, 0, 160, 240, 0, 0};
         InsertRawImage(pdf, pixels, 8, 0, 2, 2, 120, 130, 200, 100);
       },
       {120, 130, 320, 230}, true},
      // A curve counts by the points it passes through, not by its control
      // points (which reach up to y 200 here).
      {"curve",
       [](IPDF* pdf) {
         SetFillColor(pdf, kBlack);
         MoveTo(pdf, 100, 100);
         Bezier_1_2_3(pdf, 120, 200, 180, 200, 200, 100);
         ClosePath(pdf, fmFill);
       },
       {100, 100, 200, 175}, true},
      // Paint wholly outside the page is not seen: it adds nothing, not
      // even the page's edge.
      {"fill wholly beyond the page",
       [](IPDF* pdf) {
         SetFillColor(pdf, kBlack);
         Rectangle(pdf, 100, 100, 50, 20, fmFill);
         Rectangle(pdf, 700, 100, 50, 20, fmFill);
       },
       {100, 100, 150, 120}, true},
      {"stroke wholly beyond the page",
       [](IPDF* pdf) {
         SetFillColor(pdf, kBlack);
         SetStrokeColor(pdf, kBlack);
         Rectangle(pdf, 100, 100, 50, 20, fmFill);
         MoveTo(pdf, 700, 900);
         LineTo(pdf, 800, 1000);
         StrokePath(pdf);
       },
       {100, 100, 150, 120}, true},
  };
  for (const TBoxCase& c : cases) {
    const std::string path = TmpPath(std::string("bbox_") + c.Name + ".pdf");
    IPDF* pdf = NewPDF();
    ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
    ASSERT_EQ(SetPageFormat(pdf, 1), 1);  // A4: 595 x 842
    ASSERT_EQ(Append(pdf), 1);
    c.Draw(pdf);
    TPDFBoxRect box{-1, -1, -1, -1};
    EXPECT_EQ(Tarvoni::ComputeBBox(pdf, &box, 0), 1) << c.Name;
    EXPECT_NEAR(box.Left, c.Box.Left, 0.01) << c.Name;
    EXPECT_NEAR(box.Bottom, c.Box.Bottom, 0.01) << c.Name;
    EXPECT_NEAR(box.Right, c.Box.Right, 0.01) << c.Name;
    EXPECT_NEAR(box.Top, c.Box.Top, 0.01) << c.Name;
    ASSERT_EQ(EndPage(pdf), 1);
    ASSERT_EQ(CloseFile(pdf), 1);
    DeletePDF(pdf);
    if (!c.CheckWithGhostscript) continue;
    double gs[4];
    ASSERT_TRUE(GhostscriptBox(path, gs)) << c.Name;
    EXPECT_NEAR(box.Left, gs[0], 1.0) << c.Name;
    EXPECT_NEAR(box.Bottom, gs[1], 1.0) << c.Name;
    EXPECT_NEAR(box.Right, gs[2], 1.0) << c.Name;
    EXPECT_NEAR(box.Top, gs[3], 1.0) << c.Name;
  }
}

// With the flag of its kind an image counts by its dark pixels only: an
// 8-bit gray image, white but for a block of 10 x 20 pixels, placed at
// 100 x 100 points, gives the box of the block; without the flag the whole
// image, and an image with no dark pixel adds nothing.
TEST(ComputeBBox, ImageFlagsMeasureTheDarkPixels) {
  using namespace Tarvoni;
  constexpr std::int32_t cbfParse1BitImages = 2, cbfParseGrayImages = 4, cbfParseColorImages = 8, kFlate = 0;
  std::vector<std::uint8_t> block(100 * 100, 255), blank(100 * 100, 255);
  for (int y = 40; y < 60; ++y)
    for (int x = 30; x < 40; ++x) block[static_cast<std::size_t>(y) * 100 + static_cast<std::size_t>(x)] = 20;
  const struct {
    const char* Name;
    const std::vector<std::uint8_t>* Pixels;
    std::int32_t Flags;
    TPDFBoxRect Box;
  } kCases[] = {
      {"gray flag", &block, cbfParseGrayImages, {130, 140, 140, 160}},
      {"all images", &block, cbfParse1BitImages | cbfParseGrayImages | cbfParseColorImages, {130, 140, 140, 160}},
      {"no flag", &block, 0, {100, 100, 200, 200}},
      {"flag of another kind", &block, cbfParseColorImages, {100, 100, 200, 200}},
      {"nothing dark", &blank, cbfParseGrayImages, {0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    IPDF* pdf = NewPDF();
    ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
    ASSERT_EQ(SetPageFormat(pdf, 1), 1);
    ASSERT_EQ(Append(pdf), 1);
    // Lossless: JPEG ringing would darken pixels beside the block.
    ASSERT_GE(pdf->SetCompressionFilter(kFlate), 0);
    ASSERT_GE(InsertRawImage(pdf, c.Pixels->data(), 8, 0, 100, 100, 100, 100, 100, 100), 0) << c.Name;
    TPDFBoxRect box{-1, -1, -1, -1};
    EXPECT_EQ(Tarvoni::ComputeBBox(pdf, &box, c.Flags), 1) << c.Name;
    EXPECT_NEAR(box.Left, c.Box.Left, 0.01) << c.Name;
    EXPECT_NEAR(box.Bottom, c.Box.Bottom, 0.01) << c.Name;
    EXPECT_NEAR(box.Right, c.Box.Right, 0.01) << c.Name;
    EXPECT_NEAR(box.Top, c.Box.Top, 0.01) << c.Name;
    ASSERT_EQ(EndPage(pdf), 1);
    DeletePDF(pdf);
  }
}

// Shadings of a page taken over from an input file count with their
// geometry, limited by their /BBox and cut at the clip as polygons: the
// axial band between the lines through its ends, the squares of radial
// circles (and the apex an extended cone runs to), the domain of a
// function-based shading (without a domain: the whole area). Images count
// with the box of their corners, cut at the clip.
TEST(ComputeBBox, ShadingsAndImagesOfImportedPagesCountWithTheirGeometry) {
  using one_page_file::PageFile;
  using one_page_file::Stream;
  const std::string gray = "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0.5] /N 1";
  auto shading = [&](const std::string& entries) {
    return ReaderTest::TObject{6, "<< /ColorSpace /DeviceGray /Function << " + gray + " >> " + entries + " >>"};
  };
  const std::string sh = "/Shading << /Sh1 6 0 R >>";
  const std::string image = "/XObject << /Im1 5 0 R >>";
  const ReaderTest::TObject imageObject{
      5, Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                std::string(1, '\0'))};
  const struct {
    const char* Name;
    std::string File;
    Tarvoni::TPDFBoxRect Box;
  } kCases[] = {
      {"axial shading with a box",
       PageFile("/Sh1 sh", sh, {shading("/ShadingType 2 /Coords [0 0 200 0] /BBox [20 20 60 60]")}), {20, 20, 60, 60}},
      {"axial band across the page", PageFile("/Sh1 sh", sh, {shading("/ShadingType 2 /Coords [50 0 100 0]")}),
       {50, 0, 100, 200}},
      {"extended axial band", PageFile("/Sh1 sh", sh, {shading("/ShadingType 2 /Coords [50 0 100 0] /Extend [false true]")}),
       {50, 0, 200, 200}},
      {"diagonal band cut at the page corner",
       PageFile("/Sh1 sh", sh, {shading("/ShadingType 2 /Coords [0 0 10 10]")}), {0, 0, 20, 20}},
      {"axial shading under a matrix",
       PageFile("q 0.5 0 0 0.5 100 100 cm /Sh1 sh Q", sh, {shading("/ShadingType 2 /Coords [0 0 100 0]")}),
       {100, 0, 150, 200}},
      {"radial circles", PageFile("/Sh1 sh", sh, {shading("/ShadingType 3 /Coords [100 100 0 100 100 30]")}),
       {70, 70, 130, 130}},
      {"radial cone to its apex",
       PageFile("/Sh1 sh", sh, {shading("/ShadingType 3 /Coords [100 100 10 150 100 20] /Extend [true false]")}),
       {50, 80, 170, 120}},
      {"radial cone without end",
       PageFile("/Sh1 sh", sh, {shading("/ShadingType 3 /Coords [100 100 10 150 100 20] /Extend [false true]")}),
       {0, 0, 200, 200}},
      {"function-based domain",
       PageFile("/Sh1 sh", sh,
                {ReaderTest::TObject{6, "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 2 0 1] /Matrix [20 0 0 "
                                        "40 10 10] /Function 7 0 R >>"},
                 ReaderTest::TObject{7, Stream("/FunctionType 4 /Domain [0 2 0 1] /Range [0 1]", "{pop pop 0.3}")}}),
       {10, 10, 50, 50}},
      {"function-based shading without a domain",
       PageFile("/Sh1 sh", sh,
                {ReaderTest::TObject{6, "<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [20 0 0 40 10 10] "
                                        "/Function 7 0 R >>"},
                 ReaderTest::TObject{7, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{pop pop 0.3}")}}),
       {0, 0, 200, 200}},
      {"rotated image cut at the clip",
       PageFile("q 0 0 100 200 re W n 40 40 -40 40 100 0 cm /Im1 Do Q", image, {imageObject}), {60, 0, 100, 80}},
      {"rotated image across the page corner",
       PageFile("q 70.7107 70.7107 -70.7107 70.7107 150 150 cm /Im1 Do Q", image, {imageObject}),
       {79.29, 150, 200, 200}},
  };
  for (const auto& c : kCases) {
    const std::string source = TmpPath(std::string("bbox_imported_") + c.Name + ".pdf");
    ASSERT_TRUE(one_page_file::WriteFile(source, c.File));
    Tarvoni::CPDF pdf;
    one_page_file::ImportFirstPageForEditing(pdf, source, c.Name);
    if (::testing::Test::HasFatalFailure()) return;
    Tarvoni::TPDFBoxRect box{-1, -1, -1, -1};
    EXPECT_GE(pdf.ComputeBBox(&box, 0), 0) << c.Name;
    EXPECT_NEAR(box.Left, c.Box.Left, 0.01) << c.Name;
    EXPECT_NEAR(box.Bottom, c.Box.Bottom, 0.01) << c.Name;
    EXPECT_NEAR(box.Right, c.Box.Right, 0.01) << c.Name;
    EXPECT_NEAR(box.Top, c.Box.Top, 0.01) << c.Name;
    // poppler's ink (72 dpi: a pixel a point) lies inside the box.
    const std::string ppm = TmpPath(std::string("bbox_imported_") + c.Name);
    RunTool("pdftoppm -q -r 72 -singlefile '" + source + "' '" + ppm + "'");
    const rendered_page::Raster raster = rendered_page::ReadPPM(ppm + ".ppm");
    ASSERT_EQ(raster.width, 200) << c.Name;
    double ink[4] = {1e9, 1e9, -1e9, -1e9};
    for (int y = 0; y < raster.height; ++y)
      for (int x = 0; x < raster.width; ++x) {
        const rendered_page::Rgb p = raster.At(x, y);
        if (p.r >= 250 && p.g >= 250 && p.b >= 250) continue;
        ink[0] = std::min<double>(ink[0], x), ink[2] = std::max<double>(ink[2], x + 1);
        ink[1] = std::min<double>(ink[1], y), ink[3] = std::max<double>(ink[3], y + 1);  // y counts up
      }
    EXPECT_GE(ink[0], box.Left - 1.5) << c.Name;
    EXPECT_GE(ink[1], box.Bottom - 1.5) << c.Name;
    EXPECT_LE(ink[2], box.Right + 1.5) << c.Name;
    EXPECT_LE(ink[3], box.Top + 1.5) << c.Name;
  }
}

// A path counts by what it draws: a move draws nothing, so a move before
// another move, after the last segment or alone neither widens the box of
// a fill nor makes a clip; a line or curve counts from the point it starts
// at.
TEST(ComputeBBox, MovesThatDrawNothingDoNotCount) {
  const struct {
    const char* Name;
    const char* Content;
    Tarvoni::TPDFBoxRect Box;
  } kCases[] = {
      {"fill of a lone move after a rectangle", "0 g 10 10 20 20 re f 200 200 m f", {10, 10, 30, 30}},
      {"move before another move", "0 g 10 10 m 50 50 m 60 60 l 50 60 l f", {50, 50, 60, 60}},
      {"move after the last line", "0 g 50 50 m 60 60 l 50 60 l 190 190 m f", {50, 50, 60, 60}},
      {"move after a rectangle", "0 g 50 50 10 10 re 5 5 m f", {50, 50, 60, 60}},
      {"move after a curve", "0 g 50 50 m 60 50 60 60 50 60 c 190 190 m f", {50, 50, 57.5, 60}},
      {"clip of a lone move", "0 g 100 100 m W n 10 10 50 50 re f", {10, 10, 60, 60}},
      {"clip with a move after its rectangle", "0 g 20 20 30 30 re 150 150 m W n 0 0 200 200 re f",
       {20, 20, 50, 50}},
      {"pattern fill of a lone move",
       "0 g 10 10 20 20 re f /Pattern cs /P1 scn 190 190 m f", {10, 10, 30, 30}},
      {"line from the move before it", "0 g 10 10 m 20 20 l 20 10 l f", {10, 10, 20, 20}},
  };
  for (const auto& c : kCases) {
    const std::string source = TmpPath(std::string("bbox_moves_") + c.Name + ".pdf");
    ASSERT_TRUE(one_page_file::WriteFile(
        source, one_page_file::PageFile(c.Content, "/Pattern << /P1 5 0 R >>",
                                        {ReaderTest::TObject{5, one_page_file::Stream(
                                                                    "/PatternType 1 /PaintType 1 /TilingType 1 "
                                                                    "/BBox [0 0 10 10] /XStep 10 /YStep 10 "
                                                                    "/Resources << >>",
                                                                    "0 0 5 5 re f")}})));
    std::string out;
    EXPECT_TRUE(engineobj_test::QpdfCheck(source, &out)) << c.Name << ": " << out;
    Tarvoni::CPDF pdf;
    one_page_file::ImportFirstPageForEditing(pdf, source, c.Name);
    if (::testing::Test::HasFatalFailure()) return;
    Tarvoni::TPDFBoxRect box{-1, -1, -1, -1};
    EXPECT_EQ(pdf.ComputeBBox(&box, 0), 0) << c.Name;
    EXPECT_NEAR(box.Left, c.Box.Left, 0.01) << c.Name;
    EXPECT_NEAR(box.Bottom, c.Box.Bottom, 0.01) << c.Name;
    EXPECT_NEAR(box.Right, c.Box.Right, 0.01) << c.Name;
    EXPECT_NEAR(box.Top, c.Box.Top, 0.01) << c.Name;
  }
}

// Which flag measures an image by its content goes by the bits of a pixel
// (all components together) and, for 8 bits, by whether it paints in
// DeviceGray: one bit of each RGB component is no one-bit image, and an
// indexed image is no gray image. Data that cannot be decoded fails the
// call when the flag asks for its content.
TEST(ComputeBBox, ImageKindsChooseTheFlagThatMeasuresTheirContent) {
  using one_page_file::PageFile;
  using one_page_file::Stream;
  constexpr std::int32_t cbfParse1BitImages = 2, cbfParseGrayImages = 4, cbfParseColorImages = 8;
  // 8 x 8, one bit of R, G and B: black at the top left, white elsewhere.
  std::string rgbBits(24, '\xff');
  rgbBits[0] = '\x1f';
  // 10 x 10 indexes into a table of grays: dark at columns 3..4, rows 6..7.
  std::string indexes(100, '\xff');
  for (int row : {6, 7})
    for (int column : {3, 4}) indexes[static_cast<std::size_t>(row * 10 + column)] = '\0';
  std::string grayTable;
  for (int i = 0; i < 256; ++i) grayTable += "0123456789abcdef"[i / 16], grayTable += "0123456789abcdef"[i % 16];
  auto page = [](const std::string& entries, const std::string& samples) {
    return PageFile("q 100 0 0 100 50 50 cm /Im1 Do Q", "/XObject << /Im1 5 0 R >>",
                    {ReaderTest::TObject{5, Stream("/Type /XObject /Subtype /Image " + entries, samples)}});
  };
  const std::string rgb = page("/Width 8 /Height 8 /BitsPerComponent 1 /ColorSpace /DeviceRGB", rgbBits);
  const std::string indexed =
      page("/Width 10 /Height 10 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceGray 255 <" + grayTable + ">]",
           indexes);
  const std::string damaged = page("/Width 10 /Height 10 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter "
                                   "/FlateDecode",
                                   "x\x9c\xff\xff not deflate data");
  const struct {
    const char* Name;
    const std::string* File;
    std::int32_t Flags;
    bool Fails;
    Tarvoni::TPDFBoxRect Box;
  } kCases[] = {
      {"RGB bits under the one-bit flag", &rgb, cbfParse1BitImages, false, {50, 50, 150, 150}},
      {"RGB bits under the colour flag", &rgb, cbfParseColorImages, false, {50, 137.5, 62.5, 150}},
      {"indexed grays under the gray flag", &indexed, cbfParseGrayImages, false, {50, 50, 150, 150}},
      {"indexed grays under the colour flag", &indexed, cbfParseColorImages, false, {80, 70, 100, 90}},
      {"damaged data placed whole", &damaged, 0, false, {50, 50, 150, 150}},
      {"damaged data measured", &damaged, cbfParseGrayImages, true, {0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    const std::string source = TmpPath(std::string("bbox_kind_") + c.Name + ".pdf");
    ASSERT_TRUE(one_page_file::WriteFile(source, *c.File));
    Tarvoni::CPDF pdf;
    one_page_file::ImportFirstPageForEditing(pdf, source, c.Name);
    if (::testing::Test::HasFatalFailure()) return;
    Tarvoni::TPDFBoxRect box{-1, -1, -1, -1};
    const std::int32_t rc = pdf.ComputeBBox(&box, c.Flags);
    if (c.Fails) {
      EXPECT_LT(rc, -1) << c.Name;
      const char* message = pdf.GetErrorMessage();
      EXPECT_TRUE(message && *message) << c.Name;  // reported
    } else {
      EXPECT_EQ(rc, 0) << c.Name;
    }
    EXPECT_NEAR(box.Left, c.Box.Left, 0.01) << c.Name;
    EXPECT_NEAR(box.Bottom, c.Box.Bottom, 0.01) << c.Name;
    EXPECT_NEAR(box.Right, c.Box.Right, 0.01) << c.Name;
    EXPECT_NEAR(box.Top, c.Box.Top, 0.01) << c.Name;
  }
}

// The open page is measured: without one the call fails and leaves the
// record alone, also while a template begun without a page is open.
TEST(ComputeBBox, NeedsAnOpenPage) {
  using namespace Tarvoni;
  const std::string path = TmpPath("compute_bbox_template.pdf");
  IPDF* pdf = NewPDF();
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  TPDFBoxRect box{1, 2, 3, 4};
  EXPECT_EQ(ComputeBBox(pdf, &box, 0), 0);
  EXPECT_NE(std::string(GetErrorMessage(pdf)).find("No open page"), std::string::npos);
  const std::int32_t tpl = BeginTemplate(pdf, 100, 100);
  ASSERT_GE(tpl, 0);
  SetFillColor(pdf, kBlack);
  Rectangle(pdf, 10, 20, 30, 40, fmFill);
  EXPECT_EQ(ComputeBBox(pdf, &box, 0), 0);
  EXPECT_NE(std::string(GetErrorMessage(pdf)).find("No open page"), std::string::npos);
  EXPECT_EQ(box.Left, 1.0);
  EXPECT_EQ(box.Top, 4.0);
  ASSERT_EQ(EndTemplate(pdf), 1);
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(PlaceTemplate(pdf, tpl, 50, 50, 0, 0), 1);
  EXPECT_EQ(ComputeBBox(pdf, &box, 0), 1) << GetErrorMessage(pdf);
  EXPECT_EQ(box.Left, 60.0);
  EXPECT_EQ(box.Bottom, 70.0);
  EXPECT_EQ(box.Right, 90.0);
  EXPECT_EQ(box.Top, 110.0);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  std::string out;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &out)) << out;
}

// Measuring or converting the content written so far leaves the drawing as
// it was: later shapes keep the moved origin, the open save level with its
// colour and the dash pattern.
TEST(ComputeBBox, ContentQueriesLeaveTheDrawingAsItWas) {
  using namespace Tarvoni;
  const std::pair<const char*, std::function<std::int32_t(IPDF*)>> queries[] = {
      {"ComputeBBox",
       [](IPDF* pdf) {
         TPDFBoxRect box{};
         return ComputeBBox(pdf, &box, 0);
       }},
      {"ConvertColors", [](IPDF* pdf) { return ConvertColors(pdf, 0, nullptr); }},
  };
  for (const auto& [name, query] : queries) {
    const std::string path = TmpPath(std::string("compute_bbox_goes_on_") + name + ".pdf");
    IPDF* pdf = NewPDF();
    ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
    ASSERT_EQ(Append(pdf), 1);
    ASSERT_EQ(TranslateCoords(pdf, 100, 100), 1);
    ASSERT_EQ(SaveGraphicState(pdf), 1);
    SetFillColor(pdf, 0x0000FF);  // red
    Rectangle(pdf, 0, 0, 50, 50, fmFill);
    ASSERT_EQ(query(pdf), 1) << name << ": " << GetErrorMessage(pdf);
    Rectangle(pdf, 100, 0, 50, 50, fmFill);  // red, right of the first
    ASSERT_EQ(RestoreGraphicState(pdf), 1);
    Rectangle(pdf, 0, 100, 50, 50, fmFill);  // black again, above the first
    ASSERT_EQ(EndPage(pdf), 1);
    ASSERT_EQ(CloseFile(pdf), 1);
    DeletePDF(pdf);
    std::string out;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &out)) << out;
    const rendered_page::Raster page = rendered_page::RenderFirstPageInBoth(path).front().second;
    ASSERT_GT(page.width, 0) << name;
    const struct {
      double x, y;
      rendered_page::Rgb want;
    } points[] = {{125, 125, {255, 0, 0}}, {225, 125, {255, 0, 0}}, {125, 225, {0, 0, 0}}, {25, 25, {255, 255, 255}}};
    for (const auto& p : points)
      EXPECT_TRUE(rendered_page::Near(page.At(p.x, p.y), p.want))
          << name << " at (" << p.x << ", " << p.y << "): " << rendered_page::Str(page.At(p.x, p.y));
  }
}

} // namespace

}  // namespace compute_bbox_test
