// Pages of the engine's own documents rendered into image files: the
// pictures match mutool's drawing of the same page, every format opens in
// its reference reader with the right size and resolution, and bad
// requests are refused with the engine's errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "render_compare.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/render/render_options.h"

namespace render_to_image_test {

using namespace engineobj_test;

// Exercises rendering into image files, one page at a time or a whole document at once. The tests
// share one drawing helper that adds a finished page of fixed shapes; they render it and then
// judge the result with outside tools, by reading the file's bytes, or by the engine's return
// codes and messages. Pages have to be ended before rendering, but the document need not be closed
// unless another program is to read the PDF itself. Calls through the flat functions answer 1 for
// success and 0 for refusal, while the methods called on the object answer 0 for success and a
// negative code for failure.
constexpr std::int32_t fmFill = 0, fmStroke = 1, fmFillStroke = 2;
// Packs red into the lowest byte, then green, then blue: Rgb(200, 30, 30) gives 0x1E1EC8. Each
// part must lie in 0 to 255, or it spills into its neighbours.
constexpr std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }

// A page of vector graphics: filled and stroked rectangles, curves, a
// dashed line, a round join, a clipped area and a triangle.
void DrawVectorPage(Tarvoni::IPDF* pdf, double width, double height) {
  // A failed ASSERT leaves just this helper; the calling test records the failure and runs on.
  ASSERT_EQ(Tarvoni::SetPageWidth(pdf, width), 1);
  ASSERT_EQ(Tarvoni::SetPageHeight(pdf, height), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  Tarvoni::SetFillColor(pdf, Rgb(200, 30, 30));
  // The dithering test samples the inside of this rectangle and expects bare paper at (280, 10),
  // so moving shapes here can break it. The coordinates do not scale with the page: on a 200 by
  // 200 page whatever lies beyond is cut off.
  Tarvoni::Rectangle(pdf, 20, 20, 120, 80, fmFill);
  Tarvoni::SetStrokeColor(pdf, Rgb(0, 0, 160));
  Tarvoni::SetLineWidth(pdf, 6);
  Tarvoni::Rectangle(pdf, 170, 30, 100, 60, fmStroke);
  Tarvoni::SetFillColor(pdf, Rgb(20, 160, 60));
  Tarvoni::SetLineWidth(pdf, 2);
  Tarvoni::DrawCircle(pdf, 120, 200, 50, fmFillStroke);
  Tarvoni::SetLineJoinStyle(pdf, 1);
  Tarvoni::SetLineWidth(pdf, 10);
  Tarvoni::Triangle(pdf, 200, 150, 280, 170, 230, 250, fmStroke);
  Tarvoni::SetLineWidth(pdf, 3);
  Tarvoni::SetLineDashPattern(pdf, "[8 4]", 0);
  Tarvoni::MoveTo(pdf, 20, 300);
  Tarvoni::LineTo(pdf, 280, 330);
  Tarvoni::StrokePath(pdf);
  Tarvoni::SetLineDashPattern(pdf, "", 0);
  // A PDF clip can only be narrowed within a graphics state, so the state is saved first and
  // restored to get rid of it.
  Tarvoni::SaveGraphicState(pdf);
  Tarvoni::Ellipse(pdf, 40, 340, 200, 60, 3);  // ellipse as the clip path
  Tarvoni::ClipPath(pdf, 0, 3);
  Tarvoni::SetFillColor(pdf, Rgb(240, 200, 0));
  Tarvoni::Rectangle(pdf, 0, 330, 300, 80, fmFill);
  // Without this the gray rectangle below, at x 250 to 280, would be lost, since the clip ellipse
  // ends at x 240.
  Tarvoni::RestoreGraphicState(pdf);
  Tarvoni::SetFillColor(pdf, Rgb(90, 90, 90));
  Tarvoni::Rectangle(pdf, 250, 350, 30, 40, fmFill);
  // Rendering is refused while a page is open, so the helper always hands back a closed one when
  // its assertions hold.
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
}

// One pairing of file format and pixel format. The extension and the pixel format together name
// the file, which keeps the four TIFF cases apart.
struct ImageCase {
  std::int32_t format;  // ifmTIFF 0, ifmJPEG 1, ifmPNG 2, ifmBMP 4
  std::int32_t pixFmt;
  const char* ext;
};

// Gives the text from the key to the end of its line, not the whole line, or an empty string when
// the key is absent. On a last line without a newline the count becomes huge and substr cuts it at
// the end of the text.
std::string ToolLine(const std::string& out, const std::string& key) {
  const std::size_t at = out.find(key);
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

TEST(RenderPageToImage, VectorPageMatchesMutoolAt72And150Dpi) {
  const std::string path = TmpPath("render_vector.pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  DrawVectorPage(pdf, 300, 420);
  for (int dpi : {72, 150}) {
    const std::string png = TmpPath("render_vector_" + std::to_string(dpi) + ".png");
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), dpi, 0, 0, 0, 2, 0, 2), 1)
        << Tarvoni::GetErrorMessage(pdf);
  }
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1);
  Tarvoni::DeletePDF(pdf);
  for (int dpi : {72, 150}) {
    const render_compare::Picture ours = render_compare::ReadPNG(TmpPath("render_vector_" + std::to_string(dpi) + ".png"));
    const rendered_page::Raster theirs = render_compare::MutoolPage(path, 1, dpi);
    // The sizes must agree before pixels can be compared one to one. At 150 dpi the page is 300 *
    // 150 / 72 = 625 by 420 * 150 / 72 = 875 pixels, both whole numbers, so rounding plays no
    // part.
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    const double psnr = render_compare::PSNR(ours, theirs);
    EXPECT_GE(psnr, 30.0) << dpi << " dpi";
    std::printf("vector page at %d dpi: PSNR %.2f dB\n", dpi, psnr);
  }
}

// Carries no state of its own; it gives the test below its parameter, and the test runs once for
// each value listed in the instantiation.
class ImageFormats : public ::testing::TestWithParam<ImageCase> {};

// 612 x 792 points at 150 dpi: 1275 x 1650 pixels, 150 dpi in the file.
TEST_P(ImageFormats, ReferenceReaderSeesSizeAndResolution) {
  const ImageCase c = GetParam();
  const std::string name = std::string("render_fmt_") + c.ext + std::to_string(c.pixFmt);
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath(name + ".pdf").c_str()), 1);
  DrawVectorPage(pdf, 612, 792);
  const std::string file = TmpPath(name + "." + c.ext);
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, file.c_str(), 150, 0, 0, 0, c.pixFmt, 0, c.format), 1)
      << Tarvoni::GetErrorMessage(pdf);
  // The picture is read only after the document is gone, so it must be complete once the render
  // call has returned.
  Tarvoni::DeletePDF(pdf);
  int status = 0;
  if (c.format == 0) {
    const std::string out = test_tools::RunTool("tiffinfo '" + file + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Image Width: 1275 Image Length: 1650"), std::string::npos) << out;
    EXPECT_NE(out.find("Resolution: 150, 150"), std::string::npos) << out;
  } else if (c.format == 2) {
    const std::string out = test_tools::RunTool("pngcheck -v '" + file + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("1275 x 1650"), std::string::npos) << out;
    // PNG stores whole pixels per metre: 150 / 0.0254 is 5905.5, which rounds to 5906.
    EXPECT_NE(out.find("5906 pixels/meter"), std::string::npos) << ToolLine(out, "pHYs") << out;
  } else if (c.format == 1) {
    // Sending the output to /dev/null still makes djpeg decode the whole picture, so damaged data
    // shows up as well as a wrong header.
    const std::string out = test_tools::RunTool("djpeg -verbose -outfile /dev/null '" + file + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("width=1275, height=1650"), std::string::npos) << out;
    EXPECT_NE(out.find("density 150x150"), std::string::npos) << out;
  } else {
    // netpbm's reader decodes the bitmap whole.
    const std::string ppm = file + ".ppm";
    test_tools::RunTool("(bmptopnm '" + file + "' > '" + ppm + "' 2>/dev/null)", &status);
    const rendered_page::Raster r = rendered_page::ReadPPM(ppm);
    EXPECT_EQ(r.width, 1275);
    EXPECT_EQ(r.height, 1650);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFormats,
                         ::testing::Values(ImageCase{0, 2, "tif"}, ImageCase{0, 1, "tif"}, ImageCase{0, 0, "tif"},
                                           ImageCase{0, 9, "tif"}, ImageCase{2, 2, "png"}, ImageCase{2, 4, "png"},
                                           ImageCase{2, 1, "png"}, ImageCase{1, 2, "jpg"}, ImageCase{1, 1, "jpg"},
                                           ImageCase{4, 2, "bmp"}));

// Goes from the highest byte down, shifting as it goes: the bytes 36 00 00 00 (hex) give 0x36, or
// 54. The cast to unsigned char matters, since a plain char of 0x80 or more may be negative and
// would set the upper bits. The caller makes sure that the bytes exist; size may be at most 4.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
  return v;
}

// The bits and bytes of a BMP's rows past the last pixel that are not zero.
long DirtyRowPadding(const std::string& bmp) {
  // 54 bytes are the 14-byte file header and the 40-byte info header, which hold the fields read
  // next. The answer -1 marks a file that cannot be judged, and it fails a comparison with 0 just
  // as dirty padding does.
  if (bmp.size() < 54 || bmp.compare(0, 2, "BM") != 0) return -1;
  const std::uint32_t offset = LittleEndian(bmp, 10, 4), width = LittleEndian(bmp, 18, 4);
  // A top-down bitmap has a negative height, which read as unsigned is enormous and so ends in -1
  // at the size check below.
  const std::uint32_t height = LittleEndian(bmp, 22, 4), bits = LittleEndian(bmp, 28, 2);
  // Bytes holding pixels against bytes per row, which BMP rounds up to a multiple of 4. For 395
  // pixels of 24 bits, used is 9480 / 8 = 1185 and stride is 1188, leaving 3 bytes of padding.
  const std::size_t used = (std::size_t(width) * bits + 7) / 8, stride = (std::size_t(width) * bits + 31) / 32 * 4;
  if (bmp.size() < offset + stride * height) return -1;
  long dirty = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t row = offset + std::size_t(y) * stride;
    const unsigned tailBits = unsigned(std::size_t(width) * bits % 8);
    // Pixels fill a byte from its high bit, so the low bits of the last used byte may be padding
    // too. With 611 one-bit pixels, 611 % 8 = 3 bits are in use and the mask 0xFF >> 3 = 0x1F
    // covers the other five. A dirty byte counts once, however many bits are set.
    if (tailBits) dirty += (static_cast<unsigned char>(bmp[row + used - 1]) & (0xFFu >> tailBits)) != 0;
    for (std::size_t i = used; i < stride; ++i) dirty += bmp[row + i] != 0;
  }
  return dirty;
}

// Rows are padded (24-bit rows to 4 bytes, 1-bit rows to whole bytes and
// more); what the file holds past the last pixel is zero, also when the
// row memory was used by an earlier picture of the same size in bytes.
TEST(RenderPageToImage, RowPaddingOfBitmapsIsZero) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath("render_padding.pdf").c_str()), 1);
  DrawVectorPage(pdf, 300, 420);
  // Both widths of a pair give the same stride: 395 and 396 pixels of 24 bits take 1188 bytes, 611
  // and 640 pixels of one bit take 80. That lets the second picture fill the very bytes that are
  // padding in the third.
  struct {
    std::int32_t pxf, padded, full;  // widths with and without padding at the same bytes per row
  } cases[] = {{2, 395, 396}, {0, 611, 640}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pxf);
    const std::string first = TmpPath("render_padding_1.bmp"), full = TmpPath("render_padding_2.bmp"),
                      again = TmpPath("render_padding_3.bmp");
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, first.c_str(), 0, c.padded, 500, 0, c.pxf, 0, 4), 1);
    // A white picture without padding leaves its rows' memory full of set bytes.
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, full.c_str(), 0, c.full, 500, Tarvoni::rfExclPageContent, c.pxf, 0, 4), 1);
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, again.c_str(), 0, c.padded, 500, 0, c.pxf, 0, 4), 1);
    const std::string bytes = ReadFile(again);
    EXPECT_EQ(DirtyRowPadding(ReadFile(first)), 0);
    EXPECT_EQ(DirtyRowPadding(bytes), 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary files into the test
    // log.
    EXPECT_TRUE(bytes == ReadFile(first));
  }
  Tarvoni::DeletePDF(pdf);
}

TEST(RenderPageToImage, SizesFromWidthAndHeight) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath("render_sizes.pdf").c_str()), 1);
  DrawVectorPage(pdf, 612, 792);
  // A zero side follows from the other by the page's proportions: 1000 * 792 / 612 = 1294.1 gives
  // 1294, and 396 * 612 / 792 gives 306. With both sides set they are taken as they are, even
  // though 1000 by 1000 distorts the page.
  struct {
    std::int32_t w, h;
    int wantW, wantH;
  } cases[] = {{1000, 0, 1000, 1294}, {1000, 1000, 1000, 1000}, {0, 396, 306, 396}};
  for (const auto& c : cases) {
    const std::string png = TmpPath("render_size_" + std::to_string(c.w) + "_" + std::to_string(c.h) + ".png");
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 0, c.w, c.h, 0, 2, 0, 2), 1);
    const render_compare::Picture p = render_compare::ReadPNG(png);
    EXPECT_EQ(p.width, c.wantW);
    EXPECT_EQ(p.height, c.wantH);
  }
  Tarvoni::DeletePDF(pdf);
}

TEST(RenderPageToImage, RefusesBadRequests) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath("render_refused.pdf").c_str()), 1);
  DrawVectorPage(pdf, 200, 200);
  const std::string png = TmpPath("render_refused.png");
  // Each row differs from a good request in one value, so the message can be tied to it. Pages
  // count from 1 and there is one page, so 0 and 2 are both outside. The zero resolution is
  // refused here because width and height are zero too, leaving nothing to size the picture by.
  struct {
    std::uint32_t page, res;
    std::int32_t pxf, format;
    const char* message;
  } cases[] = {{0, 72, 2, 2, "Page does not exist!"},
               {2, 72, 2, 2, "Page does not exist!"},
               {1, 0, 2, 2, "Invalid value!"},
               {1, 72, 11, 2, "Enum constant is not defined!"},
               {1, 72, 2, 3, "This image format is currently disabled!"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, c.page, png.c_str(), c.res, 0, 0, 0, c.pxf, 0, c.format), 0);
    // Searches for the message instead of comparing it whole, because the engine puts the name of
    // the function in front.
    EXPECT_NE(std::string(Tarvoni::GetErrorMessage(pdf)).find(c.message), std::string::npos)
        << Tarvoni::GetErrorMessage(pdf);
  }
  // Leaves a second page open on purpose: even page 1, which is finished, cannot be rendered until
  // it is ended.
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 0);
  EXPECT_NE(std::string(Tarvoni::GetErrorMessage(pdf)).find("Open page detected!"), std::string::npos);
  EXPECT_EQ(Tarvoni::RenderPDFFileA(pdf, png.c_str(), 72, 0, 9, 0, 0), 0);
  Tarvoni::DeletePDF(pdf);
}

// Rendering into a file writes to the error log what it meets; it never
// empties what the program's earlier calls left there.
TEST(RenderPageToImage, KeepsTheErrorLogOfEarlierCalls) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath("render_errlog.pdf").c_str()), 1);
  DrawVectorPage(pdf, 200, 200);
  Tarvoni::SetErrorMode(pdf, static_cast<std::int32_t>(Tarvoni::emUseErrLog));
  const std::string png = TmpPath("render_errlog.png");
  // The document has one page, so this call fails and puts the first message into the log. The
  // good rendering after it must leave the count at 1, neither clearing nor adding.
  EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 2, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 0);
  ASSERT_EQ(Tarvoni::GetErrLogMessageCount(pdf), 1);
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1);
  ASSERT_EQ(Tarvoni::GetErrLogMessageCount(pdf), 1);
  Tarvoni::TErrLogRecord record{};
  record.StructSize = sizeof(record);
  ASSERT_EQ(Tarvoni::GetErrLogMessage(pdf, 0, &record), 1);
  EXPECT_STREQ(record.Message, "RenderPageToImage: Page does not exist!");
  Tarvoni::DeletePDF(pdf);
}

TEST(RenderPDFFile, MultiPageTiffAndFolderOfPages) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath("render_file.pdf").c_str()), 1);
  // The heights 300, 350 and 400 tell the pages apart; at 72 dpi they are also the heights in
  // pixels.
  for (int i = 0; i < 3; ++i) DrawVectorPage(pdf, 300, 300 + 50 * i);
  const std::string tif = TmpPath("render_file.tif");
  ASSERT_EQ(Tarvoni::RenderPDFFileA(pdf, tif.c_str(), 72, 0, 1, 0, 0), 1) << Tarvoni::GetErrorMessage(pdf);
  int status = 0;
  const std::string info = test_tools::RunTool("tiffinfo '" + tif + "'", &status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_NE(info.find("Image Width: 300 Image Length: 300"), std::string::npos) << info;
  EXPECT_NE(info.find("Image Width: 300 Image Length: 350"), std::string::npos) << info;
  EXPECT_NE(info.find("Image Width: 300 Image Length: 400"), std::string::npos) << info;
  // A directory as the target asks for one file per page, so it has to exist before the call. The
  // files are numbered from 0 in eight digits, although pages count from 1.
  const std::string dir = TmpPath("render_file_pages");
  ::mkdir(dir.c_str(), 0755);
  ASSERT_EQ(Tarvoni::RenderPDFFileA(pdf, dir.c_str(), 72, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
  for (int i = 0; i < 3; ++i) {
    const render_compare::Picture p = render_compare::ReadPNG(dir + "/0000000" + std::to_string(i) + ".png");
    EXPECT_EQ(p.width, 300);
    EXPECT_EQ(p.height, 300 + 50 * i);
  }
  Tarvoni::DeletePDF(pdf);
}

// Gray pages with the black-and-white filters (CCITT G3 and G4, LZW and
// Flate for black and white) become dithered 1-bit images.
TEST(RenderPageToImage, GrayWithBlackAndWhiteFiltersIsDithered) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath("render_bw.pdf").c_str()), 1);
  DrawVectorPage(pdf, 300, 420);
  const struct {
    std::int32_t filter;
    const char* scheme;
  } cases[] = {{2, "CCITT Group 3"}, {3, "CCITT Group 4"}, {5, "LZW"}, {6, "Deflate"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    const std::string tif = TmpPath("render_bw_" + std::to_string(c.filter) + ".tif");
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, tif.c_str(), 72, 0, 0, 0, 1, c.filter, 0), 1)
        << Tarvoni::GetErrorMessage(pdf);
    int status = 0;
    const std::string info = test_tools::RunTool("tiffinfo '" + tif + "'", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
    EXPECT_NE(info.find(std::string("Compression Scheme: ") + c.scheme), std::string::npos) << info;
    // The red rectangle (20..140 x 20..100) is dithered, the paper stays white.
    const std::string pgm = tif + ".pgm";
    // pamdepth turns the 1-bit picture into one byte per pixel, so that a pixel can be found by
    // its index.
    test_tools::RunTool("tifftopnm '" + tif + "' 2>/dev/null | pamdepth 255 > '" + pgm + "'");
    const std::string bytes = ReadFile(pgm);
    // The pixels are the last 300 * 420 = 126000 bytes, and what stands before them is the header.
    // For a shorter file the subtraction wraps around, but the assertion below ends the test
    // before the value is used.
    const std::size_t header = bytes.size() - 300u * 420u;
    ASSERT_GT(bytes.size(), 300u * 420u);
    // Takes page coordinates, which run upwards, while the rows of the file run down: y 10 is row
    // 419 - 10 = 409, so (280, 10) is pixel 409 * 300 + 280 = 122980.
    auto at = [&](int x, int yUp) { return static_cast<unsigned char>(bytes[header + std::size_t(419 - yUp) * 300 + x]); };
    EXPECT_NE(at(280, 10), 0);
    // The sample is 80 * 40 = 3200 pixels, well inside the red rectangle. Limits of 800 and 3000
    // black ones rule out an area that merely turned solid white or solid black.
    int black = 0;
    for (int y = 40; y < 80; ++y)
      for (int x = 40; x < 120; ++x) black += at(x, y) == 0;
    EXPECT_GT(black, 800);
    EXPECT_LT(black, 3000);
  }
  Tarvoni::DeletePDF(pdf);
}

// Flate data of TIFF pictures is compressed at the best level: the zlib
// header of the strip says so (level class 3).
TEST(RenderPageToImage, TiffFlateUsesTheBestCompression) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath("render_flate.pdf").c_str()), 1);
  DrawVectorPage(pdf, 300, 420);
  const std::string tif = TmpPath("render_flate.tif");
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, tif.c_str(), 72, 0, 0, 0, 2, 0, 0), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  const std::string info = test_tools::RunTool("tiffinfo -s '" + tif + "'");
  const std::size_t at = info.find("0: [");
  ASSERT_NE(at, std::string::npos) << info;
  // Skips the four characters of the key; stoul then passes over blanks and stops at the comma
  // after the offset of strip 0.
  const unsigned long offset = std::stoul(info.substr(at + 4));
  const std::string bytes = ReadFile(tif);
  ASSERT_GT(bytes.size(), offset + 2);
  EXPECT_EQ(static_cast<unsigned char>(bytes[offset]), 0x78);
  // The top two bits of the second zlib byte are the level class: 0xDA >> 6 is 3, while the 0x9C
  // of the default level would give 2.
  EXPECT_EQ(static_cast<unsigned char>(bytes[offset + 1]) >> 6, 3);
}

// With colour management the output profile goes into TIFF pictures of
// its colour family, and only into those.
TEST(RenderPageToImage, TiffCarriesTheColourManagersOutputProfile) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath("render_profile.pdf").c_str()), 1);
  DrawVectorPage(pdf, 200, 200);
  const std::string srgb = "/usr/share/color/icc/sRGB.icc";
  Tarvoni::TPDFColorProfiles profiles{};
  profiles.StructSize = sizeof profiles;
  // The pointer refers to the string above, which lives until the end of the test and so outlasts
  // every use by the engine.
  profiles.DeviceProfileA = srgb.c_str();
  ASSERT_EQ(Tarvoni::InitColorManagement(pdf, &profiles, 0, 0), 1) << Tarvoni::GetErrorMessage(pdf);
  const std::string rgb = TmpPath("render_profile_rgb.tif"), cmyk = TmpPath("render_profile_cmyk.tif");
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, rgb.c_str(), 72, 0, 0, 0, 2, 0, 0), 1);
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, cmyk.c_str(), 72, 0, 0, 0, 9, 0, 0), 1);
  const std::string rgbInfo = test_tools::RunTool("tiffinfo '" + rgb + "'");
  EXPECT_NE(rgbInfo.find("ICC Profile: <present>"), std::string::npos) << rgbInfo;
  const std::string cmykInfo = test_tools::RunTool("tiffinfo '" + cmyk + "'");
  // The profile is an RGB one and cannot describe four-channel pixels. The search uses the shorter
  // key, so any mention of a profile fails the check.
  EXPECT_EQ(cmykInfo.find("ICC Profile"), std::string::npos) << cmykInfo;
  Tarvoni::DeletePDF(pdf);
}

// Collects what the two callbacks below are told. The engine passes its address back as data, so
// it must outlive its registration.
struct ProgressLog {
  std::vector<std::string> calls;
  std::int32_t stopAt = 0;  // the page whose report answers "stop", 0 for none
};
void NoteInit(const void* data, std::int32_t type, std::int32_t max) {
  static_cast<ProgressLog*>(const_cast<void*>(data))->calls.push_back("init " + std::to_string(type) + " " + std::to_string(max));
}
std::int32_t NotePage(const void* data, std::int32_t page) {
  auto* log = static_cast<ProgressLog*>(const_cast<void*>(data));
  log->calls.push_back("page " + std::to_string(page));
  // Answers 1 from page stopAt onwards: with stopAt 2, page 1 gets 0 and page 2 gets 1. A zero
  // stopAt never stops.
  return log->stopAt && page >= log->stopAt ? 1 : 0;
}

// Every page written reports itself; the multi-page TIFF file announces its
// pages first (type 1, pages written), a folder of files does not. A caller
// that answers "stop" gets the pages before it, in the file or the folder.
TEST(RenderPDFFile, ReportsItsPagesAndStopsWhenAsked) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath("render_progress.pdf").c_str()), 1);
  for (int i = 0; i < 3; ++i) DrawVectorPage(pdf, 200, 200);
  const std::string dir = TmpPath("render_progress_pages");
  // Files left by an earlier run would upset the checks on which pages exist.
  test_tools::RunTool("rm -rf '" + dir + "'");
  ::mkdir(dir.c_str(), 0755);
  const std::string tif = TmpPath("render_progress.tif");
  for (const std::string& target : {tif, dir}) {
    SCOPED_TRACE(target);
    ProgressLog all, stopped;
    stopped.stopAt = 2;
    pdf->SetProgressProc(&all, NoteInit, NotePage);
    const std::vector<std::string> announced =
        target == tif ? std::vector<std::string>{"init 1 3"} : std::vector<std::string>{};
    auto expected = [&](std::vector<std::string> pages) {
      pages.insert(pages.begin(), announced.begin(), announced.end());
      return pages;
    };
    ASSERT_EQ(pdf->RenderPDFFileA(target.c_str(), 36, 0, 1, 0, 0), 0);
    EXPECT_EQ(all.calls, expected({"page 1", "page 2", "page 3"}));
    // Removes the pages of the full run, or the second file would still be there when the stopped
    // run is checked. The star stands outside the quotes so that the shell expands it.
    test_tools::RunTool("rm -f '" + dir + "'/*");
    pdf->SetProgressProc(&stopped, NoteInit, NotePage);
    ASSERT_EQ(pdf->RenderPDFFileA(target.c_str(), 36, 0, 1, 0, 0), 0);
    // Page 2 is reported but not kept, so the log has one page more than the output; stopping
    // still counts as success.
    EXPECT_EQ(stopped.calls, expected({"page 1", "page 2"}));
    if (target == tif) {
      const std::string info = test_tools::RunTool("tiffinfo '" + tif + "'");
      std::size_t images = 0;
      for (std::size_t at = info.find("Image Width"); at != std::string::npos; at = info.find("Image Width", at + 1)) ++images;
      EXPECT_EQ(images, 1u) << info;
    } else {
      EXPECT_TRUE(FileExists(dir + "/00000000.tif"));
      EXPECT_FALSE(FileExists(dir + "/00000001.tif"));
    }
  }
  // Both logs are gone once the loop ends, so the engine must let go of their address before
  // anything else is called.
  pdf->SetProgressProc(nullptr, nullptr, nullptr);
  Tarvoni::DeletePDF(pdf);
}

// A failed rendering into a file gives the caller the engine's code of the
// failure and leaves no image output open behind it.
TEST(RenderPageToImage, FailuresGiveTheirCodeAndCloseTheImage) {
  // CloseImage answers with this code when no image is open. The value has its top bit set and is
  // negative as a signed number.
  constexpr std::int32_t kNoImage = static_cast<std::int32_t>(0xFBFFFE8Fu);
  // Every write to /dev/full fails as if the disk were full, which makes the failure come while
  // output is under way. The last case asks for 40000 pixels in width.
  struct {
    const char* what;
    std::function<std::int32_t(Tarvoni::CPDF&)> render;
  } cases[] = {
      {"page into a full device",
       [](Tarvoni::CPDF& pdf) { return pdf.RenderPageToImage(1, "/dev/full", 72, 0, 0, 0, 2, 0, 2); }},
      {"document into a full device", [](Tarvoni::CPDF& pdf) { return pdf.RenderPDFFileA("/dev/full", 72, 0, 2, 0, 2); }},
      {"picture too wide",
       [](Tarvoni::CPDF& pdf) { return pdf.RenderPageToImage(1, TmpPath("too_wide.png").c_str(), 0, 40000, 0, 0, 2, 0, 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh object for each case, so that neither an error code nor an open image carries over
    // from the one before.
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    DrawVectorPage(&pdf, 200, 200);
    const std::int32_t rc = c.render(pdf);
    EXPECT_LT(rc, -1);
    EXPECT_EQ(rc, pdf.LastError());
    // CloseImage finds nothing to close (or a document the failure freed).
    const std::int32_t closed = pdf.CloseImage();
    if (pdf.HasDocument()) {
      EXPECT_EQ(closed, kNoImage);
    }
  }
}

// JPEG has no 1-bit pictures: a gray page with a black-and-white filter
// cannot be written as one. The failure leaves no damaged file behind, not
// even where a file of that name stood before.
TEST(RenderPageToImage, AFailedPictureLeavesNoFile) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, TmpPath("render_failed_jpeg.pdf").c_str()), 1);
  DrawVectorPage(pdf, 200, 200);
  struct stat info;
  const std::string jpg = TmpPath("render_failed.jpg");
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an earlier file" : "new file");
    // Gives both rounds a known start; the second then puts a good JPEG in place and confirms it
    // with stat, since its later absence would otherwise prove nothing.
    std::remove(jpg.c_str());
    if (existed) {
      ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, jpg.c_str(), 72, 0, 0, 0, 2, 0, 1), 1);
      ASSERT_EQ(::stat(jpg.c_str(), &info), 0);
    }
    // Pixel format 1 is gray and filter 3 is CCITT Group 4, the pair that yields 1-bit TIFF
    // pictures; here the last argument asks for JPEG.
    EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, jpg.c_str(), 72, 0, 0, 0, 1, 3, 1), 0);
    EXPECT_NE(::stat(jpg.c_str(), &info), 0) << "a damaged " << jpg << " was left";
  }
  // The same request for a whole document into one file.
  EXPECT_EQ(Tarvoni::RenderPDFFileA(pdf, jpg.c_str(), 72, 0, 1, 3, 1), 0);
  EXPECT_NE(::stat(jpg.c_str(), &info), 0) << "a damaged " << jpg << " was left";
  Tarvoni::DeletePDF(pdf);
}

} // namespace render_to_image_test
