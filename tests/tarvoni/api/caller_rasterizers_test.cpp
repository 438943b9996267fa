// Rasterizers on the caller's memory: what a creation without memory is
// told, outputs of no pixel, and when a page writes its counts into the
// caller's options.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/api/pdf_render_types.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/render/raster_text_hook.h"

namespace caller_rasterizers_test {

using engineobj_test::QpdfCheck;
using engineobj_test::TmpPath;
using engineobj_test::WriteFile;
using one_page_file::Stream;

constexpr std::int32_t pxf1Bit = 0, pxfRGB = 2, pxfRGBA = 4, pxfGrayA = 8, pxfCMYK = 9;

struct Doc {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ~Doc() { Tarvoni::DeletePDF(pdf); }
};

// A document holding page 1 of a 200 x 200 file with this content and
// these resources (the file passes qpdf --check), imported as a page, so
// that the content runs as the page's own.
void ImportPage(Doc& doc, const std::string& name, const std::string& content, const std::string& resources = "",
                const std::vector<ReaderTest::TObject>& others = {}) {
  const std::string file = TmpPath(name);
  WriteFile(file, one_page_file::PageFile(content, resources, others));
  ASSERT_TRUE(QpdfCheck(file));
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
  Tarvoni::SetImportFlags(doc.pdf, Tarvoni::GetImportFlags(doc.pdf) | Tarvoni::ifImportAsPage);
  ASSERT_EQ(Tarvoni::OpenImportFileA(doc.pdf, file.c_str(), 0, nullptr), 0);
  ASSERT_GT(Tarvoni::ImportPDFFile(doc.pdf, 1, 1.0, 1.0), 0);
}

std::string LastLogMessage(Tarvoni::IPDF* pdf) {
  const std::int32_t n = Tarvoni::GetErrLogMessageCount(pdf);
  Tarvoni::TErrLogRecord r{};
  r.StructSize = sizeof r;
  if (n <= 0 || !Tarvoni::GetErrLogMessage(pdf, n - 1, &r) || !r.Message) return "";
  return r.Message;
}

// Without rows and buffer there is nothing to draw into, and that is what
// the caller is told, whatever format it names; a device context's own rows
// are likewise settled (their size checked) before the format.
TEST(CallerRasterizers, MissingMemoryIsReportedBeforeTheFormat) {
  const struct {
    std::uintptr_t deviceContext;
    std::uint32_t width;
    std::int32_t pixFmt;
    const char* message;
  } cases[] = {
      {0, 100, pxfRGB, "Pointer cannot be NULL!"},
      {0, 100, pxfGrayA, "Pointer cannot be NULL!"},
      {0, 100, 11, "Pointer cannot be NULL!"},
      {0, 100, -1, "Pointer cannot be NULL!"},
      {1, 0, 11, "Invalid value!"},
      {1, 100, 11, "Pixel format is not supported by this encoder!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.deviceContext) + " " + std::to_string(c.pixFmt));
    Doc doc;
    ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
    const std::int32_t logged = Tarvoni::GetErrLogMessageCount(doc.pdf);
    Tarvoni::RasterizerHandle ras =
        c.deviceContext ? Tarvoni::CreateRasterizerEx(doc.pdf, c.deviceContext, c.width, 100, c.pixFmt)
                        : Tarvoni::CreateRasterizer(doc.pdf, nullptr, nullptr, c.width, 100, 300, c.pixFmt);
    EXPECT_EQ(ras, nullptr);
    EXPECT_EQ(Tarvoni::GetErrLogMessageCount(doc.pdf), logged + 1);
    EXPECT_EQ(LastLogMessage(doc.pdf), c.message);
  }
}

// A page that exercises every painter: fills, a dashed stroke, an image, a
// shading, a tiling pattern, a transparency group under a soft mask, a
// blend mode, text and a text clip.
const char* const kBusyContent =
    "q 0 0 1 rg 10 10 80 60 re f Q\n"
    "q 4 w [3 2] 1 d 1 J 0 G 10 150 m 190 150 l S Q\n"
    "q 50 0 0 50 100 100 cm /Im1 Do Q\n"
    "q 20 20 60 60 re W n /Sh1 sh Q\n"
    "q /Pattern cs /P1 scn 120 20 60 60 re f Q\n"
    "q /GS1 gs /Fm1 Do Q\n"
    "q /GS2 gs 1 0 0 rg 30 30 100 100 re f Q\n"
    "BT /F1 24 Tf 20 180 Td (Hello) Tj ET\n"
    "BT 7 Tr /F1 30 Tf 20 100 Td (Clip) Tj ET 0 g 0 0 200 200 re f\n";

void ImportBusyPage(Doc& doc, const std::string& name) {
  const std::string image("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12);
  ImportPage(doc, name, kBusyContent,
             "/XObject << /Im1 5 0 R /Fm1 6 0 R >> /Shading << /Sh1 7 0 R >> /Pattern << /P1 8 0 R >> "
             "/ExtGState << /GS1 9 0 R /GS2 << /CA 0.5 /ca 0.5 /BM /Multiply >> >> "
             "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>",
             {{5, Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                         image)},
              {6, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /I true /K true >>",
                         "0 1 0 rg 40 40 120 120 re f")},
              {7, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 80 0] "
                  "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
              {8, Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>",
                         "1 0 0 rg 0 0 5 5 re f")},
              {9, "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 10 0 R >> >>"},
              {10, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >>",
                          "1 g 0 0 100 200 re f")}});
}

std::int32_t CountUpdate(void* user, std::int32_t*) {
  ++*static_cast<int*>(user);
  return 0;
}

// An output of no pixel (a width or a height of 0) is taken, on a buffer
// or a row table, at creation and when attached; a page rendered into it
// with every scaling rule, on white, composited, framed and with host
// updates, succeeds and writes no byte of the caller's memory. Its picture
// makes no image file: none that readers could open would come of it.
TEST(CallerRasterizers, OutputsWithoutPixelsAreTakenAndRenderNothing) {
  Doc doc;
  ImportBusyPage(doc, "busy.pdf");
  Tarvoni::CPDFPage* page = Tarvoni::GetPageObject(doc.pdf, 1);
  ASSERT_NE(page, nullptr);
  constexpr std::int32_t kStride = 64;  // long enough for 10 pixels of every format
  const struct {
    std::uint32_t width, height;
    bool rowTable;
  } sizes[] = {{0, 10, false}, {10, 0, false}, {0, 0, false}, {0, 10, true}, {10, 0, true}};
  for (const auto& size : sizes) {
    for (const std::int32_t pixFmt : {pxf1Bit, pxfRGB, pxfRGBA, pxfCMYK}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (size.rowTable ? " rows" : "") +
                   " format " + std::to_string(pixFmt));
      std::vector<std::uint8_t> memory(std::size_t(kStride) * 11, 0x55);
      // A row table of no rows is still a table (never a null pointer).
      std::vector<unsigned char*> rows(size.height + 1, memory.data());
      for (std::uint32_t y = 0; y < size.height; ++y) rows[y] = memory.data() + std::size_t(y) * kStride;
      Tarvoni::RasterizerHandle ras =
          size.rowTable ? Tarvoni::CreateRasterizer(doc.pdf, rows.data(), nullptr, size.width, size.height, kStride, pixFmt)
                        : Tarvoni::CreateRasterizer(doc.pdf, nullptr, memory.data(), size.width, size.height, kStride, pixFmt);
      ASSERT_NE(ras, nullptr) << LastLogMessage(doc.pdf);
      for (std::int32_t defScale = 0; defScale < 4; ++defScale) {
        for (const bool clipRect : {false, true}) {
          int updates = 0;
          Tarvoni::TRasterImageRecord o;
          o.Flags = Tarvoni::rfCompositeWhite;
          o.InitWhite = 1;
          o.DefScale = defScale;
          o.DrawFrameRect = 1;
          o.FrameColor = 0x00FF00;
          if (clipRect) o.ClipRect[0] = o.ClipRect[1] = 2, o.ClipRect[2] = o.ClipRect[3] = 8;
          o.OnUpdateWindow = &CountUpdate;
          o.UserData = &updates;
          o.UpdateOnPathCount = 1;
          o.UpdateOnImageCoverage = 0.001f;
          EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, page, ras, &o), 1) << defScale << " " << clipRect;
          EXPECT_GT(updates, 0);
        }
      }
      EXPECT_EQ(memory, std::vector<std::uint8_t>(memory.size(), 0x55));
      Tarvoni::DeleteRasterizer(&ras);
    }
  }

  // Attached to a rasterizer that has pixels, such an output is drawn into
  // instead of the old one; attaching the old one again draws there.
  std::vector<std::uint8_t> first(30 * 10, 0x55), empty(kStride * 10, 0x55);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(doc.pdf, nullptr, first.data(), 10, 10, 30, pxfRGB);
  ASSERT_NE(ras, nullptr);
  Tarvoni::TRasterImageRecord o;
  o.InitWhite = 1;
  for (const std::uint32_t width : {0u, 10u}) {
    for (const std::uint32_t height : {10u, 0u}) {
      if (width && height) continue;
      ASSERT_EQ(Tarvoni::AttachImageBuffer(ras, nullptr, empty.data(), width, height, kStride), 1);
      EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, page, ras, &o), 1);
    }
  }
  EXPECT_EQ(first, std::vector<std::uint8_t>(first.size(), 0x55));
  EXPECT_EQ(empty, std::vector<std::uint8_t>(empty.size(), 0x55));
  ASSERT_EQ(Tarvoni::AttachImageBuffer(ras, nullptr, first.data(), 10, 10, 30), 1);
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, page, ras, &o), 1);
  EXPECT_NE(first, std::vector<std::uint8_t>(first.size(), 0x55));

  auto& engine = *static_cast<Tarvoni::CPDF*>(doc.pdf);
  for (const std::int32_t format : {0, 1, 2, 4}) {  // TIFF, JPEG, PNG, BMP
    SCOPED_TRACE(format);
    for (const std::uint32_t width : {0u, 10u}) {
      ASSERT_EQ(Tarvoni::AttachImageBuffer(ras, nullptr, empty.data(), width, 10 - width, kStride), 1);
      ASSERT_EQ(engine.CreateImageA(TmpPath("empty_" + std::to_string(format)).c_str(), format), 0);
      EXPECT_EQ(engine.AddRasImage(ras, 0), static_cast<std::int32_t>(0xF7FFFF8Du));  // "Invalid value!"
      engine.CloseImage();
    }
  }
  Tarvoni::DeleteRasterizer(&ras);
}

// The background fills the pixels of the caller's rows and never the bytes
// after them: rows that are a window into a wider picture leave the
// picture's pixels beside the window as they were.
TEST(CallerRasterizers, TheBackgroundFillsAWindowOfAWiderPictureOnly) {
  Doc doc;
  ImportPage(doc, "empty.pdf", "");
  constexpr std::uint32_t kPictureWidth = 30, kLeft = 10, kWindow = 10, kRows = 10;
  std::vector<std::uint8_t> picture(kPictureWidth * 3 * kRows, 0x55);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(doc.pdf, nullptr, picture.data() + kLeft * 3, kWindow, kRows,
                                                            kPictureWidth * 3, pxfRGB);
  ASSERT_NE(ras, nullptr);
  Tarvoni::TRasterImageRecord o;
  o.InitWhite = 1;
  EXPECT_EQ(Tarvoni::RenderPage(doc.pdf, Tarvoni::GetPageObject(doc.pdf, 1), ras, &o), 1);
  Tarvoni::DeleteRasterizer(&ras);
  for (std::uint32_t y = 0; y < kRows; ++y)
    for (std::uint32_t x = 0; x < kPictureWidth; ++x) {
      const bool inside = x >= kLeft && x < kLeft + kWindow;
      EXPECT_EQ(picture[(y * kPictureWidth + x) * 3], inside ? 0xFF : 0x55) << x << "," << y;
    }
}

// The fifteen counts of the options, in record order.
std::vector<std::int32_t> Counts(const Tarvoni::TRasterImageRecord& o) {
  return {o.NumAnnots,  o.NumBezierCurves, o.NumClipPaths,     o.NumFormFields,  o.NumGlyphs,
          o.NumImages,  o.NumLineTo,       o.NumPaths,         o.NumPatterns,    o.NumRectangles,
          o.NumRestoreGState, o.NumSaveGState, o.NumShadings,  o.NumSoftMasks,   o.NumTextRecords};
}

Tarvoni::RasterizerHandle gAbortTarget = nullptr;

// The text hook asks for the abort: the page stops without a host update.
void AbortOnText(const Tarvoni::TRasterTextRun&) { Tarvoni::AbortRendering(gAbortTarget); }

struct TSeen {
  int updates = 0;
  std::vector<std::int32_t> counts;  // what the options held during the first update
  const Tarvoni::TRasterImageRecord* options = nullptr;
};

// The update callback sees the counts reached so far, then asks for the abort.
std::int32_t AbortOnUpdate(void* user, std::int32_t*) {
  auto* seen = static_cast<TSeen*>(user);
  if (seen->updates++ == 0) seen->counts = Counts(*seen->options);
  Tarvoni::AbortRendering(gAbortTarget);
  return 0;
}

// Only a page that ends writes its counts into the caller's options: a page
// that breaks off with an error or is aborted (by the text hook, or by the
// update callback) leaves the caller's values. An update shows the counts
// reached so far while its callback runs.
TEST(CallerRasterizers, APageThatDoesNotEndLeavesTheCallersCounts) {
  Doc doc;
  ImportPage(doc, "counts.pdf",
             "0 0 1 rg 0 0 50 50 re f 10 10 m 20 20 l S BT /F1 12 Tf 60 60 Td (A) Tj ET 1 0 0 rg 100 100 50 50 re f "
             "q q xyz 0 g 0 0 200 200 re f",
             "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
  Tarvoni::CPDFPage* page = Tarvoni::GetPageObject(doc.pdf, 1);
  ASSERT_NE(page, nullptr);
  const std::vector<std::int32_t> given(15, 4242);
  std::vector<std::uint8_t> memory(200 * 200 * 3, 0x55);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(doc.pdf, nullptr, memory.data(), 200, 200, 600, pxfRGB);
  ASSERT_NE(ras, nullptr);
  gAbortTarget = ras;
  auto& engine = *static_cast<Tarvoni::CPDF*>(doc.pdf);
  enum { kError, kAbortByText, kAbortByUpdate };
  for (const int how : {kError, kAbortByText, kAbortByUpdate}) {
    SCOPED_TRACE(how);
    Tarvoni::TRasterImageRecord o;
    o.InitWhite = 1;
    o.NumAnnots = o.NumBezierCurves = o.NumClipPaths = o.NumFormFields = o.NumGlyphs = 4242;
    o.NumImages = o.NumLineTo = o.NumPaths = o.NumPatterns = o.NumRectangles = 4242;
    o.NumRestoreGState = o.NumSaveGState = o.NumShadings = o.NumSoftMasks = o.NumTextRecords = 4242;
    TSeen seen;
    seen.options = &o;
    if (how == kAbortByText) Tarvoni::SetRasterShowTextProc(&AbortOnText);
    if (how == kAbortByUpdate) {
      o.OnUpdateWindow = &AbortOnUpdate;
      o.UserData = &seen;
      o.UpdateOnPathCount = 1;
    }
    const std::int32_t rc = engine.RenderPage(page, ras, &o);
    Tarvoni::SetRasterShowTextProc(nullptr);
    if (how == kError) {
      EXPECT_LT(rc, -1);  // the undefined operator's error
    } else {
      EXPECT_EQ(rc, -1);
    }
    EXPECT_EQ(Counts(o), given);
    if (how == kAbortByUpdate) {
      EXPECT_EQ(seen.updates, 1);
      ASSERT_EQ(seen.counts.size(), 15u);
      EXPECT_EQ(seen.counts[0], 0);   // no annotation drawn yet
      EXPECT_GE(seen.counts[7], 1);   // at least the path that asked for the update
      EXPECT_LT(seen.counts[7], 4242);
    }
  }
  gAbortTarget = nullptr;
  Tarvoni::DeleteRasterizer(&ras);

  // A page that ends writes its own counts.
  Doc ending;
  ImportPage(ending, "counts_end.pdf", "0 0 1 rg 0 0 50 50 re f 10 10 m 20 20 l S");
  ras = Tarvoni::CreateRasterizer(ending.pdf, nullptr, memory.data(), 200, 200, 600, pxfRGB);
  ASSERT_NE(ras, nullptr);
  Tarvoni::TRasterImageRecord o;
  o.NumPaths = o.NumAnnots = 4242;
  EXPECT_EQ(Tarvoni::RenderPage(ending.pdf, Tarvoni::GetPageObject(ending.pdf, 1), ras, &o), 1);
  EXPECT_EQ(o.NumPaths, 2);
  EXPECT_EQ(o.NumAnnots, 0);
  Tarvoni::DeleteRasterizer(&ras);
}

}  // namespace caller_rasterizers_test
