// Host programs rendering pages through the simulated host: into host
// pictures (host bitmaps and cairo surfaces) with the main class, into a
// rasterizer object on the host thread and on a worker thread while the
// host keeps yielding. The pixels equal the engine's own rendering of the
// page into an image file; nil objects and bad sizes give the documented
// exceptions and results.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "classes/main/main_class.h"
#include "document_fixture.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/render/render_compare.h"
#include "font_files.h"

namespace rasterizer_host_test {

namespace {

using simhost::Object;

constexpr std::int32_t fmFill = 3, fmFillStroke = 5;

// The UpdateWindow events a handler saw, on which thread, how many of
// their rectangles held no pixel and the path counts the options showed.
struct Updates {
  int count = 0;
  int offThread = 0;
  int withPicture = 0;
  int empty = 0;
  std::vector<std::int64_t> paths;
  std::thread::id hostThread;
} gUpdates;

std::int32_t OnUpdateWindow(Object* options, Object* rect, Object* pic) {
  ++gUpdates.count;
  if (std::this_thread::get_id() != gUpdates.hostThread) ++gUpdates.offThread;
  if (rect && pic) ++gUpdates.withPicture;
  simhost::Runtime& host = *simhost::Runtime::Current();
  gUpdates.paths.push_back(std::get<std::int64_t>(host.GetProperty(options, "NumPaths")));
  if (rect) {
    const auto side = [&](const char* name) {
      const simhost::Value v = host.GetProperty(rect, name);
      const double* d = std::get_if<double>(&v);
      return d ? *d : 0.0;
    };
    if (side("Right") < side("Left") || side("Bottom") < side("Top")) ++gUpdates.empty;
  }
  return 0;
}

class RasterizerHost : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  Tarvoni::IPDF* Engine() {
    return static_cast<Tarvoni::IPDF*>(EngineHandle(doc));
  }
  // A 200 x 150 page of filled shapes, then the engine's own rendering of it
  // at 72 dpi into a PNG file.
  void MakePage() {
    Object* file = host.NewFolderItem(TempPath("page.pdf"));
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    host.Unlock(file);
    ASSERT_TRUE(host.Call<bool>(doc, "SetPageWidth", 200.0));
    ASSERT_TRUE(host.Call<bool>(doc, "SetPageHeight", 150.0));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_TRUE(host.Call<bool>(doc, "SetFillColor", std::int32_t(0x2080E0)));
    ASSERT_TRUE(host.Call<bool>(doc, "Rectangle", 10.0, 10.0, 90.0, 60.0, fmFill));
    ASSERT_TRUE(host.Call<bool>(doc, "SetFillColor", std::int32_t(0x30A030)));
    ASSERT_TRUE(host.Call<bool>(doc, "SetStrokeColor", std::int32_t(0x800000)));
    ASSERT_TRUE(host.Call<bool>(doc, "DrawCircle", 140.0, 90.0, 40.0, fmFillStroke));
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    const std::string png = TempPath("engine.png");
    ASSERT_EQ(Tarvoni::RenderPageToImage(Engine(), 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1);
    reference = render_compare::ReadPNG(png);
    ASSERT_EQ(reference.width, 200);
    ASSERT_EQ(reference.height, 150);
  }
  // Pixels of the picture that differ from the engine's rendering, or are not opaque.
  int DifferingPixels(Object* picture) {
    const std::uint32_t* p = host.PicturePixels(picture);
    if (!p) return -1;
    int differing = 0;
    for (int i = 0; i < 200 * 150; ++i) {
      const unsigned char* rgb = reference.data.data() + std::size_t(i) * 3;
      const std::uint32_t want = std::uint32_t(rgb[2]) | std::uint32_t(rgb[1]) << 8 | std::uint32_t(rgb[0]) << 16 | 0xFF000000u;
      differing += p[i] != want;
    }
    return differing;
  }
  Object* NewRasterizer() {
    Object* ras = host.NewInstance("TarvoniRasterizerZVK");
    host.Call<void>(ras, "Constructor(PDF as TarvoniZVK, Width as Integer, Height as Integer)", doc, std::int32_t(200),
                    std::int32_t(150));
    return ras;
  }
  Object* Page() { return host.Call<Object*>(doc, "GetPage", std::uint32_t(1)); }
  Object* Pic(Object* ras) {
    // The property hands out a reference of its own; the rasterizer keeps another.
    const simhost::Value value = host.GetProperty(ras, "Pic");
    Object* const* pic = std::get_if<Object*>(&value);
    if (!pic || !*pic) return nullptr;
    host.Unlock(*pic);
    return *pic;
  }

  render_compare::Picture reference;
};

TEST_F(RasterizerHost, MainClassRendersIntoHostBitmapsAndCairoSurfacesLikeTheEngine) {
  MakePage();
  for (bool desktop : {false, true}) {
    SCOPED_TRACE(desktop ? "cairo surface" : "host bitmap");
    host.SetDesktop(desktop);
    Object* pic = host.NewPicture(200, 150);
    Object* nil = nullptr;
    ASSERT_TRUE(host.Call<bool>(doc, "RenderPageToPicture", std::int32_t(1), pic, std::int32_t(0), nil));
    EXPECT_EQ(DifferingPixels(pic), 0);
    EXPECT_GT(host.PictureCacheClears(pic), 0);
    EXPECT_FALSE(host.PictureDescriptionLocked(pic));
    host.Unlock(pic);
    Object* made = host.Call<Object*>(doc, "RenderPagePicture(PageNum as integer) as picture", std::int32_t(1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(DifferingPixels(made), 0);
    host.Unlock(made);
  }
  host.SetDesktop(false);
  // A matrix replaces the identity: half the size leaves the lower right white.
  Object* half = host.NewInstance("TarvoniMatrixZVK");
  host.Call<void>(half, "Constructor(a as double, b as double, c as double, d as double, x as double, y as double)",
                  0.5, 0.0, 0.0, 0.5, 0.0, 0.0);
  Object* pic = host.Call<Object*>(
      doc, "RenderPagePicture(PageNum as integer, Width as integer, Height as Integer, DefScale as integer = 2, matrix as TarvoniMatrixZVK = nil) as picture",
      std::int32_t(1), std::int32_t(200), std::int32_t(150), std::int32_t(0), half);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(host.PicturePixels(pic)[140 * 200 + 190], 0xFFFFFFFFu);
  EXPECT_NE(host.PicturePixels(pic)[60 * 200 + 20], 0xFFFFFFFFu);
  host.Unlock(pic);
  host.Unlock(half);
}

TEST_F(RasterizerHost, PictureMethodsGiveNilForBadPagesAndSizes) {
  MakePage();
  Object* nil = nullptr;
  const char* sized =
      "RenderPagePicture(PageNum as integer, Width as integer, Height as Integer, DefScale as integer = 2, matrix as TarvoniMatrixZVK = nil) as picture";
  EXPECT_EQ(host.Call<Object*>(doc, sized, std::int32_t(1), std::int32_t(0), std::int32_t(10), std::int32_t(2), nil), nullptr);
  EXPECT_EQ(host.Call<Object*>(doc, sized, std::int32_t(9), std::int32_t(10), std::int32_t(10), std::int32_t(2), nil), nullptr);
  EXPECT_FALSE(host.TakeException().has_value());
  EXPECT_EQ(host.Call<Object*>(doc, "RenderPagePicture(PageNum as integer) as picture", std::int32_t(0)), nullptr);
  EXPECT_FALSE(host.Call<bool>(doc, "RenderPageToPicture", std::int32_t(1), nil, std::int32_t(2), nil));
  const auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->message, "Picture is nil");
}

// New pictures are made by the host from the rendered RGB rows, so a host
// that lends no picture pixels (no host bitmap, no cairo) still gets them.
TEST_F(RasterizerHost, NewPicturesComeFromRenderedRowsOnHostsThatLendNoPixels) {
  MakePage();
  host.RefusePictureKind(10);
  Object* nil = nullptr;
  Object* sized = host.Call<Object*>(
      doc, "RenderPagePicture(PageNum as integer, Width as integer, Height as Integer, DefScale as integer = 2, matrix as TarvoniMatrixZVK = nil) as picture",
      std::int32_t(1), std::int32_t(200), std::int32_t(150), std::int32_t(0), nil);
  Object* paged = host.Call<Object*>(doc, "RenderPagePicture(PageNum as integer) as picture", std::int32_t(1));
  for (Object* pic : {sized, paged}) {
    ASSERT_NE(pic, nullptr);
    ASSERT_EQ(std::get<std::int64_t>(host.GetProperty(pic, "Width")), 200);
    ASSERT_EQ(std::get<std::int64_t>(host.GetProperty(pic, "Height")), 150);
    EXPECT_EQ(DifferingPixels(pic), 0);
    host.Unlock(pic);
  }
  EXPECT_FALSE(host.TakeException().has_value());
}

TEST_F(RasterizerHost, RasterizerObjectRendersOnTheHostThreadAndOnAWorkerThread) {
  MakePage();
  Object* ras = NewRasterizer();
  Object* page = Page();
  ASSERT_NE(page, nullptr);
  Object* options = host.NewInstance("TarvoniRasterImageZVK");
  ASSERT_TRUE(host.SetProperty(options, "InitWhite", true));
  ASSERT_TRUE(host.Call<bool>(ras, "RenderPage", page, options));
  EXPECT_EQ(DifferingPixels(Pic(ras)), 0);
  EXPECT_GT(std::get<std::int64_t>(host.GetProperty(options, "NumPaths")), 0);
  const simhost::Value space = host.GetProperty(options, "PageSpace");
  ASSERT_TRUE(std::get_if<Object*>(&space) && *std::get_if<Object*>(&space));
  host.Unlock(*std::get_if<Object*>(&space));
  host.Unlock(options);

  // With a handler, on the host thread and on a worker while the host
  // thread yields: the updates reach the handler on the host thread, each
  // with the picture and a rectangle that holds pixels. The second path
  // count makes the last path of the page send an update of its own, so
  // that nothing is left for the one at the end. Each update shows the
  // counts reached so far: never fewer than one path, up to the final count.
  for (const char* method : {"RenderPage", "RenderPageMT"}) {
    for (const std::int64_t pathCount : {1, 2}) {
      SCOPED_TRACE(std::string(method) + " " + std::to_string(pathCount));
      gUpdates = Updates{};
      gUpdates.hostThread = std::this_thread::get_id();
      Object* live =
          host.NewInstanceWithEvents("TarvoniRasterImageZVK", {{"UpdateWindow", reinterpret_cast<void*>(&OnUpdateWindow)}});
      ASSERT_TRUE(host.SetProperty(live, "InitWhite", true));
      ASSERT_TRUE(host.SetProperty(live, "UpdateOnPathCount", pathCount));
      Object* fresh = NewRasterizer();
      const int yieldsBefore = host.YieldCount();
      ASSERT_TRUE(host.Call<bool>(fresh, method, page, live));
      if (std::string(method) == "RenderPageMT") {
        EXPECT_GT(host.YieldCount(), yieldsBefore);
      }
      EXPECT_EQ(DifferingPixels(Pic(fresh)), 0);
      EXPECT_GT(gUpdates.count, 0);
      EXPECT_EQ(gUpdates.offThread, 0);
      EXPECT_EQ(gUpdates.withPicture, gUpdates.count);
      EXPECT_EQ(gUpdates.empty, 0);
      ASSERT_FALSE(gUpdates.paths.empty());
      EXPECT_GT(gUpdates.paths.front(), 0);
      EXPECT_TRUE(std::is_sorted(gUpdates.paths.begin(), gUpdates.paths.end()));
      EXPECT_EQ(gUpdates.paths.back(), std::get<std::int64_t>(host.GetProperty(live, "NumPaths")));
      host.Unlock(live);
      host.Unlock(fresh);
    }
  }
  host.Unlock(page);
  host.Unlock(ras);
}

TEST_F(RasterizerHost, RasterizerOnHostMemoryBlocksDrawsLikeTheEngine) {
  MakePage();
  Object* buffer = host.NewMemoryBlock(600 * 150);
  Object* nil = nullptr;
  Object* ras = host.NewInstance("TarvoniRasterizerZVK");
  host.Call<void>(ras,
                  "Constructor(PDF as TarvoniZVK, Rows as Memoryblock, Buffer as Memoryblock, Width as UInt32, Height as UInt32, ScanlineLen as Int32, PixelFormat as UInt32)",
                  doc, nil, buffer, std::uint32_t(200), std::uint32_t(150), std::int32_t(600), std::uint32_t(2));
  Object* page = Page();
  Object* options = host.NewInstance("TarvoniRasterImageZVK");
  ASSERT_TRUE(host.SetProperty(options, "InitWhite", true));
  ASSERT_TRUE(host.Call<bool>(ras, "RenderPage", page, options));
  const auto* bytes = static_cast<const unsigned char*>(host.MemoryBlockData(buffer));
  EXPECT_EQ(std::memcmp(bytes, reference.data.data(), 600 * 150), 0);
  host.Unlock(options);
  host.Unlock(page);
  host.Unlock(ras);
  host.Unlock(buffer);
}

// Memory blocks attached to a rasterizer must hold the rows they are given
// for: a buffer or a row table too small is refused like in the
// constructor, and the rasterizer keeps drawing into the blocks it had.
TEST_F(RasterizerHost, AttachingBlocksTooSmallForTheSizeIsRefused) {
  MakePage();
  const char* attach =
      "AttachImageBuffer(Rows as Memoryblock, Buffer as Memoryblock, Width as UInt32, Height as UInt32, ScanlineLen as Int32, PixelFormat as UInt32) as boolean";
  Object* buffer = host.NewMemoryBlock(600 * 150);
  Object* nil = nullptr;
  Object* ras = host.NewInstance("TarvoniRasterizerZVK");
  host.Call<void>(ras,
                  "Constructor(PDF as TarvoniZVK, Rows as Memoryblock, Buffer as Memoryblock, Width as UInt32, Height as UInt32, ScanlineLen as Int32, PixelFormat as UInt32)",
                  doc, nil, buffer, std::uint32_t(200), std::uint32_t(150), std::int32_t(600), std::uint32_t(2));
  Object* small = host.NewMemoryBlock(6000);
  Object* rows = host.NewMemoryBlock(10 * sizeof(void*));
  const struct {
    const char* what;
    Object* rows;
    Object* buffer;
    std::int32_t scanline;
    const char* parameter;
  } cases[] = {{"buffer of 10 rows", nil, small, 600, "Buffer"},
               {"bottom-up buffer of 10 rows", nil, small, -600, "Buffer"},
               {"table of 10 row pointers", rows, nil, 600, "Rows"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(host.Call<bool>(ras, attach, c.rows, c.buffer, std::uint32_t(200), std::uint32_t(150), c.scanline,
                                 std::uint32_t(2)));
    const auto raised = host.TakeException();
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->className, "OutOfBoundsException");
    EXPECT_NE(raised->message.find(c.parameter), std::string::npos) << raised->message;
    EXPECT_NE(raised->message.find("AttachImageBuffer"), std::string::npos) << raised->message;
  }
  Object* page = Page();
  Object* options = host.NewInstance("TarvoniRasterImageZVK");
  ASSERT_TRUE(host.SetProperty(options, "InitWhite", true));
  ASSERT_TRUE(host.Call<bool>(ras, "RenderPage", page, options));
  const auto* bytes = static_cast<const unsigned char*>(host.MemoryBlockData(buffer));
  EXPECT_EQ(std::memcmp(bytes, reference.data.data(), 600 * 150), 0);
  host.Unlock(options);
  host.Unlock(page);
  host.Unlock(rows);
  host.Unlock(small);
  host.Unlock(ras);
  host.Unlock(buffer);
}

// Attaching host memory changes where the rasterizer draws; the picture
// bound to it stays bound (and locked) until another picture takes its
// place or the rasterizer ends.
TEST_F(RasterizerHost, AttachingMemoryKeepsTheBoundPicture) {
  MakePage();
  Object* ras = NewRasterizer();
  Object* pic = Pic(ras);
  ASSERT_NE(pic, nullptr);
  host.Lock(pic);
  Object* buffer = host.NewMemoryBlock(600 * 150);
  Object* nil = nullptr;
  ASSERT_TRUE(host.Call<bool>(
      ras,
      "AttachImageBuffer(Rows as Memoryblock, Buffer as Memoryblock, Width as UInt32, Height as UInt32, ScanlineLen as Int32, PixelFormat as UInt32) as boolean",
      nil, buffer, std::uint32_t(200), std::uint32_t(150), std::int32_t(600), std::uint32_t(2)));
  EXPECT_EQ(Pic(ras), pic);
  EXPECT_TRUE(host.PictureDescriptionLocked(pic));
  Object* page = Page();
  Object* options = host.NewInstance("TarvoniRasterImageZVK");
  ASSERT_TRUE(host.SetProperty(options, "InitWhite", true));
  ASSERT_TRUE(host.Call<bool>(ras, "RenderPage", page, options));
  // In the rasterizer's own pixel format: that of the host bitmap, BGR.
  const auto* bytes = static_cast<const unsigned char*>(host.MemoryBlockData(buffer));
  int differing = 0;
  for (int i = 0; i < 200 * 150; ++i)
    for (int c = 0; c < 3; ++c) differing += bytes[i * 3 + c] != reference.data[std::size_t(i) * 3 + 2 - c];
  EXPECT_EQ(differing, 0);
  host.Unlock(options);
  host.Unlock(page);
  host.Unlock(ras);
  EXPECT_FALSE(host.PictureDescriptionLocked(pic));
  host.Unlock(pic);
  host.Unlock(buffer);
}

// An Abort from an update handler of a multi-threaded rendering that had
// already drawn its page (the worker ends before the host thread raises the
// updates) belongs to that rendering: the next one draws the whole page.
Object* gAbortTarget = nullptr;
std::int32_t AbortOnUpdate(Object*, Object*, Object*) {
  simhost::Runtime::Current()->Call<void>(gAbortTarget, "Abort");
  return 0;
}
void SlowYield(void*) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

TEST_F(RasterizerHost, AnAbortAfterTheRenderingEndedDoesNotStopTheNextOne) {
  MakePage();
  Object* ras = NewRasterizer();
  Object* page = Page();
  gAbortTarget = ras;
  Object* live = host.NewInstanceWithEvents("TarvoniRasterImageZVK",
                                            {{"UpdateWindow", reinterpret_cast<void*>(&AbortOnUpdate)}});
  ASSERT_TRUE(host.SetProperty(live, "InitWhite", true));
  // The host thread's first yield outlasts the worker's page.
  const simhost::Word slow = host.AddBackgroundTask(reinterpret_cast<void*>(&SlowYield), 0, nullptr);
  EXPECT_TRUE(host.Call<bool>(ras, "RenderPageMT", page, live));
  host.RemoveBackgroundTask(slow);
  EXPECT_FALSE(host.TakeException().has_value());
  Object* options = host.NewInstance("TarvoniRasterImageZVK");
  ASSERT_TRUE(host.SetProperty(options, "InitWhite", true));
  EXPECT_TRUE(host.Call<bool>(ras, "RenderPage", page, options));
  EXPECT_EQ(DifferingPixels(Pic(ras)), 0);
  gAbortTarget = nullptr;
  host.Unlock(options);
  host.Unlock(live);
  host.Unlock(page);
  host.Unlock(ras);
}

TEST_F(RasterizerHost, NilObjectsAndMissingRasterizersRaiseTheirMessages) {
  MakePage();
  Object* nil = nullptr;
  struct Case {
    const char* what;
    std::string message;
  };
  std::vector<Case> seen;
  const auto take = [&](const char* what) {
    const auto raised = host.TakeException();
    seen.push_back({what, raised ? raised->message : std::string("(none)")});
  };
  Object* ras = host.NewInstance("TarvoniRasterizerZVK");
  host.Call<void>(ras, "Constructor(PDF as TarvoniZVK, Width as Integer, Height as Integer)", nil, std::int32_t(10),
                  std::int32_t(10));
  take("PDF nil");
  host.Call<void>(ras, "Constructor(PDF as TarvoniZVK, Pic as Picture)", doc, nil);
  take("Pic nil");
  host.Call<void>(ras, "Constructor(PDF as TarvoniZVK, DeviceContextHandle as integer, Width as UInt32, Height as UInt32, PixFmt as UInt32)",
                  doc, std::int32_t(0), std::uint32_t(10), std::uint32_t(10), std::uint32_t(2));
  take("DC nil");
  // A buffer one row short of the page it is to hold.
  Object* shortBuffer = host.NewMemoryBlock(600 * 149);
  host.Call<void>(ras,
                  "Constructor(PDF as TarvoniZVK, Rows as Memoryblock, Buffer as Memoryblock, Width as UInt32, Height as UInt32, ScanlineLen as Int32, PixelFormat as UInt32)",
                  doc, nil, shortBuffer, std::uint32_t(200), std::uint32_t(150), std::int32_t(-600), std::uint32_t(2));
  {
    const auto raised = host.TakeException();
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->className, "OutOfBoundsException");
  }
  host.Unlock(shortBuffer);
  Object* page = Page();
  Object* options = host.NewInstance("TarvoniRasterImageZVK");
  EXPECT_FALSE(host.Call<bool>(ras, "RenderPage", page, options));
  take("RenderPage without document");
  EXPECT_FALSE(host.Call<bool>(ras, "AddRasImage", std::int32_t(0)));
  take("AddRasImage without document");
  // A rasterizer on a picture whose page object is nil, and nil options.
  Object* good = NewRasterizer();
  EXPECT_FALSE(host.Call<bool>(good, "RenderPage", nil, options));
  take("page nil");
  EXPECT_FALSE(host.Call<bool>(good, "RenderPage", page, nil));
  take("options nil");
  EXPECT_FALSE(host.Call<bool>(good, "RenderPageMT", page, nil));
  take("MT options nil");
  std::int32_t x = 0, y = 0;
  EXPECT_FALSE(host.Call<bool>(good, "RenderPageEx", std::int32_t(0), &x, &y, page, options));
  take("RenderPageEx DC nil");
  // AddRasImage without an image output open: false, reported by the engine.
  ASSERT_TRUE(host.Call<bool>(good, "RenderPage", page, options));
  EXPECT_FALSE(host.Call<bool>(good, "AddRasImage", std::int32_t(0)));
  take("AddRasImage without image output");
  const std::vector<std::pair<const char*, std::string>> expected = {
      {"PDF nil", "PDF is nil."},
      {"Pic nil", "Picture is nil."},
      {"DC nil", "DC is nil."},
      {"RenderPage without document", "PDF reference is nil."},
      {"AddRasImage without document", "PDF is nil."},
      {"page nil", "Page is nil."},
      {"options nil", "Options is nil."},
      {"MT options nil", "options is nil."},
      {"RenderPageEx DC nil", "DC is nil."},
      {"AddRasImage without image output", "(none)"},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen[i].message, expected[i].second) << expected[i].first;
  host.Unlock(options);
  host.Unlock(page);
  host.Unlock(good);
  host.Unlock(ras);
}


// A 200 x 150 page with one line of text in an embedded monospaced font at (20, 100).
void WriteLine(simhost::Runtime& host, Object* document, const std::string& path, const std::string& line) {
  Tarvoni::IPDF* engine =
      static_cast<Tarvoni::IPDF*>(static_cast<DocumentInstanceData*>(host.InstanceData(document, "TarvoniZVK"))->engine);
  ASSERT_GT(Tarvoni::AddFontSearchPathA(engine, test_fonts::FontFolder("DejaVu Sans:style=Book"), false), 0);
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(document, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(document, "SetPageWidth", 200.0));
  ASSERT_TRUE(host.Call<bool>(document, "SetPageHeight", 150.0));
  ASSERT_TRUE(host.Call<bool>(document, "Append"));
  // The text goes in through the engine as 8-bit text in a simple font.
  ASSERT_GE(Tarvoni::SetFontA(engine, "DejaVu Sans Mono", 0, 12, true, 2), 0);
  ASSERT_EQ(Tarvoni::WriteTextA(engine, 20, 100, line.c_str()), 1);
  ASSERT_TRUE(host.Call<bool>(document, "EndPage"));
}

TEST_F(RasterizerHost, PageComparisonMarksExactlyTheChangedWord) {
  WriteLine(host, doc, TempPath("one.pdf"), "AAA BBB CCC");
  Object* other = host.NewInstance("TarvoniZVK");
  WriteLine(host, other, TempPath("two.pdf"), "AAA XYZ CCC");
  const char* compare =
      "ShowDifferences(PageIndex1 as Integer, OtherPDF as TarvoniZVK, PageIndex2 as Integer, CheckMoving as boolean, HighlightColor as UInt32 = &hFFFF, ScaleFactor as Integer = 1, ColorTolerance as Integer = 3) as Integer";
  // A page compared with itself has no differences.
  EXPECT_EQ(host.Call<std::int32_t>(doc, compare, std::int32_t(1), doc, std::int32_t(1), false, std::uint32_t(0xFFFF),
                                    std::int32_t(1), std::int32_t(3)),
            0);
  const std::int32_t added = host.Call<std::int32_t>(doc, compare, std::int32_t(1), other, std::int32_t(1), false,
                                                     std::uint32_t(0xFFFF), std::int32_t(1), std::int32_t(3));
  ASSERT_GT(added, 0) << Tarvoni::GetErrorMessage(Engine());
  // DejaVu Sans Mono at 12 points: 7.2 points a letter, the second word from
  // x = 48.9 to 70.6; the line from just below the baseline to the cap height.
  double left = 1e9, right = -1e9;
  std::int32_t highlights = 0;
  for (std::int32_t i = 0; i < Tarvoni::GetAnnotCount(Engine()); ++i) {
    if (Tarvoni::GetAnnotType(Engine(), i) != 4) continue;  // their pop-ups
    ++highlights;
    Tarvoni::TPDFBoxRect r{};
    ASSERT_EQ(Tarvoni::GetAnnotBBox(Engine(), i, &r), 1);
    EXPECT_GE(r.Left, 40.0);
    EXPECT_LE(r.Right, 80.0);
    EXPECT_GE(r.Bottom, 90.0);
    EXPECT_LE(r.Top, 116.0);
    left = std::min(left, r.Left), right = std::max(right, r.Right);
  }
  EXPECT_EQ(highlights, added);
  EXPECT_LE(left, 50.0);
  EXPECT_GE(right, 69.0);
  // Page numbers outside either document.
  EXPECT_EQ(host.Call<std::int32_t>(doc, compare, std::int32_t(0), other, std::int32_t(1), false, std::uint32_t(0xFFFF),
                                    std::int32_t(1), std::int32_t(3)),
            0);
  const auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "OutOfBoundsException");
  Object* nil = nullptr;
  EXPECT_EQ(host.Call<std::int32_t>(doc, compare, std::int32_t(1), nil, std::int32_t(1), false, std::uint32_t(0xFFFF),
                                    std::int32_t(1), std::int32_t(3)),
            0);
  EXPECT_EQ(host.TakeException()->message, "PDF object is nil.");
  host.Unlock(other);
}

// A page too wide for the rasterizer at the scale asked cannot be drawn: the
// comparison marks nothing and reports why, rather than comparing a picture
// blank beyond what the rasterizer reaches. A negative tolerance marks every
// pixel as different.
TEST_F(RasterizerHost, PageComparisonRefusesPagesTooWideAndTakesNegativeTolerances) {
  const char* compare =
      "ShowDifferences(PageIndex1 as Integer, OtherPDF as TarvoniZVK, PageIndex2 as Integer, CheckMoving as boolean, HighlightColor as UInt32 = &hFFFF, ScaleFactor as Integer = 1, ColorTolerance as Integer = 3) as Integer";
  auto widePage = [&](Object* document, const std::string& path, bool square) {
    Object* file = host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(document, "CreateNewPDF", file));
    host.Unlock(file);
    ASSERT_TRUE(host.Call<bool>(document, "SetPageWidth", 4200.0));
    ASSERT_TRUE(host.Call<bool>(document, "SetPageHeight", 40.0));
    ASSERT_TRUE(host.Call<bool>(document, "Append"));
    if (square) {
      ASSERT_TRUE(host.Call<bool>(document, "Rectangle", 100.0, 10.0, 20.0, 20.0, std::int32_t(1)));
    }
    ASSERT_TRUE(host.Call<bool>(document, "EndPage"));
  };
  widePage(doc, TempPath("wide_one.pdf"), true);
  Object* other = host.NewInstance("TarvoniZVK");
  widePage(other, TempPath("wide_two.pdf"), false);
  // 4200 units at scale 8: 33600 pixels wide, beyond the 32767 the
  // rasterizer reaches.
  const std::int32_t marked = host.Call<std::int32_t>(doc, compare, std::int32_t(1), other, std::int32_t(1), false,
                                                      std::uint32_t(0xFFFF), std::int32_t(8), std::int32_t(3));
  EXPECT_EQ(marked, 0);
  const char* reason = Tarvoni::GetErrorMessage(Engine());
  ASSERT_NE(reason, nullptr);
  EXPECT_STRNE(reason, "");
  host.TakeException();
  // At scale 7 (29400 pixels) the page is drawn and the square found.
  EXPECT_GT(host.Call<std::int32_t>(doc, compare, std::int32_t(1), other, std::int32_t(1), false,
                                    std::uint32_t(0xFFFF), std::int32_t(7), std::int32_t(3)),
            0);
  EXPECT_FALSE(host.TakeException().has_value());
  for (std::int32_t i = 0; i < Tarvoni::GetAnnotCount(Engine()); ++i) {
    if (Tarvoni::GetAnnotType(Engine(), i) != 4) continue;
    Tarvoni::TPDFBoxRect r{};
    ASSERT_EQ(Tarvoni::GetAnnotBBox(Engine(), i, &r), 1);
    EXPECT_GE(r.Left, 90.0);
    EXPECT_LE(r.Right, 130.0);
  }
  // The same page compared with itself: nothing differs unless the
  // tolerance is below zero.
  EXPECT_EQ(host.Call<std::int32_t>(other, compare, std::int32_t(1), other, std::int32_t(1), false,
                                    std::uint32_t(0xFFFF), std::int32_t(1), std::int32_t(0)),
            0);
  EXPECT_GT(host.Call<std::int32_t>(other, compare, std::int32_t(1), other, std::int32_t(1), false,
                                    std::uint32_t(0xFFFF), std::int32_t(1), std::int32_t(-1)),
            0);
  host.Unlock(other);
}

TEST_F(RasterizerHost, PrintingWithoutAPrinterReportsIt) {
  MakePage();
  Object* nil = nullptr;
  EXPECT_FALSE(host.Call<bool>(doc, "PrintPDFFile", nil, Text("report"), std::int32_t(0), std::int32_t(0), nil));
  EXPECT_STREQ(Tarvoni::GetErrorMessage(Engine()), "Printing is not supported on this operating system!");
}

TEST_F(RasterizerHost, APictureThatCannotBeBoundLeavesNoRasterizerOnFreedMemory) {
  MakePage();
  Object* ras = NewRasterizer();
  host.RefusePictureKind(10);
  host.RefusePictureKind(12);
  Object* pic = host.NewPicture(50, 50);
  EXPECT_FALSE(host.Call<bool>(ras, "AttachImageBuffer(Pic as Picture) as boolean", pic));
  Object* page = Page();
  Object* options = host.NewInstance("TarvoniRasterImageZVK");
  EXPECT_FALSE(host.Call<bool>(ras, "RenderPage", page, options));
  const auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->message, "Rasterizer is nil.");
  host.Unlock(options);
  host.Unlock(page);
  host.Unlock(pic);
  host.Unlock(ras);
}

// Pages compared as they are seen: a white fill on a white page, or a fill
// within the tolerance of white, shows nothing, while a fill beyond the
// tolerance is marked.
TEST_F(RasterizerHost, PageComparisonSeesPaintThatLooksLikeThePaperAsEqual) {
  const char* compare =
      "ShowDifferences(PageIndex1 as Integer, OtherPDF as TarvoniZVK, PageIndex2 as Integer, CheckMoving as boolean, HighlightColor as UInt32 = &hFFFF, ScaleFactor as Integer = 1, ColorTolerance as Integer = 3) as Integer";
  auto page = [&](Object* document, const std::string& path, std::int32_t fill) {
    Object* file = host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(document, "CreateNewPDF", file));
    host.Unlock(file);
    ASSERT_TRUE(host.Call<bool>(document, "SetPageWidth", 200.0));
    ASSERT_TRUE(host.Call<bool>(document, "SetPageHeight", 150.0));
    ASSERT_TRUE(host.Call<bool>(document, "Append"));
    if (fill >= 0) {
      ASSERT_TRUE(host.Call<bool>(document, "SetFillColor(ColorValue as integer) as Boolean", fill));
      ASSERT_TRUE(host.Call<bool>(document, "Rectangle", 20.0, 20.0, 100.0, 80.0, std::int32_t(0)));  // filled
    }
    ASSERT_TRUE(host.Call<bool>(document, "EndPage"));
  };
  page(doc, TempPath("blank.pdf"), -1);
  const struct {
    std::int32_t fill;
    bool marked;
  } cases[] = {{0xFFFFFF, false}, {0xFCFCFC, false}, {0xFBFBFB, true}};
  for (const auto& c : cases) {
    Object* other = host.NewInstance("TarvoniZVK");
    page(other, TempPath("filled" + std::to_string(c.fill) + ".pdf"), c.fill);
    const std::int32_t marked = host.Call<std::int32_t>(doc, compare, std::int32_t(1), other, std::int32_t(1), false,
                                                        std::uint32_t(0xFFFF), std::int32_t(1), std::int32_t(3));
    EXPECT_EQ(marked > 0, c.marked) << std::hex << c.fill << " " << marked;
    EXPECT_GE(marked, 0);
    host.Unlock(other);
  }
}

}  // namespace

}  // namespace rasterizer_host_test
