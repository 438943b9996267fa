// The rendering receiver applies the entries of a graphics state parameter
// dictionary to the renderer: its rendering intent (/RI) becomes the
// intent colours are converted with, its line width (/LW) and its dash
// (/D) those lines are stroked with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/interpreter/content_resources.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/render/raster_page.h"
#include "tarvoni/render/renderer.h"

namespace raster_page_test {

namespace {

TEST(RasterPage, TheRenderingIntentOfAGraphicsStateReachesTheRenderer) {
  const struct {
    const char* name;
    std::int32_t intent;
  } cases[] = {
      {"", 2},  // not set: the initial relative colorimetric stays
      {"/AbsoluteColorimetric", 0},
      {"/Perceptual", 1},
      {"/Saturation", 3},
      {"/Unknown", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tarvoni::CPDF pdf;
    Tarvoni::CRenderer renderer(&pdf.ErrLog());
    renderer.CreateRasterizer(2);
    renderer.AllocateOutput(10, 10, 30);
    const std::int32_t whole[4] = {0, 0, 0, 0};
    renderer.BeginPage(whole, true, false, 0);
    Tarvoni::CRasterPage receiver(renderer, nullptr);
    Tarvoni::TContentExtGState gs;
    gs.RenderingIntent = Tarvoni::RenderingIntentOf(c.name);
    EXPECT_EQ(receiver.SetExtGState(gs), 0);
    EXPECT_EQ(renderer.GState().RenderingIntent, c.intent);
  }
}

// A renderer with a 10 x 10 RGB output for one receiver.
struct TReceiverOnRenderer {
  Tarvoni::CPDF pdf;
  Tarvoni::CRenderer renderer{&pdf.ErrLog()};
  TReceiverOnRenderer() {
    renderer.CreateRasterizer(2);
    renderer.AllocateOutput(10, 10, 30);
    const std::int32_t whole[4] = {0, 0, 0, 0};
    renderer.BeginPage(whole, true, false, 0);
  }
};

// /LW applies whenever it is above -1, the value of an entry that is not
// set: a width between -1 and 0 is the thinnest line, as the same width
// set by the w operator is.
TEST(RasterPage, ALineWidthOfAGraphicsStateAboveMinusOneReachesTheRenderer) {
  const struct {
    float given, width;
  } cases[] = {{-1.0f, 10.0f}, {-2.0f, 10.0f}, {-0.5f, -0.5f}, {0.0f, 0.0f}, {20.0f, 20.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    TReceiverOnRenderer r;
    Tarvoni::CRasterPage receiver(r.renderer, nullptr);
    receiver.SetLineWidth(10);
    Tarvoni::TContentExtGState gs;
    gs.LineWidth = c.given;
    EXPECT_EQ(receiver.SetExtGState(gs), 0);
    EXPECT_EQ(r.renderer.GState().LineWidth, c.width);
  }
}

// A dash pattern of a graphics state (/D) dashes what is stroked under it,
// as a d operator does.
TEST(RasterPage, TheDashOfAGraphicsStateReachesTheRenderer) {
  TReceiverOnRenderer r;
  Tarvoni::CRasterPage receiver(r.renderer, nullptr);
  Tarvoni::TContentExtGState gs;
  gs.HasDash = true;
  gs.DashArray = {3, 2};
  gs.DashPhase = 1;
  EXPECT_EQ(receiver.SetExtGState(gs), 0);
  const std::vector<float>& dash = r.renderer.GState().Dash;
  ASSERT_EQ(dash.size(), 2u);
  EXPECT_NEAR(dash[0], 3.0f, 0.001f);
  EXPECT_NEAR(dash[1], 2.0f, 0.001f);
  EXPECT_EQ(r.renderer.GState().DashPhase, 1.0f);
  // A state without /D leaves the dash alone.
  EXPECT_EQ(receiver.SetExtGState(Tarvoni::TContentExtGState()), 0);
  EXPECT_EQ(r.renderer.GState().Dash.size(), 2u);
}

// Resources without any entry: every font the content names is missing.
class CNoResources : public Tarvoni::IContentResources {
 public:
  DRV_FONT::IFont* Font(const char*) override { return nullptr; }
  bool ExtGState(const char*, Tarvoni::TContentExtGState&) override { return false; }
  bool ColorSpace(const char*, Tarvoni::TContentColorSpace&) override { return false; }
  Tarvoni::TXObjectKind XObject(const char*, Tarvoni::TNestedContent&, Tarvoni::TContentImage&, bool& hidden) override {
    hidden = false;
    return Tarvoni::xkNone;
  }
  std::int32_t Pattern(const char*, Tarvoni::TNestedContent&) override { return 0; }
  bool Shading(const char*) override { return false; }
  bool OptionalContentVisible(const char*, bool& found) override {
    found = false;
    return true;
  }
  bool GlyphProcedure(DRV_FONT::IFont*, std::uint8_t, Tarvoni::TNestedContent&) override { return false; }
};

// Content stopped early (here by the abort flag, at its q) leaves the
// renderer's states saved after a font was set, a stand-in for a missing
// font resource. The page restores them once the receiver and the
// interpreter, and with them that font, have gone: the renderer's states
// hold no font, and restoring them draws on as before.
TEST(RasterPage, StatesLeftOpenAreRestoredAfterTheReceiverHasGone) {
  Tarvoni::CPDF pdf;
  Tarvoni::CRenderer renderer(&pdf.ErrLog());
  renderer.CreateRasterizer(2);
  renderer.AllocateOutput(10, 10, 30);
  const std::int32_t whole[4] = {0, 0, 0, 0};
  renderer.BeginPage(whole, true, false, 0);
  {
    Tarvoni::CRasterPage receiver(renderer, nullptr);
    const std::string content = "/F9 12 Tf q /F8 5 Tf q";
    Tarvoni::TContentPieces pieces(1, Tarvoni::TContentPieces::value_type(content.begin(), content.end()));
    Tarvoni::CPDFParser parser(&pdf.ErrLog(), std::make_shared<CNoResources>(), std::move(pieces), receiver);
    renderer.Abort();
    EXPECT_EQ(parser.Parse(), -1);
    EXPECT_GT(receiver.SavedStateCount(), 0u);
  }
  renderer.ClearAbort();
  renderer.UnwindStates();
  EXPECT_EQ(renderer.RestoreGraphicState(), 0);  // none left: only logged
}

} // namespace

} // namespace raster_page_test
