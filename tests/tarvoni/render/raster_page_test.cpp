// The rendering receiver applies the entries of a graphics state parameter
// dictionary to the renderer: its rendering intent (/RI) becomes the
// intent colours are converted with.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
