// The renderer's graphics-state setters called directly, as the content
// adaptor calls them: what the state keeps and what the stroke draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tarvoni/render/renderer.h"

namespace renderer_state_test {

constexpr std::int32_t pxfRGB = 2;
constexpr std::uint32_t kWidth = 60, kHeight = 40;
constexpr std::int32_t kStroke = 1;  // paint mode S

// A 10-unit wide horizontal line from x 20 to 40 at y 20, stroked with the
// cap given on a white RGB output; the cap the state holds after a save, a
// change and a restore comes back in keptCap.
std::vector<std::uint8_t> StrokeWithCap(std::int32_t cap, std::int32_t& keptCap) {
  Tarvoni::CRenderer r(nullptr);
  r.CreateRasterizer(pxfRGB);
  r.AllocateOutput(kWidth, kHeight, kWidth * 3);
  const std::int32_t whole[4] = {0, 0, 0, 0};
  r.BeginPage(whole, true, false, 0);
  r.SetLineWidth(10);
  r.SetLineCap(cap);
  r.SaveGraphicState();
  r.SetLineCap(1);
  r.RestoreGraphicState();
  keptCap = r.GState().LineCap;
  r.MoveTo(20, 20);
  r.LineTo(40, 20);
  r.PaintPath(kStroke);
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = 0; y < kHeight; ++y)
    pixels.insert(pixels.end(), r.Output().Row(y), r.Output().Row(y) + kWidth * 3);
  return pixels;
}

bool Inked(const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y) {
  return pixels[(std::size_t(y) * kWidth + x) * 3] < 128;
}

// The cap is kept as given, also a value outside the three caps; such a
// value draws as a butt cap: the line ends where it ends.
TEST(RendererState, LineCapIsKeptAsGivenAndDrawsButtOutsideTheThreeCaps) {
  std::int32_t kept = -100;
  const std::vector<std::uint8_t> butt = StrokeWithCap(0, kept);
  EXPECT_EQ(kept, 0);
  EXPECT_TRUE(Inked(butt, 30, 20));
  EXPECT_FALSE(Inked(butt, 17, 20));
  const struct {
    std::int32_t cap;
    bool beyondTheEnds;  // round and square caps reach 5 units past the ends
  } cases[] = {{1, true}, {2, true}, {3, false}, {-1, false}, {7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    const std::vector<std::uint8_t> drawn = StrokeWithCap(c.cap, kept);
    EXPECT_EQ(kept, c.cap);
    EXPECT_TRUE(Inked(drawn, 30, 20));
    EXPECT_EQ(Inked(drawn, 17, 20), c.beyondTheEnds);
    EXPECT_EQ(Inked(drawn, 42, 20), c.beyondTheEnds);
    if (!c.beyondTheEnds) {
      EXPECT_TRUE(drawn == butt);
    }
  }
}

}  // namespace renderer_state_test
