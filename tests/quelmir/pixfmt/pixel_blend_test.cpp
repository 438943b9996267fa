#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "quelmir/pixfmt/qlm_pixel_formats.h"

namespace pixel_blend_test {

namespace {

using namespace ras;

const int kRgb[3] = {0, 1, 2};

TEST(PixelBlend, LerpRoundsToTheNearestValue) {
  // p + (c - p) * alpha / 255 rounded, computed independently.
  for (int p = 0; p < 256; p += 15)
    for (int c = 0; c < 256; c += 17)
      for (int a : {1, 2, 64, 127, 128, 200, 254, 255}) {
        std::uint8_t px[1] = {static_cast<std::uint8_t>(p)};
        const std::uint8_t src[1] = {static_cast<std::uint8_t>(c)};
        const int pos[1] = {0};
        BlendPixLerp(px, pos, 1, src, unsigned(a), 255);
        const double exact = p + (c - p) * a / 255.0;
        // Halves may round either way through the 1/255 approximation.
        EXPECT_LE(std::fabs(px[0] - exact), 0.5 + 1.0 / 255 + 1e-9) << p << " " << c << " " << a;
      }
  std::uint8_t px[3] = {10, 20, 30};
  const std::uint8_t src[3] = {200, 100, 0};
  BlendPixLerp(px, kRgb, 3, src, 255, 0);
  EXPECT_EQ(px[0], 10);
  BlendPixLerp(px, kRgb, 3, src, 255, 255);
  EXPECT_EQ(px[0], 200);
  EXPECT_EQ(px[1], 100);
  EXPECT_EQ(px[2], 0);
}

TEST(PixelBlend, PlainAccumulatesAlpha) {
  std::uint8_t px[4] = {9, 9, 9, 0};
  const std::uint8_t src[3] = {200, 100, 7};
  BlendPixPlain(px, kRgb, 3, 3, src, 77, 255);
  EXPECT_EQ(px[0], 200);
  EXPECT_EQ(px[1], 100);
  EXPECT_EQ(px[2], 7);
  EXPECT_EQ(px[3], 77);
  std::uint8_t opaque[4] = {0, 0, 0, 255};
  BlendPixPlain(opaque, kRgb, 3, 3, src, 128, 255);
  EXPECT_EQ(opaque[3], 254);
  EXPECT_NEAR(opaque[0], 200 * 128 / 255.0, 1.0);
  BlendPixPlain(opaque, kRgb, 3, 3, src, 255, 255);
  EXPECT_EQ(opaque[3], 255);
  EXPECT_EQ(opaque[0], 200);
  // Half over half: alpha 1 - (1 - a)(1 - b), colour weighted by coverage.
  std::uint8_t half[4] = {0, 0, 0, 128};
  BlendPixPlain(half, kRgb, 3, 3, src, 128, 255);
  EXPECT_NEAR(half[3], 191.75, 1.0);
  EXPECT_NEAR(half[0], 200 * 128 / 191.75, 1.5);
}

TEST(PixelBlend, ModeSkipsNeverPaintedPixels) {
  std::uint8_t row[12] = {255, 255, 255, 255, 255, 254, 100, 100, 100, 0, 0, 0};
  CRasterBuffer buf;
  buf.Init(4, 1, 12, true);
  std::copy(row, row + 12, buf.Row(0));
  CPixFmtRGB pf;
  pf.out = &buf;
  pf.triplet = BlendFunctionTable[bmMultiply].triplet;
  TSolidColor c;
  c.c[0] = 128, c.c[1] = 64, c.c[2] = 32;
  for (int x = 0; x < 3; ++x) pf.BlendPixel(x, 0, c, 255);
  const std::uint8_t* p = buf.Row(0);
  EXPECT_EQ(p[0], 128);  // white: painted as Normal
  EXPECT_EQ(p[2], 32);
  EXPECT_EQ(p[5], MulByte(254, 32));  // not quite white: multiplied
  EXPECT_EQ(p[6], MulByte(100, 128));

  CRasterBuffer rgba;
  rgba.Init(2, 1, 8, true);
  std::uint8_t* q = rgba.Row(0);
  std::fill(q, q + 8, 0);
  q[7] = 1;  // second pixel: alpha 1, so it counts as painted
  CPixFmtRGBA pa;
  pa.out = &rgba;
  pa.background = 0;
  pa.triplet = BlendFunctionTable[bmScreen].triplet;
  pa.BlendPixel(0, 0, c, 255);
  pa.BlendPixel(1, 0, c, 255);
  EXPECT_EQ(q[0], 128);  // untouched: source colour
  EXPECT_EQ(q[3], 255);
  EXPECT_EQ(q[4], 128);  // screen over black is the source too...
  pa.background = 0xFFFFFF;
  q[3] = 0, q[0] = q[1] = q[2] = 0;
  pa.BlendPixel(0, 0, c, 255);
  EXPECT_EQ(q[0], 128);  // ...and black with key white is painted
}

// Gray with alpha on rows cleared to zero: a transparent pixel is painted as
// Normal whatever gray it holds; on white rows only transparent white is.
TEST(PixelBlend, GrayAlphaSkipsTransparentPixels) {
  const struct {
    std::uint32_t background;
    std::uint8_t gray, alpha;
    int want;
  } cases[] = {
      {0, 50, 0, 200},                   // transparent: the source as it is
      {0, 0, 0, 200},
      {0, 50, 1, MulByte(50, 200)},      // painted: multiplied
      {0xFFFFFF, 255, 0, 200},           // transparent paper
      {0xFFFFFF, 50, 255, MulByte(50, 200)},
  };
  for (const auto& c : cases) {
    CRasterBuffer buf;
    buf.Init(1, 1, 2, true);
    buf.Row(0)[0] = c.gray, buf.Row(0)[1] = c.alpha;
    CPixFmtGrayA pf;
    pf.out = &buf;
    pf.background = c.background;
    pf.triplet = BlendFunctionTable[bmMultiply].triplet;
    TSolidColor src;
    src.c[0] = 200;
    pf.BlendPixel(0, 0, src, 255);
    EXPECT_EQ(buf.Row(0)[0], c.want) << int(c.gray) << " alpha " << int(c.alpha) << " on " << c.background;
    EXPECT_EQ(buf.Row(0)[1], 255);
  }
}

TEST(PixelBlend, CmykBlendsComplements) {
  CRasterBuffer buf;
  buf.Init(3, 1, 12, true);
  std::uint8_t* p = buf.Row(0);
  const std::uint8_t init[12] = {0, 0, 0, 0, 255, 255, 255, 255, 100, 0, 0, 50};
  std::copy(init, init + 12, p);
  CPixFmtCMYK pf;
  pf.out = &buf;
  const TBlendEntry& m = BlendFunctionTable[bmMultiply];
  pf.triplet = m.triplet, pf.channel = m.channel, pf.kind = m.kind;
  TSolidColor c;
  c.c[0] = 0, c.c[1] = 200, c.c[2] = 0, c.c[3] = 0;
  for (int x = 0; x < 3; ++x) pf.BlendPixel(x, 0, c, 255);
  EXPECT_EQ(p[1], 200);                              // paper: the source
  for (int i = 4; i < 8; ++i) EXPECT_EQ(p[i], 255);  // full ink stays full ink
  // Multiply of the complements adds ink: 255 - mul(155, 255) = 100 cyan.
  EXPECT_EQ(p[8], 100);
  EXPECT_EQ(p[9], 200);
  EXPECT_EQ(p[11], 50);
  // Luminosity takes black from the source, hue keeps the backdrop's.
  std::copy(init, init + 12, p);
  const TBlendEntry& lum = BlendFunctionTable[bmLuminosity];
  pf.triplet = lum.triplet, pf.channel = lum.channel, pf.kind = lum.kind;
  c.c[3] = 17;
  pf.BlendPixel(2, 0, c, 255);
  EXPECT_EQ(p[11], 17);
  std::copy(init, init + 12, p);
  const TBlendEntry& hue = BlendFunctionTable[bmHue];
  pf.triplet = hue.triplet, pf.channel = hue.channel, pf.kind = hue.kind;
  pf.BlendPixel(2, 0, c, 255);
  EXPECT_EQ(p[11], 50);
}

TEST(PixelBlend, DitherMatrixIsTheBayerOrder) {
  const std::uint8_t row0[16] = {0, 192, 48, 240, 12, 204, 60, 252,
                                 3, 195, 51, 243, 15, 207, 63, 255};
  const std::uint8_t col0[16] = {0, 128, 32, 160, 8,  136, 40, 168,
                                 2, 130, 34, 162, 10, 138, 42, 170};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(DitherMatrix16[i], row0[i]);
    EXPECT_EQ(DitherMatrix16[i * 16], col0[i]);
  }
  EXPECT_EQ(std::set<int>(DitherMatrix16, DitherMatrix16 + 256).size(), 256u);
}

TEST(PixelBlend, OneBitThresholdAndDither) {
  std::uint8_t row[2] = {0xFF, 0x00};
  BlendPix1Bit(row, 0, 0, 0, 10, 255, nullptr);  // alpha x cover <= 10
  EXPECT_EQ(row[0], 0xFF);
  BlendPix1Bit(row, 0, 0, 0, 255, 255, nullptr);  // black at full alpha
  EXPECT_EQ(row[0], 0x7F);
  BlendPix1Bit(row, 8, 0, 250, 255, 255, nullptr);  // above 245: white
  EXPECT_EQ(row[1], 0x80);
  // Mid gray on black paper follows the dither matrix: half the pixels.
  int set = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint8_t b[2] = {0, 0};
      BlendPix1Bit(b, x, y, 128, 255, 255, nullptr);
      const bool white = b[x >> 3] & (0x80 >> (x & 7));
      EXPECT_EQ(white, 128 > DitherMatrix16[y * 16 + x]);
      set += white;
    }
  EXPECT_EQ(set, 128);
}

}  // namespace

}  // namespace pixel_blend_test
