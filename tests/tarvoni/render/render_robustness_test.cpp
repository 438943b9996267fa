// Hostile page content renders without crash, hang or unbounded work, and
// the host's abort request stops a page at the next drawing operation.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "foundation/drv_exception.h"
#include "imported_render.h"
#include "render_compare.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/render/renderer.h"
#include "test_build.h"

namespace render_robustness_test {

using namespace engineobj_test;

// Gives s joined n times with nothing between, so callers end s with a space to keep the operators
// apart; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each string becomes the whole content of a one-page document of its own, so the state one case
// leaves open cannot reach the next. What the pages look like is not compared: a case passes when
// the render reports success and its PNG reads back at full width.
TEST(RenderRobustness, HostileContentRendersWithoutCrash) {
  // Several cases leave the range of the number types: 1e39 is above the largest float (about
  // 3.4e38), and 200 scalings by 100 multiply to 1e400, above the largest double. The test adds no
  // resources, so names such as /F1, /P0 and /Im0 have nothing from it behind them.
  const std::string cases[] = {
      Repeat("q ", 20000) + "0 0 10 10 re f",
      "Q Q Q 0 0 10 10 re f",
      "1e300 1e300 m 1e308 0 l 5 w S",
      "0 0 m 1e39 1e39 l -1e39 1e39 l f",
      "[1e-30 1e-30] 0 d 0 0 m 500 500 l S",
      "[] 1e30 d [5 5] -1e30 d 0 0 m 500 500 l S",
      Repeat("100 0 0 100 0 0 cm ", 200) + "0 0 10 10 re f 0 0 m 1 1 l S",
      "0 0 0 0 0 0 cm 0 0 10 10 re f 0 0 m 10 10 l S",
      "1000000 w 0 0 m 10 10 l S 1e30 w 0 0 m 10 10 l S",
      "W n f* B* n 0 0 l 0 0 c",
      "/F1 12 Tf BT (abc) Tj ET ET BT 7 Tr ET",
      "BI /W 1 /H 1 /BPC 8 /CS /G ID x EI",
      "0 0 m " + Repeat("1 2 l 3 1 l ", 20000) + "W n 0 0 500 500 re f",
      "1 0 0 rg 0 0 m 10 10 10 20 c 5 5 v 8 8 y h f 2 J 2 j 1e20 M -5 w 0 0 m 10 0 l S",
      "/P0 scn /P0 SCN /Sh0 sh /Im0 Do 0 0 10 10 re f",
      "0.5 0.5 0.5 0.5 k 0 0 10 10 re B 2 Tz 1 1 1 RG 0 0 5 5 re s",
  };
  int n = 0;
  for (const std::string& content : cases) {
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
    ASSERT_EQ(Tarvoni::SetContent(pdf, content.c_str(), static_cast<std::int32_t>(content.size())), 1);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
    // The running number gives each case its own picture, which stays apart from the others when a
    // case fails.
    const std::string png = TmpPath("render_hostile_" + std::to_string(n++) + ".png");
    EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1)
        << content.substr(0, 60) << ": " << Tarvoni::GetErrorMessage(pdf);
    EXPECT_EQ(render_compare::ReadPNG(png).width, 595) << content.substr(0, 60);
    Tarvoni::DeletePDF(pdf);
  }
}

TEST(RenderRobustness, StitchingFunctionsSharingTheirSubfunctionsRenderInTime) {
  // Eight levels of stitching functions, each made of the level below eight
  // times (8^8 paths to the ramp at the bottom); each level maps its
  // intervals onto themselves, so the shading is a plain black-to-white ramp.
  std::vector<ReaderTest::TObject> objects = {{10, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"}};
  // Level n becomes object 10 + n and refers eight times to object 9 + n, so level 1 uses the ramp
  // (10) and the shading starts from the top, object 18.
  for (int level = 1; level <= 8; ++level) {
    std::string functions, bounds, encode;
    for (int j = 0; j < 8; ++j) {
      functions += std::to_string(9 + level) + " 0 R ";
      // Eight subfunctions take seven bounds, so the first interval adds none.
      if (j) bounds += std::to_string(j / 8.0) + " ";
      // Encoding an interval onto itself keeps the input: 0.3 lies in the third interval, 0.25 to
      // 0.375, and is passed down as 0.3 again. Eighths are exact in the six decimals of
      // std::to_string.
      encode += std::to_string(j / 8.0) + " " + std::to_string((j + 1) / 8.0) + " ";
    }
    objects.push_back({10 + level, "<< /FunctionType 3 /Domain [0 1] /Functions [" + functions + "] /Bounds [" +
                                       bounds + "] /Encode [" + encode + "] >>"});
  }
  objects.push_back({5, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /Function 18 0 R "
                        "/Extend [true true] >>"});
  const std::string file = TmpPath("render_shared_stitching.pdf");
  WriteFile(file, imported_render::OnePageFile("/Sh0 sh", "/Shading << /Sh0 5 0 R >>", objects));
  ASSERT_TRUE(QpdfCheck(file));
  const auto start = std::chrono::steady_clock::now();
  const render_compare::Picture page = imported_render::RenderImported(file, "render_shared_stitching", 72);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), test_build::TimeLimit(20));
  ASSERT_EQ(page.width, 200);
  // Reads the first channel on row 100 of a picture with three bytes per pixel. Along the 200-unit
  // axis column 2 is about 2.5 / 200 * 255 = 3, column 100 about 128 and column 197 about 252.
  auto gray = [&](int x) { return page.data[static_cast<std::size_t>(100 * page.width + x) * 3]; };
  EXPECT_LT(gray(2), 16);
  EXPECT_NEAR(gray(100), 128, 8);
  EXPECT_GT(gray(197), 240);
}

struct AbortAfter {
  Tarvoni::CRenderer* renderer;
  int calls = 0;
};

// UserData must point to an AbortAfter, as the cast cannot check it. The stop is requested through
// Abort() on the first call already; the result stays 0.
std::int32_t AbortOnUpdate(void* user, std::int32_t*) {
  auto* a = static_cast<AbortAfter*>(user);
  ++a->calls;
  a->renderer->Abort();
  return 0;
}

TEST(RenderRobustness, AbortStopsThePageAndSkipsTheFinalUpdate) {
  Tarvoni::CPDF pdf;
  ASSERT_GE(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_GE(pdf.Append(), 0);
  // With i below 400 both remainders equal i, so the squares step along a diagonal and each is a
  // path of its own.
  for (int i = 0; i < 400; ++i) ASSERT_GE(pdf.Rectangle(i % 500, i % 700, 20, 20, 0), 0);
  ASSERT_GE(pdf.EndPage(), 0);
  Tarvoni::CPDFPage* page = pdf.GetPageObject(1);
  ASSERT_NE(page, nullptr);
  // The pass without abort is the control: it shows that the same page draws all 400 paths when
  // nobody stops it.
  for (bool abort : {false, true}) {
    // A new renderer for each pass keeps counts and an abort request from carrying over.
    Tarvoni::CRenderer renderer(&pdf.ErrLog());
    renderer.CreateRasterizer(2);
    // The third value is the row length in bytes: 595 pixels of three bytes.
    renderer.AllocateOutput(595, 842, 595 * 3);
    AbortAfter state{&renderer};
    // The record works both ways: it carries the settings in, and its counters are read after
    // rendering.
    Tarvoni::TRasterImageRecord options;
    options.InitWhite = 1;
    if (abort) {
      options.OnUpdateWindow = &AbortOnUpdate;
      options.UserData = &state;
      // An interval far below 400 paths leaves room for many updates, so an abort that was ignored
      // would show as more than one call.
      options.UpdateOnPathCount = 10;
    }
    const std::int32_t rc = pdf.RenderPage(page, &renderer, &options);
    if (abort) {
      EXPECT_EQ(rc, -1);
      // One update asked for the abort; no final update followed, and the
      // statistics count only what was drawn before it.
      EXPECT_EQ(state.calls, 1);
      // Only an upper limit is checked, so the test does not depend on the exact path at which
      // drawing stops.
      EXPECT_LT(options.NumPaths, 400);
    } else {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(options.NumPaths, 400);
      EXPECT_EQ(options.NumRectangles, 400);
    }
  }
}

// A form end without its start is a fault of the caller: the renderer
// throws the engine's "Unknown error!" (0xDFFFFF97).
TEST(RenderRobustness, FormEndWithoutStartThrowsUnknownError) {
  Tarvoni::CPDF pdf;
  Tarvoni::CRenderer renderer(&pdf.ErrLog());
  renderer.CreateRasterizer(2);
  renderer.AllocateOutput(10, 10, 30);
  // Stays 0 if nothing is thrown, which fails the comparison at the end.
  std::uint32_t code = 0;
  try {
    renderer.EndTemplate();
  } catch (const DOCDRV::CDrvException& e) {
    // As a signed 32-bit number this code is negative (-536871017); the cast allows comparing it
    // with the unsigned constant.
    code = static_cast<std::uint32_t>(e.Code());
  }
  EXPECT_EQ(code, 0xDFFFFF97u);
}

} // namespace render_robustness_test
