// The rendering receiver applies the entries of a graphics state parameter
// dictionary to the renderer: its rendering intent (/RI) becomes the
// intent colours are converted with.
#include <gtest/gtest.h>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/interpreter/content_resources.h"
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

} // namespace

} // namespace raster_page_test
