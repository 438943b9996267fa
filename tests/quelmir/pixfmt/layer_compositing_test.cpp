#include <atomic>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "quelmir/pixfmt/qlm_layer_compositing.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"

namespace layer_compositing_test {

namespace {

using namespace ras;

// A one-row buffer of the given pixels.
// A 1-bit row (bytes 0) holds 8 pixels per byte.
void Fill(CRasterBuffer& b, int bytes, std::vector<std::uint8_t> pixels) {
  const int width = bytes ? int(pixels.size()) / bytes : int(pixels.size()) * 8;
  b.Init(std::uint32_t(width), 1, bytes ? bytes * width : int(pixels.size()), true);
  std::memcpy(b.Row(0), pixels.data(), pixels.size());
}

std::vector<std::uint8_t> Composite(int format, int parent_bytes, std::vector<std::uint8_t> parent,
                                    int layer_bytes, std::vector<std::uint8_t> layer,
                                    int mode = bmNormal, std::uint8_t alpha = 255,
                                    std::uint32_t background = 0) {
  CRasterBuffer p, l;
  Fill(p, parent_bytes, parent);
  Fill(l, layer_bytes, layer);
  TLayerComposite c;
  c.parent = &p;
  c.parent_format = format;
  c.layer = &l;
  c.alpha = alpha;
  c.blend_mode = mode;
  c.background = background;
  CompositeLayer(c);
  return {p.Row(0), p.Row(0) + parent.size()};
}

using Bytes = std::vector<std::uint8_t>;

TEST(LayerCompositing, NothingChangesWithoutAlpha) {
  EXPECT_EQ(Composite(pxfRGB, 3, {1, 2, 3}, 4, {200, 200, 200, 255}, bmNormal, 0),
            (Bytes{1, 2, 3}));
  EXPECT_EQ(Composite(pxfRGB, 3, {1, 2, 3}, 4, {200, 200, 200, 0}), (Bytes{1, 2, 3}));
}

TEST(LayerCompositing, OpaqueParentsMixByAlpha) {
  // round255((255 - a) B + a L) with a = 128.
  EXPECT_EQ(Composite(pxfGray, 1, {0}, 2, {255, 128}), (Bytes{128}));
  EXPECT_EQ(Composite(pxfBGR, 3, {0, 0, 255}, 4, {255, 0, 0, 255}), (Bytes{255, 0, 0}));
  // Multiply into CMYK: no ink over no ink stays without ink.
  EXPECT_EQ(Composite(pxfCMYK, 4, {0, 0, 0, 0}, 5, {0, 0, 0, 0, 255}, bmMultiply),
            (Bytes{0, 0, 0, 0}));
  // Multiply adds ink: 255 - mul(155, 155) = 161.
  EXPECT_EQ(Composite(pxfCMYK, 4, {100, 0, 0, 0}, 5, {100, 0, 0, 0, 255}, bmMultiply)[0],
            255 - MulByte(155, 155));
}

TEST(LayerCompositing, ParentsWithAlphaAccumulate) {
  // Onto nothing: the layer's colour and alpha.
  EXPECT_EQ(Composite(pxfRGBA, 4, {0, 0, 0, 0}, 4, {10, 20, 30, 99}), (Bytes{10, 20, 30, 99}));
  // Onto an opaque backdrop the alpha stays 255.
  EXPECT_EQ(Composite(pxfRGBA, 4, {0, 0, 0, 255}, 4, {200, 20, 30, 128})[3], 255);
  // ARGB and ABGR keep alpha in the first byte.
  EXPECT_EQ(Composite(pxfARGB, 4, {0, 0, 0, 0}, 4, {77, 1, 2, 3}), (Bytes{77, 1, 2, 3}));
  EXPECT_EQ(Composite(pxfABGR, 4, {0, 0, 0, 0}, 4, {77, 3, 2, 1}), (Bytes{77, 3, 2, 1}));
  EXPECT_EQ(Composite(pxfGrayA, 2, {0, 0}, 2, {50, 60}), (Bytes{50, 60}));
}

TEST(LayerCompositing, CmykBlackFollowsTheMode) {
  const Bytes backdrop = {10, 20, 30, 40, 255}, layer = {50, 60, 70, 80, 255};
  EXPECT_EQ(Composite(pxfCMYKA, 5, backdrop, 5, layer, bmLuminosity)[3], 80);
  EXPECT_EQ(Composite(pxfCMYKA, 5, backdrop, 5, layer, bmHue)[3], 40);
  EXPECT_EQ(Composite(pxfCMYK, 4, {10, 20, 30, 40}, 5, layer, bmHue)[3], 40);
}

TEST(LayerCompositing, BlendsAgainstTheBackdropUnlessUntouched) {
  // A transparent key-coloured backdrop takes the layer unblended...
  EXPECT_EQ(Composite(pxfRGBA, 4, {0, 0, 0, 0}, 4, {100, 100, 100, 255}, bmMultiply),
            (Bytes{100, 100, 100, 255}));
  // ...a painted one multiplies.
  EXPECT_EQ(Composite(pxfRGBA, 4, {128, 128, 128, 255}, 4, {100, 100, 100, 255}, bmMultiply)[0],
            MulByte(128, 100));
  EXPECT_EQ(Composite(pxfRGB, 3, {128, 128, 128}, 4, {100, 100, 100, 255}, bmMultiply)[0],
            MulByte(128, 100));
}

// A painted backdrop pixel that holds the key colour blends as white, but
// a saved backdrop is only read: a later element of a knockout group must
// find the black it saved, not the white one blend used.
TEST(LayerCompositing, AKeyColouredBackdropBlendsAsWhiteAndStaysAsSaved) {
  for (const bool knockout : {false, true}) {
    SCOPED_TRACE(knockout ? "knockout backdrop" : "backdrop copy");
    CRasterBuffer parent, layer, saved;
    Fill(parent, 4, {0, 0, 0, 200});
    Fill(layer, 4, {100, 150, 200, 255});
    Fill(saved, 4, {0, 0, 0, 200});
    TLayerComposite c;
    c.parent = &parent;
    c.parent_format = pxfRGBA;
    c.layer = &layer;
    c.blend_mode = bmMultiply;
    c.background = 0;
    (knockout ? c.knockout_backdrop : c.backdrop_copy) = &saved;
    CompositeLayer(c);
    EXPECT_EQ(Bytes(parent.Row(0), parent.Row(0) + 4), (Bytes{100, 150, 200, 255}));
    EXPECT_EQ(Bytes(saved.Row(0), saved.Row(0) + 4), (Bytes{0, 0, 0, 200}));
  }
}

TEST(LayerCompositing, OneBitDithersTheResult) {
  // A black layer at full alpha clears white pixels, a white one sets them.
  EXPECT_EQ(Composite(pxf1Bit, 0, {0xFF}, 2,
                      {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255})[0],
            0x00);
  EXPECT_EQ(Composite(pxf1Bit, 0, {0x00}, 2,
                      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                       255})[0],
            0xFF);
}

TEST(LayerCompositing, StaysInsideTheParent) {
  CRasterBuffer p, l;
  Fill(p, 4, {1, 1, 1, 1, 2, 2, 2, 2});
  Fill(l, 4, {9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 255});
  TLayerComposite c;
  c.parent = &p;
  c.parent_format = pxfRGBA;
  c.layer = &l;
  c.origin_x = 1;
  c.origin_y = 0;
  CompositeLayer(c);
  EXPECT_EQ(p.Row(0)[0], 1);
  EXPECT_EQ(p.Row(0)[4], 9);
  c.origin_x = -5;
  c.origin_y = 3;  // wholly outside
  CompositeLayer(c);
  std::atomic<std::int32_t> abort_flag{-1};
  c.origin_x = 0, c.origin_y = 0;
  c.abort_flag = &abort_flag;
  Fill(p, 4, {1, 1, 1, 1, 2, 2, 2, 2});
  CompositeLayer(c);
  EXPECT_EQ(p.Row(0)[0], 1);
}

}  // namespace

}  // namespace layer_compositing_test
