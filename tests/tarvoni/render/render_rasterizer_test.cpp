// Rendering pages, annotations and fields into rasterizers on the caller's
// memory: the pixels equal the engine's own rendering into image files,
// annotations are drawn, counted and left out as the flags say, a single
// appearance lands where mutool draws it, and bad rasterizers, sizes and
// formats are refused with the engine's errors.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "font_files.h"
#include "foundation/drv_errlog.h"
#include "render_compare.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/api/pdf_render_types.h"
#include "tarvoni/render/renderer.h"

namespace render_rasterizer_test {

using namespace engineobj_test;

constexpr std::int32_t pxfRGB = 2, pxfGray = 1;
constexpr std::int32_t fmFill = 0, fmFillStroke = 2;
constexpr std::uint32_t kRed = 0x0000C8, kBlue = 0xA00000, kGreen = 0x20A020;
constexpr double kPageW = 200, kPageH = 150;

struct Doc {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  std::int32_t annot = -1;
  ~Doc() { Tarvoni::DeletePDF(pdf); }
};

// A page with a filled rectangle and a circle, and a square annotation
// (red inside, blue border) over its right part.
void MakePage(Doc& doc, const std::string& path) {
  Tarvoni::IPDF* pdf = doc.pdf;
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_EQ(Tarvoni::SetPageWidth(pdf, kPageW), 1);
  ASSERT_EQ(Tarvoni::SetPageHeight(pdf, kPageH), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  Tarvoni::SetFillColor(pdf, kGreen);
  Tarvoni::Rectangle(pdf, 10, 10, 80, 60, fmFill);
  Tarvoni::SetStrokeColor(pdf, kBlue);
  Tarvoni::SetLineWidth(pdf, 2);
  Tarvoni::DrawCircle(pdf, 60, 100, 30, fmFillStroke);
  doc.annot = Tarvoni::CircleOrSquareAnnotA(pdf, false, 120, 40, 60, 50, 3, kRed, kBlue, 0, "me", "box", "");
  ASSERT_GE(doc.annot, 0);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
}

struct Buffer {
  std::uint32_t width = 0, height = 0;
  std::int32_t stride = 0;
  std::vector<std::uint8_t> bytes;
  Buffer(std::uint32_t w, std::uint32_t h, std::uint32_t bpp)
      : width(w), height(h), stride(std::int32_t((w * bpp + 3) / 4 * 4)), bytes(std::size_t(stride) * h, 0x55) {}
  const std::uint8_t* Pixel(std::uint32_t x, std::uint32_t y, std::uint32_t bpp = 3) const {
    return bytes.data() + std::size_t(y) * std::size_t(stride) + std::size_t(x) * bpp;
  }
};

Tarvoni::TRasterImageRecord Options(std::uint32_t flags) {
  Tarvoni::TRasterImageRecord o;
  o.Flags = flags | Tarvoni::rfInitBlack;
  o.InitWhite = 1;
  return o;
}

bool RenderInto(Doc& doc, Buffer& b, std::int32_t pxf, Tarvoni::TRasterImageRecord& options, bool bottomUp = false) {
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(doc.pdf, nullptr, b.bytes.data(), b.width, b.height,
                                                            bottomUp ? -b.stride : b.stride, pxf);
  if (!ras) return false;
  const bool ok = Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &options) == 1;
  Tarvoni::DeleteRasterizer(&ras);
  EXPECT_EQ(ras, nullptr);
  return ok;
}

TEST(RenderPage, CallerBufferEqualsTheEnginesImageFileRendering) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_page.pdf"));
  const std::string png = TmpPath("rasterizer_page.png");
  ASSERT_EQ(Tarvoni::RenderPageToImage(doc.pdf, 1, png.c_str(), 72, 0, 0, 0, pxfRGB, 0, 2), 1);
  const render_compare::Picture file = render_compare::ReadPNG(png);
  ASSERT_EQ(file.width, int(kPageW));
  ASSERT_EQ(file.height, int(kPageH));
  for (bool bottomUp : {false, true}) {
    SCOPED_TRACE(bottomUp ? "bottom-up rows" : "top-down rows");
    Buffer b(200, 150, 3);
    // Both draw the page as RenderPage does, its annotation included.
    Tarvoni::TRasterImageRecord o = Options(0);
    ASSERT_TRUE(RenderInto(doc, b, pxfRGB, o, bottomUp)) << Tarvoni::GetErrorMessage(doc.pdf);
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < b.height; ++y) {
      const std::uint8_t* row = b.bytes.data() + std::size_t(bottomUp ? b.height - 1 - y : y) * std::size_t(b.stride);
      differing += std::memcmp(row, file.data.data() + std::size_t(y) * 600, 600) != 0;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(o.NumPaths, 0);
    EXPECT_EQ(o.PageSpace[0], 1.0);
    EXPECT_EQ(o.PageSpace[3], -1.0);
  }
}

TEST(RenderPage, AnnotationsAreDrawnCountedAndLeftOutByFlag) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_annots.pdf"));
  // Inside the annotation (x 120..180, y 40..90 bottom-up) and inside the green rectangle.
  const std::uint32_t ax = 150, ay = std::uint32_t(kPageH - 65), gx = 50, gy = std::uint32_t(kPageH - 30);
  struct Case {
    std::uint32_t flags;
    std::int32_t annots;
    bool annotDrawn, contentDrawn;
  } cases[] = {
      // The square and its pop-up, which has no appearance of its own.
      {0, 2, true, true},
      {Tarvoni::rfExclAnnotations, 0, false, true},
      {Tarvoni::rfExclPageContent, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Buffer b(200, 150, 3);
    Tarvoni::TRasterImageRecord o = Options(c.flags);
    ASSERT_TRUE(RenderInto(doc, b, pxfRGB, o));
    EXPECT_EQ(o.NumAnnots, c.annots);
    EXPECT_EQ(o.NumFormFields, 0);
    const std::uint8_t* a = b.Pixel(ax, ay);
    EXPECT_EQ(a[0] > 150 && a[1] < 60 && a[2] < 60, c.annotDrawn) << int(a[0]) << " " << int(a[1]) << " " << int(a[2]);
    const std::uint8_t* g = b.Pixel(gx, gy);
    EXPECT_EQ(g[1] > 120 && g[0] < 80, c.contentDrawn);
  }
  // A hidden annotation is neither drawn nor counted (its pop-up still is).
  ASSERT_EQ(Tarvoni::SetAnnotFlagsEx(doc.pdf, doc.annot, 2), 1);
  Buffer b(200, 150, 3);
  Tarvoni::TRasterImageRecord o = Options(0);
  ASSERT_TRUE(RenderInto(doc, b, pxfRGB, o));
  EXPECT_EQ(o.NumAnnots, 1);
  EXPECT_EQ(b.Pixel(ax, ay)[0], 255);
}

TEST(RenderAnnotOrField, AppearanceLandsWhereMutoolDrawsIt) {
  const std::string path = TmpPath("rasterizer_annot_alone.pdf");
  Doc doc;
  MakePage(doc, path);
  ASSERT_EQ(Tarvoni::EditPage(doc.pdf, 1), 1);
  // Page space to top-down pixels at 72 dpi, as mutool draws the page.
  const double toPixels[6] = {1, 0, 0, -1, 0, kPageH};
  Tarvoni::TPDFBitmap bmp;
  ASSERT_EQ(Tarvoni::RenderAnnotOrField(doc.pdf, doc.annot, true, Tarvoni::asNormal, toPixels, 0, pxfRGB, 0, &bmp), 0)
      << Tarvoni::GetErrorMessage(doc.pdf);
  EXPECT_EQ(bmp.StructSize, 32);
  EXPECT_EQ(bmp.DestX, 120);
  EXPECT_EQ(bmp.DestY, int(kPageH) - 90);
  EXPECT_EQ(bmp.Width, 60);
  EXPECT_EQ(bmp.Height, 50);
  EXPECT_EQ(bmp.Stride, (bmp.Width * 24 + 31) / 32 * 4);
  ASSERT_NE(bmp.Buffer, nullptr);
  ASSERT_EQ(bmp.BufSize, bmp.Stride * bmp.Height);
  const std::vector<std::uint8_t> pixels(bmp.Buffer, bmp.Buffer + bmp.BufSize);
  ASSERT_EQ(Tarvoni::EndPage(doc.pdf), 1);
  ASSERT_EQ(Tarvoni::CloseFile(doc.pdf), 1);
  ASSERT_TRUE(QpdfCheck(path));
  const rendered_page::Raster theirs = render_compare::MutoolPage(path, 1, 72);
  ASSERT_EQ(theirs.width, int(kPageW));
  double sum = 0;
  for (int y = 0; y < bmp.Height; ++y)
    for (int x = 0; x < bmp.Width * 3; ++x) {
      const double d = double(pixels[std::size_t(y) * bmp.Stride + x]) -
                       double(static_cast<unsigned char>(theirs.data[std::size_t(y + bmp.DestY) * theirs.width * 3 + bmp.DestX * 3 + x]));
      sum += d * d;
    }
  const double psnr = sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / (double(bmp.Width) * bmp.Height * 3)));
  EXPECT_GE(psnr, 30.0);
  std::printf("square annotation alone against mutool: PSNR %.2f dB\n", psnr);
}

TEST(RenderAnnotOrField, RefusesBadRequestsWithTheEnginesErrors) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_annot_bad.pdf"));
  Tarvoni::TPDFBitmap bmp;
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  EXPECT_EQ(std::uint32_t(Tarvoni::RenderAnnotOrField(doc.pdf, doc.annot, true, 0, identity, 0, pxfRGB, 0, &bmp)),
            0xFBFFFF9Cu);  // no open page
  ASSERT_EQ(Tarvoni::EditPage(doc.pdf, 1), 1);
  EXPECT_EQ(std::uint32_t(Tarvoni::RenderAnnotOrField(doc.pdf, 99, true, 0, identity, 0, pxfRGB, 0, &bmp)), 0xF7FFFF74u);
  EXPECT_EQ(std::uint32_t(Tarvoni::RenderAnnotOrField(doc.pdf, 0, false, 0, identity, 0, pxfRGB, 0, &bmp)), 0xF7FFFF74u);
  EXPECT_EQ(std::uint32_t(Tarvoni::RenderAnnotOrField(doc.pdf, doc.annot, true, 0, identity, 0, 9, 0, &bmp)), 0xF7FFFF16u);
  EXPECT_EQ(std::uint32_t(Tarvoni::RenderAnnotOrField(doc.pdf, doc.annot, true, 0, identity, 0, pxfRGB, 0, nullptr)),
            0xF7FFFF18u);
  const double huge[6] = {1e6, 0, 0, 1e6, 0, 0};
  EXPECT_EQ(std::uint32_t(Tarvoni::RenderAnnotOrField(doc.pdf, doc.annot, true, 0, huge, 0, pxfRGB, 0, &bmp)), 0xF7FFFF8Du);
  // Gray works; a hidden annotation is not drawn.
  EXPECT_EQ(Tarvoni::RenderAnnotOrField(doc.pdf, doc.annot, true, 0, identity, 0, pxfGray, 0, &bmp), 0);
  EXPECT_EQ(bmp.Stride, 60);
  ASSERT_EQ(Tarvoni::SetAnnotFlagsEx(doc.pdf, doc.annot, 2), 1);
  EXPECT_EQ(Tarvoni::RenderAnnotOrField(doc.pdf, doc.annot, true, 0, identity, 0, pxfRGB, 0, &bmp), 1);
  ASSERT_EQ(Tarvoni::EndPage(doc.pdf), 1);
}

// Only the appearance of the state asked for is drawn (the square has a
// normal appearance only), and fields made on the open page get theirs
// built before they are drawn.
TEST(RenderAnnotOrField, DrawsTheStateAskedForAndBuildsTheAppearancesOfNewFields) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_annot_states.pdf"));
  ASSERT_EQ(Tarvoni::EditPage(doc.pdf, 1), 1);
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  Tarvoni::TPDFBitmap bmp;
  EXPECT_EQ(Tarvoni::RenderAnnotOrField(doc.pdf, doc.annot, true, Tarvoni::asNormal, identity, 0, pxfRGB, 0, &bmp), 0);
  for (const std::int32_t state : {1, 2, 7})
    EXPECT_EQ(Tarvoni::RenderAnnotOrField(doc.pdf, doc.annot, true, state, identity, 0, pxfRGB, 0, &bmp), 2) << state;
  const std::int32_t text = doc.pdf->CreateTextField("name", -1, false, 0, 10, 100, 120, 30);
  ASSERT_GE(text, 0);
  ASSERT_GE(doc.pdf->SetTextFieldValueA(text, "Hello", nullptr, 0), 0);
  const std::int32_t box = doc.pdf->CreateCheckBox("box", "Yes", true, -1, 150, 100, 20, 20);
  ASSERT_GE(box, 0);
  for (const std::int32_t field : {text, box}) {
    SCOPED_TRACE(field);
    ASSERT_EQ(Tarvoni::RenderAnnotOrField(doc.pdf, field, false, Tarvoni::asNormal, identity, 0, pxfGray, 0, &bmp), 0);
    ASSERT_NE(bmp.Buffer, nullptr);
    int dark = 0;
    for (int y = 0; y < bmp.Height; ++y)
      for (int x = 0; x < bmp.Width; ++x) dark += bmp.Buffer[std::size_t(y) * bmp.Stride + x] < 100;
    EXPECT_GT(dark, 10);  // the value's glyphs, the check mark
  }
  ASSERT_EQ(Tarvoni::EndPage(doc.pdf), 1);
}

bool ErrLogHas(Tarvoni::IPDF* pdf, const std::string& text) {
  const std::int32_t n = Tarvoni::GetErrLogMessageCount(pdf);
  for (std::int32_t i = 0; i < n; ++i) {
    Tarvoni::TErrLogRecord r{};
    r.StructSize = sizeof r;
    if (Tarvoni::GetErrLogMessage(pdf, i, &r) && r.Message && std::string(r.Message).find(text) != std::string::npos)
      return true;
  }
  return false;
}

// A picture is drawn across its whole width up to 32767 pixels; a wider
// one, whose right part the rasterizer cannot reach, is refused with an
// error and left as it was instead of staying blank with success.
TEST(RenderPage, PicturesWiderThanTheRasterizerReachesAreRefused) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_wide.pdf"));
  for (const std::uint32_t width : {32767u, 32768u}) {
    SCOPED_TRACE(width);
    Buffer b(width, 2, 3);
    Tarvoni::TRasterImageRecord o = Options(0);  // fit to the width: the top rows are white page
    const bool drawn = width <= 32767;
    EXPECT_EQ(RenderInto(doc, b, pxfRGB, o), drawn);
    for (const std::uint32_t x : {0u, width / 2, width - 1})
      EXPECT_EQ(b.Pixel(x, 1)[0], drawn ? 0xFF : 0x55) << x;
    if (!drawn) EXPECT_EQ(static_cast<std::uint32_t>(static_cast<Tarvoni::CPDF*>(doc.pdf)->LastError()), 0xF7FFFF8Du);
  }
}

TEST(CreateRasterizer, RefusesMissingMemoryShortRowsAndUnknownFormats) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_bad.pdf"));
  std::vector<std::uint8_t> mem(64 * 64 * 4);
  EXPECT_EQ(Tarvoni::CreateRasterizer(doc.pdf, nullptr, nullptr, 64, 64, 192, pxfRGB), nullptr);
  EXPECT_TRUE(ErrLogHas(doc.pdf, "Pointer cannot be NULL!"));
  EXPECT_EQ(Tarvoni::CreateRasterizer(doc.pdf, nullptr, mem.data(), 64, 64, 100, pxfRGB), nullptr);  // rows of 192 bytes needed
  EXPECT_EQ(Tarvoni::CreateRasterizer(doc.pdf, nullptr, mem.data(), 70000, 64, 210000, pxfRGB), nullptr);  // too wide
  EXPECT_EQ(Tarvoni::CreateRasterizer(doc.pdf, nullptr, mem.data(), 64, 64, 256, 11), nullptr);
  EXPECT_EQ(Tarvoni::CreateRasterizer(nullptr, nullptr, mem.data(), 64, 64, 192, pxfRGB), nullptr);
  EXPECT_EQ(Tarvoni::CreateRasterizerEx(doc.pdf, 0, 64, 64, pxfRGB), nullptr);
  // With a device context the rasterizer draws into rows of its own.
  Tarvoni::RasterizerHandle own = Tarvoni::CreateRasterizerEx(doc.pdf, 1, 64, 64, pxfRGB);
  ASSERT_NE(own, nullptr);
  Tarvoni::TRasterImageRecord o = Options(0);
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), own, &o), 1);
  // Null pages, rasterizers and records.
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, nullptr, own, &o), 0);
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), nullptr, &o), 0);
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), own, nullptr), 0);
  EXPECT_EQ(Tarvoni::AttachImageBuffer(nullptr, nullptr, mem.data(), 8, 8, 24), 0);
  EXPECT_EQ(Tarvoni::AttachImageBuffer(own, nullptr, nullptr, 8, 8, 24), 0);
  Tarvoni::DeleteRasterizer(&own);
  Tarvoni::DeleteRasterizer(&own);  // a null handle is left alone
  Tarvoni::DeleteRasterizer(nullptr);
}

// A caller's buffer whose rows are shorter than a row of pixels (RGB rows
// of two bytes a pixel) is refused, and the error log says why, as when a
// rasterizer is created on it; the rasterizer keeps its buffer.
TEST(AttachImageBuffer, RowsTooShortForThePixelsAreRefusedWithTheReason) {
  Doc doc;
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
  std::vector<std::uint8_t> mem(64 * 256);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(doc.pdf, nullptr, mem.data(), 64, 64, 192, pxfRGB);
  ASSERT_NE(ras, nullptr);
  for (const std::int32_t scanline : {128, -128}) {
    EXPECT_EQ(Tarvoni::AttachImageBuffer(ras, nullptr, mem.data(), 64, 64, scanline), 0);
    EXPECT_TRUE(ErrLogHas(doc.pdf, "Scanline length is too short for the specified pixel format!")) << scanline;
    Tarvoni::ClearErrorLog(doc.pdf);
  }
  EXPECT_EQ(Tarvoni::AttachImageBuffer(ras, nullptr, mem.data(), 64, 64, 192), 1);
  Tarvoni::DeleteRasterizer(&ras);
}

TEST(AttachImageBuffer, RowTableOfANegativeScanlineRunsLastRowFirst) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_rows.pdf"));
  Buffer first(200, 150, 3), second(200, 150, 3);
  std::vector<std::uint8_t*> rows(150);
  for (std::uint32_t y = 0; y < 150; ++y) rows[y] = second.bytes.data() + std::size_t(y) * std::size_t(second.stride);
  Tarvoni::RasterizerHandle ras =
      Tarvoni::CreateRasterizer(doc.pdf, nullptr, first.bytes.data(), 200, 150, first.stride, pxfRGB);
  ASSERT_NE(ras, nullptr);
  ASSERT_EQ(Tarvoni::AttachImageBuffer(ras, rows.data(), nullptr, 200, 150, -second.stride), 1);
  Tarvoni::TRasterImageRecord o = Options(0);
  ASSERT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &o), 1);
  Tarvoni::DeleteRasterizer(&ras);
  // The earlier buffer is untouched; the green rectangle (page y 10..70) is
  // at the top of the rows because they were handed over last row first.
  EXPECT_EQ(first.bytes[0], 0x55);
  EXPECT_GT(second.Pixel(50, 30)[1], 120);
  EXPECT_LT(second.Pixel(50, 30)[0], 80);
  EXPECT_EQ(second.Pixel(150, 149 - 30)[1], 255);
}

TEST(AddRasImage, EncodesTheRasterizersPictureIntoTheOpenImage) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_add.pdf"));
  Buffer b(200, 150, 3);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(doc.pdf, nullptr, b.bytes.data(), 200, 150, b.stride, pxfRGB);
  ASSERT_NE(ras, nullptr);
  Tarvoni::TRasterImageRecord o = Options(0);
  ASSERT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &o), 1);
  EXPECT_EQ(Tarvoni::AddRasImage(doc.pdf, ras, 0), 0);  // no image output open
  EXPECT_EQ(Tarvoni::AddRasImage(doc.pdf, nullptr, 0), 0);
  const std::string png = TmpPath("rasterizer_add.png");
  ASSERT_EQ(Tarvoni::CreateImageA(doc.pdf, png.c_str(), 2), 1);
  ASSERT_EQ(Tarvoni::AddRasImage(doc.pdf, ras, 0), 1) << Tarvoni::GetErrorMessage(doc.pdf);
  ASSERT_EQ(Tarvoni::CloseImage(doc.pdf), 1);
  Tarvoni::DeleteRasterizer(&ras);
  const render_compare::Picture file = render_compare::ReadPNG(png);
  ASSERT_EQ(file.width, 200);
  ASSERT_EQ(file.height, 150);
  EXPECT_EQ(std::memcmp(file.data.data() + 600 * 75, b.bytes.data() + std::size_t(b.stride) * 75, 600), 0);
}

// The update callback aborts the rendering after its first report.
std::int32_t AbortOnUpdate(void* user, std::int32_t*) {
  Tarvoni::AbortRendering(static_cast<Tarvoni::RasterizerHandle>(user));
  return 0;
}

TEST(RenderPage, AbortFromTheUpdateCallbackEndsTheRendering) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_abort.pdf"));
  Buffer b(200, 150, 3);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(doc.pdf, nullptr, b.bytes.data(), 200, 150, b.stride, pxfRGB);
  ASSERT_NE(ras, nullptr);
  Tarvoni::TRasterImageRecord o = Options(0);
  o.OnUpdateWindow = &AbortOnUpdate;
  o.UserData = ras;
  o.UpdateOnPathCount = 1;
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &o), 0);
  // The next rendering starts afresh.
  Tarvoni::TRasterImageRecord again = Options(0);
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &again), 1);
  Tarvoni::DeleteRasterizer(&ras);
}

// An aborted page is left as it was when the abort came: the end-of-page
// compositing over white does not run, so untouched pixels stay transparent.
TEST(RenderPage, AnAbortedPageIsNotCompositedOnWhite) {
  constexpr std::int32_t pxfRGBA = 4;
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_abort_composite.pdf"));
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "aborted" : "whole page");
    Buffer b(200, 150, 4);
    Tarvoni::RasterizerHandle ras =
        Tarvoni::CreateRasterizer(doc.pdf, nullptr, b.bytes.data(), 200, 150, b.stride, pxfRGBA);
    ASSERT_NE(ras, nullptr);
    Tarvoni::TRasterImageRecord o;
    o.InitWhite = 1;
    o.Flags = Tarvoni::rfCompositeWhite;
    if (abort) {
      o.OnUpdateWindow = &AbortOnUpdate;
      o.UserData = ras;
      o.UpdateOnPathCount = 1;
    }
    EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &o), abort ? 0 : 1);
    Tarvoni::DeleteRasterizer(&ras);
    const std::uint8_t* corner = b.Pixel(199, 0, 4);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[3], abort ? 0 : 255);
  }
}

// A multi-threaded caller may ask for the abort before its worker begins
// the page: the page is then not drawn at all, and the request is used up,
// so that the following rendering draws the whole page.
TEST(RenderPage, AbortBeforeTheRenderingStartsIsHonouredOnce) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_early_abort.pdf"));
  Buffer b(200, 150, 3);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(doc.pdf, nullptr, b.bytes.data(), 200, 150, b.stride, pxfRGB);
  ASSERT_NE(ras, nullptr);
  Tarvoni::AbortRendering(ras);
  Tarvoni::TRasterImageRecord o = Options(0);
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &o), 0);
  const std::vector<std::uint8_t> untouched(b.bytes.size(), 0x55);
  EXPECT_TRUE(b.bytes == untouched) << "the aborted page left the caller's pixels alone";
  Tarvoni::TRasterImageRecord again = Options(0);
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &again), 1);
  const std::uint8_t* green = b.Pixel(40, 110);  // inside the rectangle, rows run top-down
  EXPECT_EQ(green[0], 0x20);
  EXPECT_EQ(green[1], 0xA0);
  EXPECT_EQ(green[2], 0x20);
  Tarvoni::DeleteRasterizer(&ras);
}

// The worker says when it has begun drawing; it does not wait for the abort.
std::int32_t NoteStarted(void* user, std::int32_t*) {
  static_cast<std::atomic<int>*>(user)->fetch_add(1, std::memory_order_relaxed);
  return 0;
}

TEST(RenderPage, AbortFromAnotherThreadEndsARenderingInProgress) {
  // Many wide stroked circles at a high resolution: rendering takes far
  // longer than the abort needs to arrive.
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  Tarvoni::SetLineWidth(pdf, 9);
  constexpr int kPaths = 6000;
  for (int i = 0; i < kPaths; ++i) Tarvoni::DrawCircle(pdf, 100 + i % 400, 100 + i % 640, 80, fmFillStroke);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  Buffer b(1240, 1754, 3);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(pdf, nullptr, b.bytes.data(), b.width, b.height, b.stride, pxfRGB);
  ASSERT_NE(ras, nullptr);
  std::atomic<int> updates{0};
  Tarvoni::TRasterImageRecord o = Options(0);
  o.OnUpdateWindow = &NoteStarted;
  o.UserData = &updates;
  o.UpdateOnPathCount = 1;
  std::int32_t result = 2;
  std::thread worker([&] { result = Tarvoni::RenderPage(pdf, Tarvoni::GetPageObject(pdf, 1), ras, &o); });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (updates.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::yield();
  Tarvoni::AbortRendering(ras);
  worker.join();
  EXPECT_EQ(result, 0) << "the aborted rendering reports failure";
  EXPECT_GT(updates.load(), 0);
  EXPECT_LT(updates.load(), kPaths) << "drawing stopped before the last path";
  Tarvoni::DeleteRasterizer(&ras);
  Tarvoni::DeletePDF(pdf);
}

// A caller's buffer that cannot take the format is refused with the reason
// in the error log: gray with alpha is no format of caller buffers, rows
// shorter than a row of pixels cannot be drawn into, and an unknown format
// has its own message.
TEST(CreateRasterizer, TheErrorLogNamesWhyACallerBufferIsRefused) {
  constexpr std::int32_t pxfGrayA = 8;
  const struct {
    std::int32_t scanline, pixFmt;
    const char* message;
  } cases[] = {
      {128, pxfGrayA, "Pixel format is not supported by this encoder!"},
      {100, pxfRGB, "Scanline length is too short for the specified pixel format!"},
      {-100, pxfRGB, "Scanline length is too short for the specified pixel format!"},
      {256, 11, "Pixel format is not supported by this encoder!"},
  };
  std::vector<std::uint8_t> mem(64 * 256);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Doc doc;
    ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
    EXPECT_EQ(Tarvoni::CreateRasterizer(doc.pdf, nullptr, mem.data(), 64, 64, c.scanline, c.pixFmt), nullptr);
    EXPECT_TRUE(ErrLogHas(doc.pdf, c.message));
  }
  // Rows of exactly one row of pixels are enough.
  Doc doc;
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(doc.pdf, nullptr, mem.data(), 64, 64, 192, pxfRGB);
  EXPECT_NE(ras, nullptr);
  Tarvoni::DeleteRasterizer(&ras);
}

// The flat pixel size takes the page as a pointer: a null page, or a
// missing output, leaves the outputs as they were.
TEST(CalcPagePixelSize, FlatEntryAcceptsANullPage) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_pixel_size.pdf"));
  std::int32_t w = -7, h = -7;
  Tarvoni::CalcPagePixelSize(nullptr, 0, 1.0f, 800, 600, 0, &w, &h);
  EXPECT_EQ(w, -7);
  EXPECT_EQ(h, -7);
  const Tarvoni::CPDFPage* page = Tarvoni::GetPageObject(doc.pdf, 1);
  ASSERT_NE(page, nullptr);
  Tarvoni::CalcPagePixelSize(page, 0, 1.0f, 800, 600, 0, &w, nullptr);
  EXPECT_EQ(w, -7);
  Tarvoni::CalcPagePixelSize(page, 0, 1.0f, 800, 600, 0, &w, &h);  // fit the width
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
}

std::int32_t CountError(const void* data, std::int32_t, const char*, std::int32_t) {
  ++*static_cast<int*>(const_cast<void*>(data));
  return 0;
}

// A rasterizer that cannot be made leaves its reason in the error log
// only: it is no error of the document, which the error callback would
// hear of (and a fatal one would end).
TEST(CreateRasterizer, AFailureReachesTheErrorLogOnly) {
  Doc doc;
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
  int callbacks = 0;
  doc.pdf->SetOnErrorProc(&callbacks, CountError);
  EXPECT_EQ(Tarvoni::CreateRasterizer(doc.pdf, nullptr, nullptr, 64, 64, 192, pxfRGB), nullptr);
  EXPECT_EQ(callbacks, 0);
  EXPECT_TRUE(ErrLogHas(doc.pdf, "Pointer cannot be NULL!"));
  EXPECT_EQ(static_cast<Tarvoni::CPDF*>(doc.pdf)->LastError(), 0);
  doc.pdf->SetOnErrorProc(nullptr, nullptr);
}

// A page whose content breaks off with an error: RenderPage returns the
// error's code and the error log holds that error's own message.
TEST(RenderPage, AContentErrorIsLoggedWithItsOwnMessage) {
  const std::string file = TmpPath("rasterizer_content_error.pdf");
  WriteFile(file, one_page_file::PageFile("1 0 0 rg 0 0 50 50 re f q q q ] >> } 0 0 1 rg 50 50 50 50 re f", "", {}));
  Doc doc;
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::OpenImportFileA(doc.pdf, file.c_str(), 0, nullptr), 0);
  Tarvoni::ImportPDFFile(doc.pdf, 1, 1.0, 1.0);
  Buffer b(200, 200, 3);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(doc.pdf, nullptr, b.bytes.data(), 200, 200, b.stride, pxfRGB);
  ASSERT_NE(ras, nullptr);
  Tarvoni::TRasterImageRecord o = Options(0);
  auto& engine = *static_cast<Tarvoni::CPDF*>(doc.pdf);
  EXPECT_EQ(engine.RenderPage(engine.GetPageObject(1), ras, &o), static_cast<std::int32_t>(0xF7FFFF1Au));
  Tarvoni::DeleteRasterizer(&ras);
  EXPECT_TRUE(ErrLogHas(doc.pdf, "Content stream contains undefined operators!"));
  EXPECT_EQ(b.Pixel(25, 175)[1], 0);  // the red square before the error is drawn
}

// A rasterizer that cannot be made leaves one entry in the error log and
// nothing else: the error callback is not called and the engine's error
// state stays as it was, through the flat entries and the interface alike.
TEST(CreateRasterizer, AFailureGoesToTheErrorLogOnly) {
  constexpr std::int32_t pxfGrayA = 8;
  std::vector<std::uint8_t> mem(64 * 256);
  Doc doc;
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
  int reported = 0;
  ASSERT_EQ(Tarvoni::SetOnErrorProc(doc.pdf, &reported, CountError), 1);
  const struct {
    const char* name;
    Tarvoni::RasterizerHandle (*make)(Tarvoni::IPDF*, std::uint8_t*);
  } cases[] = {
      {"no memory", [](Tarvoni::IPDF* p, std::uint8_t*) { return Tarvoni::CreateRasterizer(p, nullptr, nullptr, 64, 64, 192, pxfRGB); }},
      {"gray with alpha", [](Tarvoni::IPDF* p, std::uint8_t* m) { return Tarvoni::CreateRasterizer(p, nullptr, m, 64, 64, 128, pxfGrayA); }},
      {"short rows", [](Tarvoni::IPDF* p, std::uint8_t* m) { return Tarvoni::CreateRasterizer(p, nullptr, m, 64, 64, 100, pxfRGB); }},
      {"unknown format", [](Tarvoni::IPDF* p, std::uint8_t* m) { return Tarvoni::CreateRasterizer(p, nullptr, m, 64, 64, 256, 11); }},
      {"no device context", [](Tarvoni::IPDF* p, std::uint8_t*) { return Tarvoni::CreateRasterizerEx(p, 0, 64, 64, pxfRGB); }},
      {"interface", [](Tarvoni::IPDF* p, std::uint8_t* m) { return p->CreateRasterizer(nullptr, m, 64, 64, 100, pxfRGB); }},
      {"interface, device context", [](Tarvoni::IPDF* p, std::uint8_t*) { return p->CreateRasterizerEx(1, 0, 64, pxfRGB); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t logged = Tarvoni::GetErrLogMessageCount(doc.pdf);
    EXPECT_EQ(c.make(doc.pdf, mem.data()), nullptr);
    EXPECT_EQ(Tarvoni::GetErrLogMessageCount(doc.pdf), logged + 1);
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(static_cast<Tarvoni::CPDF*>(doc.pdf)->LastError(), 0);
  }
}

std::int32_t NoteUpdate(void* user, std::int32_t* rect) {
  auto* rects = static_cast<std::vector<std::vector<std::int32_t>>*>(user);
  rects->push_back({rect[0], rect[1], rect[2], rect[3]});
  return 0;
}

// The update at the end of a page shows the host the whole output, also
// when the page drew little or nothing since the last update.
TEST(RenderPage, TheFinalUpdateCoversTheWholeOutput) {
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "a small rectangle drawn" : "nothing drawn");
    Doc doc;
    ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
    ASSERT_EQ(Tarvoni::SetPageWidth(doc.pdf, kPageW), 1);
    ASSERT_EQ(Tarvoni::SetPageHeight(doc.pdf, kPageH), 1);
    ASSERT_EQ(Tarvoni::Append(doc.pdf), 1);
    if (drawn) Tarvoni::Rectangle(doc.pdf, 10, 10, 10, 10, fmFill);
    ASSERT_EQ(Tarvoni::EndPage(doc.pdf), 1);
    Buffer b(200, 150, 3);
    Tarvoni::RasterizerHandle ras =
        Tarvoni::CreateRasterizer(doc.pdf, nullptr, b.bytes.data(), b.width, b.height, b.stride, pxfRGB);
    ASSERT_NE(ras, nullptr);
    std::vector<std::vector<std::int32_t>> rects;
    Tarvoni::TRasterImageRecord o;
    o.InitWhite = 1;
    o.Flags = Tarvoni::rfSkipUpdateBG;  // the background alone marks nothing
    o.OnUpdateWindow = &NoteUpdate;
    o.UserData = &rects;
    EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &o), 1);
    Tarvoni::DeleteRasterizer(&ras);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects.back(), (std::vector<std::int32_t>{0, 0, 200, 150}));
    if (drawn) {
      EXPECT_EQ(b.Pixel(15, 135)[0], 0);
    }
  }
}

// Text drawn left of a clip rectangle paints nothing, but its glyph box,
// cut to the clip box, joins the rectangle the host is shown next: with an
// update after every second path, the update that follows the two filled
// rectangles inside the clip starts at the clip's left edge (x 100) and
// reaches up to the glyph's rows (about 86 to 100), above the rectangles
// (rows 120 to 180). The text is Nimbus Sans, embedded.
TEST(RenderPage, GlyphsOutsideTheClipJoinTheNextUpdateRectangle) {
  const std::string program = ReadFile(test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1"));
  const std::size_t length1 = program.find("eexec") + 6;
  const std::string file = TmpPath("rasterizer_glyph_outside_clip.pdf");
  WriteFile(file,
            one_page_file::PageFile(
                "q 100 0 100 200 re W n BT /F1 14 Tf 10 100 Td (AAA) Tj ET "
                "0 0 1 rg 120 40 40 40 re f 130 20 10 10 re f Q",
                "/Font << /F1 5 0 R >>",
                {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular /FirstChar 65 "
                     "/LastChar 65 /Widths [667] /FontDescriptor 6 0 R >>"},
                 {6, "<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags 32 /FontBBox [-200 -300 "
                     "1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>"},
                 {7, one_page_file::Stream("/Length1 " + std::to_string(length1) + " /Length2 " +
                                               std::to_string(program.size() - length1) + " /Length3 0",
                                           program)}}));
  ASSERT_TRUE(QpdfCheck(file));
  Doc doc;
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::OpenImportFileA(doc.pdf, file.c_str(), 0, nullptr), 0);
  ASSERT_EQ(Tarvoni::ImportPDFFile(doc.pdf, 1, 1.0, 1.0), 1);
  Buffer b(200, 200, 3);
  Tarvoni::RasterizerHandle ras =
      Tarvoni::CreateRasterizer(doc.pdf, nullptr, b.bytes.data(), b.width, b.height, b.stride, pxfRGB);
  ASSERT_NE(ras, nullptr);
  std::vector<std::vector<std::int32_t>> rects;
  Tarvoni::TRasterImageRecord o;
  o.InitWhite = 1;
  o.Flags = Tarvoni::rfSkipUpdateBG;
  o.OnUpdateWindow = &NoteUpdate;
  o.UserData = &rects;
  o.UpdateOnPathCount = 1;
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &o), 1);
  Tarvoni::DeleteRasterizer(&ras);
  EXPECT_EQ(b.Pixel(14, 95)[0], 255);  // the glyphs are clipped away
  EXPECT_EQ(b.Pixel(140, 140)[0], 0);  // the rectangles are drawn
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0][0], 100);
  EXPECT_LT(rects[0][1], 100);
  EXPECT_GE(rects[0][1], 80);
  EXPECT_GE(rects[0][2], 159);
  EXPECT_GE(rects[0][3], 179);
}

// A page whose whole area is one 64 x 64 RGB image (4096 units of image work).
void MakeImagePage(Doc& doc) {
  const std::string file = TmpPath("rasterizer_image_page.pdf");
  const std::string pixels(64 * 64 * 3, '\x40');
  WriteFile(file, one_page_file::PageFile(
                      "q 200 0 0 200 0 0 cm /Im0 Do Q", "/XObject << /Im0 5 0 R >>",
                      {{5, one_page_file::Stream("/Type /XObject /Subtype /Image /Width 64 /Height 64 "
                                                 "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                                 pixels)}}));
  ASSERT_TRUE(QpdfCheck(file));
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::OpenImportFileA(doc.pdf, file.c_str(), 0, nullptr), 0);
  ASSERT_EQ(Tarvoni::ImportPDFFile(doc.pdf, 1, 1.0, 1.0), 1);
}

// The image coverage of the options paces host updates: once the image
// work passes coverage x 1000000 units the host sees the image before the
// page ends; without a coverage only the final update comes. A device
// context takes the place of the callback: it is never called.
TEST(RenderPage, ImageCoveragePacesHostUpdatesUnlessADeviceContextIsGiven) {
  const struct {
    const char* name;
    float coverage;
    std::uintptr_t deviceContext;
    std::size_t updates;
  } cases[] = {
      {"no coverage", 0.0f, 0, 1},
      {"coverage below the image's work", 0.001f, 0, 2},
      {"coverage above the image's work", 0.01f, 0, 1},
      {"device context", 0.001f, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc;
    MakeImagePage(doc);
    Buffer b(200, 200, 3);
    Tarvoni::RasterizerHandle ras =
        Tarvoni::CreateRasterizer(doc.pdf, nullptr, b.bytes.data(), b.width, b.height, b.stride, pxfRGB);
    ASSERT_NE(ras, nullptr);
    std::vector<std::vector<std::int32_t>> rects;
    Tarvoni::TRasterImageRecord o;
    o.InitWhite = 1;
    o.Flags = Tarvoni::rfSkipUpdateBG;
    o.OnUpdateWindow = &NoteUpdate;
    o.UserData = &rects;
    o.UpdateOnImageCoverage = c.coverage;
    auto& engine = *static_cast<Tarvoni::CPDF*>(doc.pdf);
    EXPECT_EQ(engine.RenderPageEx(c.deviceContext, nullptr, nullptr, engine.GetPageObject(1), ras, &o), 0);
    Tarvoni::DeleteRasterizer(&ras);
    EXPECT_EQ(o.NumImages, 1);
    EXPECT_EQ(b.Pixel(100, 100)[0], 0x40);
    EXPECT_EQ(rects.size(), c.updates);
    if (c.updates == 2 && rects.size() == 2) {
      EXPECT_EQ(rects[0], (std::vector<std::int32_t>{0, 0, 200, 200}));
    }
  }
}

// A rasterizer gets a new output of the size asked, of its own, in its pixel
// format, whether it drew into the caller's memory or its own; sizes that
// make no picture are refused and leave the output as it was.
TEST(ResizeBitmap, GivesTheRasterizerAnOutputOfTheNewSize) {
  Doc doc;
  MakePage(doc, TmpPath("rasterizer_resize.pdf"));
  std::vector<std::uint8_t> mem(20 * 40 * 3);
  Tarvoni::RasterizerHandle caller = Tarvoni::CreateRasterizer(doc.pdf, nullptr, mem.data(), 20, 40, 60, pxfRGB);
  Tarvoni::RasterizerHandle own = Tarvoni::CreateRasterizerEx(doc.pdf, 1, 64, 64, pxfGray);
  for (Tarvoni::RasterizerHandle ras : {caller, own}) {
    ASSERT_NE(ras, nullptr);
    const struct {
      std::int32_t width, height, result;
      std::uint32_t outWidth, outHeight;
    } cases[] = {{30, 30, 1, 30, 30}, {0, 30, 0, 30, 30}, {30, -1, 0, 30, 30}, {70000, 5, 0, 30, 30}, {7, 300, 1, 7, 300}};
    for (const auto& c : cases) {
      EXPECT_EQ(Tarvoni::ResizeBitmap(ras, 0, c.width, c.height), c.result) << c.width << "x" << c.height;
      EXPECT_EQ(ras->Output().Width(), c.outWidth);
      EXPECT_EQ(ras->Output().RowCount(), c.outHeight);
    }
    // The new output takes a page.
    Tarvoni::TRasterImageRecord o = Options(0);
    EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &o), 1);
    Tarvoni::DeleteRasterizer(&ras);
  }
  EXPECT_EQ(Tarvoni::ResizeBitmap(nullptr, 0, 30, 30), 0);
}

} // namespace render_rasterizer_test
