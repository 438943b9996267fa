// Host programs rendering pages into image files through the main class:
// every page into a folder, one page, one page on a worker thread while the
// host keeps yielding. The pictures agree with poppler's rendering of the
// written file; bad pages and nil folder items give the engine's errors and
// the documented exceptions. Text drawn while rendering reaches the program
// as RasterShowText events of the document object constructed last.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "document_fixture.h"
#include "hand_made_pdf.h"
#include "tarvoni/render/render_compare.h"
#include "font_files.h"

namespace render_file_methods_test {

namespace {

using simhost::Object;
using simhost::String;

constexpr std::int32_t cp1252 = 2, fmFill = 3;
constexpr std::uint32_t kPNG = 2, kRGB = 2;
const char kToImage[] =
    "RenderPageToImage(PageNumber as UInt32, OutFile as folderitem, Resolution as UInt32, Width as UInt32, Height as "
    "UInt32, Flags as UInt32, PixFmt as UInt32, Filter as UInt32, Format as UInt32) as boolean";
const char kToImageMT[] =
    "RenderPageToImageMT(PageNumber as UInt32, OutFile as folderitem, Resolution as UInt32, Width as UInt32, Height "
    "as UInt32, Flags as UInt32, PixFmt as UInt32, Filter as UInt32, Format as UInt32) as boolean";
const char kPDFFile[] =
    "RenderPDFFile(OutFile as folderitem, Resolution as UInt32, Flags as UInt32, PixFmt as UInt32, Filter as UInt32, "
    "Format as UInt32) as boolean";

// The Error events the document raised.
std::vector<std::string> gErrors;
simhost::Runtime* gHost = nullptr;
std::int32_t OnError(Object*, std::int32_t, String* message, std::int32_t) {
  gErrors.push_back(message ? simhost::Runtime::Bytes(message) : "");
  return 0;
}

// What RasterShowText handlers saw.
struct ShownRun {
  std::vector<std::string> texts;
  std::vector<std::string> records;  // the raw bytes of each record
  double before[6] = {}, after[6] = {};
  double width = 0, scaling = 0;
  bool vertical = false;
  std::intptr_t font = 0;
  bool onHostThread = true;
  Object* receiver = nullptr;
};
std::vector<ShownRun> gRuns;
std::thread::id gHostThread;

void ReadMatrix(Object* m, double out[6]) {
  const char* names[6] = {"a", "b", "c", "d", "x", "y"};
  for (int i = 0; i < 6; ++i) {
    const simhost::Value v = gHost->GetProperty(m, names[i]);
    if (const double* d = std::get_if<double>(&v)) out[i] = *d;
  }
}

void OnRasterShowText(Object* self, Object* before, Object* after, Object* records, Object* texts, double width,
                      bool vertical, std::intptr_t font, double scaling) {
  ShownRun run;
  run.receiver = self;
  if (before) ReadMatrix(before, run.before);
  if (after) ReadMatrix(after, run.after);
  for (std::int64_t i = 0; texts && i <= gHost->UBound(texts); ++i) {
    String* s = gHost->ArrayGet<String*>(texts, i);
    run.texts.push_back(s ? gHost->Convert(s, kUTF8) : "");
  }
  for (std::int64_t i = 0; records && i <= gHost->UBound(records); ++i) {
    Object* r = gHost->ArrayGet<Object*>(records, i);
    const simhost::Value text = r ? gHost->GetProperty(r, "Text") : simhost::Value();
    String* const* s = std::get_if<String*>(&text);
    run.records.push_back(s && *s ? simhost::Runtime::Bytes(*s) : "");
    if (s && *s) gHost->Unlock(*s);
  }
  run.width = width;
  run.vertical = vertical;
  run.font = font;
  run.scaling = scaling;
  run.onHostThread = std::this_thread::get_id() == gHostThread;
  gRuns.push_back(run);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

class RenderFileMethods : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    gHost = &host;
    gErrors.clear();
    gRuns.clear();
    gHostThread = std::this_thread::get_id();
    host.AttachEvent(doc, "Error", reinterpret_cast<void*>(&OnError));
  }
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Two 300 x 200 pages of shapes, with Helvetica text when asked; the file is written
  // by Finish().
  void MakeDocument(bool withText = false) {
    pdfPath = TempPath("doc.pdf");
    Object* file = host.NewFolderItem(pdfPath);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    host.Unlock(file);
    for (int page = 0; page < 2; ++page) {
      ASSERT_TRUE(host.Call<bool>(doc, "SetPageWidth", 300.0));
      ASSERT_TRUE(host.Call<bool>(doc, "SetPageHeight", 200.0));
      ASSERT_TRUE(host.Call<bool>(doc, "Append"));
      ASSERT_TRUE(host.Call<bool>(doc, "SetFillColor", std::int32_t(page ? 0x30A030 : 0x2080E0)));
      ASSERT_TRUE(host.Call<bool>(doc, "Rectangle", 20.0, 20.0, 120.0, 80.0, fmFill));
      ASSERT_TRUE(host.Call<bool>(doc, "SetFillColor", std::int32_t(page ? 0x800000 : 0xE0A000)));
      ASSERT_TRUE(host.Call<bool>(doc, "DrawCircle", 220.0, 130.0, 50.0, fmFill));
      if (withText) {
        ASSERT_TRUE(host.Call<bool>(doc, "SetFillColor", std::int32_t(0)));
        ASSERT_GE(
            host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 24.0, true, cp1252), 0);
        ASSERT_TRUE(host.Call<bool>(doc, "WriteTextAnsi", 160.0, 150.0, Text(page ? "Page two" : "Hello")));
      }
      ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    }
  }
  void Finish() { ASSERT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean")); }
  bool ToImage(const char* method, std::uint32_t page, const std::string& path, std::uint32_t dpi = 72,
               std::uint32_t pixFmt = kRGB) {
    Object* item = path.empty() ? nullptr : host.NewFolderItem(path);
    const bool ok = host.Call<bool>(doc, method, page, item, dpi, std::uint32_t(0), std::uint32_t(0), std::uint32_t(0),
                                    pixFmt, std::uint32_t(0), kPNG);
    if (item) host.Unlock(item);
    return ok;
  }
  // How far our PNG is from poppler's page at 72 dpi.
  double PSNRToPoppler(const std::string& png, int page) {
    const std::string ppm = TempPath("poppler" + std::to_string(page));
    test_tools::RunTool("pdftoppm -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                        " -singlefile '" + pdfPath + "' '" + ppm + "'");
    const render_compare::Picture ours = render_compare::ReadPNG(png);
    const rendered_page::Raster theirs = rendered_page::ReadPPM(ppm + ".ppm");
    EXPECT_EQ(ours.width, 300);
    EXPECT_EQ(ours.height, 200);
    return render_compare::PSNR(ours, theirs);
  }

  std::string Message() {
    String* s = host.Call<String*>(doc, "GetErrorMessage as string");
    const std::string text = s ? simhost::Runtime::Bytes(s) : "";
    if (s) host.Unlock(s);
    return text;
  }

  std::string pdfPath;
};

TEST_F(RenderFileMethods, OnePageOnTheHostThreadAndOnAWorkerMatchesPoppler) {
  MakeDocument();
  const std::string one = TempPath("one.png"), mt = TempPath("mt.png");
  ASSERT_TRUE(ToImage(kToImage, 2, one));
  const int yieldsBefore = host.YieldCount();
  ASSERT_TRUE(ToImage(kToImageMT, 2, mt));
  EXPECT_GT(host.YieldCount(), yieldsBefore);  // the host thread kept yielding
  Finish();
  EXPECT_GE(PSNRToPoppler(one, 2), 30.0);
  // The worker thread renders exactly what the host thread renders.
  const render_compare::Picture a = render_compare::ReadPNG(one), b = render_compare::ReadPNG(mt);
  ASSERT_EQ(a.width, 300);
  EXPECT_EQ(a.data, b.data);
  EXPECT_TRUE(gErrors.empty());
}

TEST_F(RenderFileMethods, EveryPageIntoAFolderNamedWithATrailingSlash) {
  MakeDocument();
  const std::string folder = TempPath("pages");
  ASSERT_EQ(mkdir(folder.c_str(), 0755) == 0 || Exists(folder), true);
  std::remove((folder + "/00000000.png").c_str());
  std::remove((folder + "/00000001.png").c_str());
  Object* item = host.NewFolderItem(folder + "/");
  ASSERT_TRUE(host.Call<bool>(doc, kPDFFile, item, std::uint32_t(72), std::uint32_t(0), kRGB, std::uint32_t(0), kPNG));
  host.Unlock(item);
  Finish();
  EXPECT_GE(PSNRToPoppler(folder + "/00000000.png", 1), 30.0);
  EXPECT_GE(PSNRToPoppler(folder + "/00000001.png", 2), 30.0);
  EXPECT_FALSE(Exists(folder + "/00000002.png"));
}

TEST_F(RenderFileMethods, BadRequestsGiveFalseWithTheEnginesMessage) {
  MakeDocument();
  const std::string png = TempPath("bad.png");
  const char* kNoPage = "Page does not exist!";
  const char* kBadValue = "Invalid value!";
  const char* kBadEnum = "Enum constant is not defined!";
  struct Case {
    const char* method;
    std::uint32_t page, dpi, pixFmt;
    const char* message;
  } cases[] = {{kToImage, 0, 72, kRGB, kNoPage}, {kToImage, 3, 72, kRGB, kNoPage}, {kToImageMT, 9, 72, kRGB, kNoPage},
               {kToImage, 1, 0, kRGB, kBadValue}, {kToImageMT, 1, 72, 77, kBadEnum}};
  for (const Case& c : cases) {
    gErrors.clear();
    EXPECT_FALSE(ToImage(c.method, c.page, png, c.dpi, c.pixFmt)) << c.page;
    EXPECT_EQ(Message(), c.message);
    EXPECT_FALSE(host.TakeException());
    // The engine reports an error again only when it differs from the last.
    EXPECT_LE(gErrors.size(), 1u);
    if (!gErrors.empty()) {
      EXPECT_EQ(gErrors[0], std::string("RenderPageToImage: ") + c.message);
    }
    ASSERT_TRUE(ToImage(kToImage, 1, ""));
  }
  // A nil folder item: the page stays in the engine's image buffer.
  EXPECT_TRUE(ToImage(kToImage, 1, ""));
  EXPECT_TRUE(ToImage(kToImageMT, 1, ""));
  // RenderPDFFile needs a folder item, before it asks for the engine.
  gErrors.clear();
  Object* nil = nullptr;
  EXPECT_FALSE(host.Call<bool>(doc, kPDFFile, nil, std::uint32_t(72), std::uint32_t(0), kRGB, std::uint32_t(0), kPNG));
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->className, "NilObjectException");
  EXPECT_EQ(raised->message, "folderitem is nil");
  Object* item = host.NewFolderItem(TempPath("never.png"));
  EXPECT_FALSE(host.Call<bool>(doc, kPDFFile, item, std::uint32_t(0), std::uint32_t(0), kRGB, std::uint32_t(0), kPNG));
  host.Unlock(item);
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_NE(gErrors[0].find("RenderPDFFile"), std::string::npos) << gErrors[0];
  Finish();
}

TEST_F(RenderFileMethods, DrawnTextReachesTheLastConstructedDocument) {
  MakeDocument(true);
  host.AttachEvent(doc, "RasterShowText", reinterpret_cast<void*>(&OnRasterShowText));
  ASSERT_TRUE(ToImage(kToImage, 1, ""));
  ASSERT_EQ(gRuns.size(), 1u);
  const ShownRun& run = gRuns[0];
  EXPECT_EQ(run.receiver, doc);
  ASSERT_EQ(run.texts.size(), 1u);
  EXPECT_EQ(run.texts[0], "Hello");
  ASSERT_EQ(run.records.size(), 1u);
  EXPECT_EQ(run.records[0], "Hello");
  EXPECT_NE(run.font, 0);
  EXPECT_FALSE(run.vertical);
  EXPECT_DOUBLE_EQ(run.scaling, 100.0);
  // 24 points of Helvetica at 72 dpi: one text unit is one pixel; the text
  // starts at x 160 and the width is how far it moved.
  EXPECT_NEAR(run.before[0], 24.0, 1e-6);
  EXPECT_NEAR(run.before[4], 160.0, 1e-6);
  EXPECT_GT(run.width, 40.0);
  EXPECT_NEAR(run.after[4] - run.before[4], run.width, 1e-3);
  EXPECT_TRUE(run.onHostThread);

  // On a worker thread the event comes from that thread.
  gRuns.clear();
  ASSERT_TRUE(ToImage(kToImageMT, 2, ""));
  ASSERT_EQ(gRuns.size(), 1u);
  EXPECT_EQ(gRuns[0].texts[0], "Page two");
  EXPECT_FALSE(gRuns[0].onHostThread);

  // A newer document object without a handler takes the event over: the
  // first one hears nothing.
  gRuns.clear();
  Object* second = host.NewInstance("TarvoniZVK");
  ASSERT_TRUE(ToImage(kToImage, 1, ""));
  EXPECT_TRUE(gRuns.empty());
  // Constructing one with a handler turns the event on again.
  Object* third = host.NewInstance("TarvoniZVK");
  host.AttachEvent(third, "RasterShowText", reinterpret_cast<void*>(&OnRasterShowText));
  ASSERT_TRUE(ToImage(kToImage, 1, ""));
  ASSERT_EQ(gRuns.size(), 1u);
  EXPECT_EQ(gRuns[0].receiver, third);
  EXPECT_EQ(gRuns[0].texts[0], "Hello");
  host.Unlock(third);
  host.Unlock(second);
  Finish();
}

// A font whose codes stand for several characters each (ligatures in its
// ToUnicode map): the reported text holds all of them.
TEST_F(RenderFileMethods, RasterShowTextReportsEveryCharacterOfLigatureCodes) {
  const std::string pdf = hand_made_pdf::LigaturePage();
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_EQ(host.Call<std::int32_t>(
                doc, "OpenImportBuffer(Buffer as string, PwdType as integer = 0, Password as string = \"\") as integer",
                Text(pdf), std::int64_t(0), Text("")),
            0);
  ASSERT_GT(host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(1), 1.0, 1.0), 0);
  host.AttachEvent(doc, "RasterShowText", reinterpret_cast<void*>(&OnRasterShowText));
  ASSERT_TRUE(ToImage(kToImage, 1, ""));
  ASSERT_EQ(gRuns.size(), 1u);
  EXPECT_EQ(gRuns[0].records, std::vector<std::string>{"AB"});
  EXPECT_EQ(gRuns[0].texts, std::vector<std::string>{"ffifl"});
  EXPECT_TRUE(gErrors.empty());
}

// Text the host writes as a Unicode string in a Unicode font: drawn as
// poppler draws it, and reported with its records and text.
TEST_F(RenderFileMethods, UnicodeTextOfTheHostIsDrawnAndReported) {
  constexpr std::int32_t cpUnicode = 39;
  const struct {
    const char* font;
    bool embed;
  } fonts[] = {{"Helvetica", false}, {"DejaVu Sans", true}};
  ASSERT_GT(host.Call<std::int32_t>(doc, "AddFontSearchPath(path as string, recursive as boolean = true) as integer",
                                    Text(test_fonts::FontFolder("DejaVu Sans:style=Book")), true),
            0);
  int n = 0;
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.font);
    pdfPath = TempPath("unicode" + std::to_string(n) + ".pdf");
    Object* file = host.NewFolderItem(pdfPath);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    host.Unlock(file);
    ASSERT_TRUE(host.Call<bool>(doc, "SetPageWidth", 300.0));
    ASSERT_TRUE(host.Call<bool>(doc, "SetPageHeight", 200.0));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", Text(f.font), std::int32_t(0), 24.0, f.embed, cpUnicode), 0);
    ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 40.0,
                                100.0, Text("Grüße €")));
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    gRuns.clear();
    host.AttachEvent(doc, "RasterShowText", reinterpret_cast<void*>(&OnRasterShowText));
    const std::string png = TempPath("unicode" + std::to_string(n++) + ".png");
    ASSERT_TRUE(ToImage(kToImage, 1, png));
    Finish();
    ASSERT_EQ(gRuns.size(), 1u);
    ASSERT_EQ(gRuns[0].texts.size(), 1u);
    EXPECT_EQ(gRuns[0].texts[0], "Grüße €");
    EXPECT_GT(gRuns[0].width, 60.0);
    EXPECT_GE(PSNRToPoppler(png, 1), 25.0);
  }
}

}  // namespace

}  // namespace render_file_methods_test
