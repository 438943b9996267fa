/*
 * Exercises the in-memory operations of CImageBuffer on pictures small enough to work out by hand:
 * attaching, depth and colour conversion, row alignment, dithering, rotation, cropping, content
 * search, resampling and quantizing. Make hands a private copy of the bytes to the buffer, the
 * operation changes the buffer in place, and Rows or Row reads the result in top-down order
 * whatever the sign of the stride. Refused operations report an ImgErr code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/image_buffer.h"
#include "image/image_errors.h"

namespace image_buffer_test {

using namespace DOCDRV;

namespace {

// Attaches a copy of the bytes as an owned block.
void Make(CImageBuffer& b, const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t h,
          std::int32_t stride, std::uint16_t bpp, const std::vector<std::uint8_t>& palette = {},
          bool bgr = false, bool cmyk = false, std::uint8_t minIsWhite = 0) {
  // The buffer takes ownership, so the bytes must sit in a malloc block of their own and not in
  // the caller's vector.
  std::uint8_t* data = static_cast<std::uint8_t*>(std::malloc(px.size()));
  std::memcpy(data, px.data(), px.size());
  std::uint32_t size = static_cast<std::uint32_t>(px.size());
  std::uint8_t* pal = nullptr;
  if (!palette.empty()) {
    pal = static_cast<std::uint8_t*>(std::malloc(palette.size()));
    std::memcpy(pal, palette.data(), palette.size());
  }
  // Entries have 4 bytes for CMYK and 3 otherwise. Without a palette the pointer stays null and
  // the count is 0.
  const std::uint32_t count = static_cast<std::uint32_t>(palette.size() / (cmyk ? 4 : 3));
  b.AttachBits(data, size, false, w, h, stride, bpp, bgr, cmyk, minIsWhite, pal, count, false);
}

std::vector<std::uint8_t> Rows(const CImageBuffer& b, std::uint32_t bytesPerRow) {
  std::vector<std::uint8_t> out;
  // Going through Row leaves out padding and follows a negative stride, so expected values can be
  // written as tightly packed rows from top to bottom.
  for (std::int32_t r = 0; r < b.Height(); ++r) out.insert(out.end(), b.Row(r), b.Row(r) + bytesPerRow);
  return out;
}

} // namespace

TEST(ImageBuffer, AttachTakesOwnedBlocksAndLeavesForeignOnes) {
  std::uint8_t* data = static_cast<std::uint8_t*>(std::malloc(4));
  std::uint32_t size = 4;
  std::uint8_t* pal = nullptr;
  CImageBuffer b;
  b.AttachBits(data, size, false, 4, 1, 4, 8, false, false, 0, pal, 0, false);
  // An owned block is taken out of the caller's variables, which protects it from being freed
  // twice.
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);

  std::uint8_t foreign[6] = {1, 2, 3, 4, 5, 6};
  std::uint8_t* fp = foreign;
  std::uint32_t fsize = 6;
  std::uint8_t* rgbPal = static_cast<std::uint8_t*>(std::malloc(6));
  CImageBuffer c;
  c.AttachBits(fp, fsize, true, 2, 1, 6, 24, false, false, 0, rgbPal, 2, false);
  // A borrowed block stays in the caller's variable. It lies on the stack here, so an attempt by
  // Free to release it would be an error.
  EXPECT_EQ(fp, foreign);
  EXPECT_EQ(c.Palette, nullptr);  // 24 bits carry no palette
  c.Free();
  EXPECT_EQ(foreign[0], 1);  // not freed, not touched
}

TEST(ImageBuffer, BitsPerPixelLayouts) {
  // 16 bits count as one wide component, and 24, 32 and 48 as several of 8 bits. 12 is no whole
  // number of bytes and falls back to one component of 8.
  struct Case { std::uint16_t bpp, bpc, comps; } cases[] = {
      {1, 1, 1}, {16, 16, 1}, {24, 8, 3}, {32, 8, 4}, {48, 8, 6}, {12, 8, 1}};
  for (const auto& c : cases) {
    CImageBuffer b;
    b.SetBitsPerPixel(c.bpp);
    EXPECT_EQ(b.BitsPerComponent, c.bpc);
    EXPECT_EQ(b.ComponentCount, c.comps);
  }
}

TEST(ImageBuffer, ConversionsFromEveryDepth) {
  // One row of pixels with its layout flags, the conversion to run and the tightly packed result.
  // A palette takes precedence over the black and white values passed to the conversion.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> px;
    std::uint16_t bpp;
    std::vector<std::uint8_t> palette;
    bool bgr, cmyk;
    std::uint8_t minIsWhite;
    int target;  // 0 RGB, 1 CMYK, 2 gray
    std::vector<std::uint8_t> want;  // 2 pixels
  } cases[] = {
      {"1 bit", {0x80}, 1, {}, false, false, 0, 0, {255, 255, 255, 0, 0, 0}},
      {"1 bit min-is-white", {0x80}, 1, {}, false, false, 1, 0, {0, 0, 0, 255, 255, 255}},
      {"1 bit palette wins", {0x80}, 1, {10, 20, 30, 40, 50, 60}, false, false, 0, 0, {40, 50, 60, 10, 20, 30}},
      {"1 bit to CMYK", {0x80}, 1, {}, false, false, 0, 1, {0, 0, 0, 0, 0, 0, 0, 255}},
      {"1 bit to gray", {0x40}, 1, {}, false, false, 0, 2, {0, 255}},
      {"2 bit gray", {0x60}, 2, {}, false, false, 0, 2, {85, 170}},
      {"4 bit gray", {0x5F}, 4, {}, false, false, 0, 2, {85, 255}},
      {"4 bit palette beyond count", {0x17}, 4, {1, 2, 3, 4, 5, 6}, false, false, 0, 0, {4, 5, 6, 4, 5, 6}},
      {"8 bit BGR palette", {0, 1}, 8, {3, 2, 1, 6, 5, 4}, true, false, 0, 0, {1, 2, 3, 4, 5, 6}},
      {"8 bit CMYK palette", {0}, 8, {0, 0, 0, 255}, false, true, 0, 0, {0, 0, 0, 0, 0, 0}},
      {"16 bit 555", {0xFF, 0x7F, 0x1F, 0x00}, 16, {}, false, false, 0, 0, {248, 248, 248, 0, 0, 248}},
      {"24 bit BGR to gray", {0, 0, 255, 255, 0, 0}, 24, {}, true, false, 0, 2, {77, 28}},
      {"24 bit to CMYK", {255, 0, 0, 255, 255, 255}, 24, {}, false, false, 0, 1, {0, 255, 255, 0, 0, 0, 0, 0}},
      {"32 bit CMYK to RGB", {0, 0, 0, 255, 255, 0, 0, 0}, 32, {}, false, true, 0, 0, {0, 0, 0, 0, 255, 255}},
      {"32 bit KYMC to CMYK", {255, 0, 0, 0, 1, 2, 3, 4}, 32, {}, true, true, 0, 1, {0, 0, 0, 255, 4, 3, 2, 1}},
      {"32 bit RGBx to RGB", {1, 2, 3, 9, 4, 5, 6, 9}, 32, {}, false, false, 0, 0, {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CImageBuffer b;
    // A single byte at 8 bits is one pixel; the remaining cases hold two.
    const std::uint32_t w = c.bpp == 8 && c.px.size() == 1 ? 1 : 2;
    Make(b, c.px, w, 1, static_cast<std::int32_t>(c.px.size()), c.bpp, c.palette, c.bgr, c.cmyk, c.minIsWhite);
    std::int32_t rc;
    if (c.target == 0)
      rc = b.ConvertToRGB(0xFFFFFF, 0, 8);
    else if (c.target == 1)
      rc = b.ConvertToCMYK(0, 255, 8);
    else
      rc = b.ConvertToGray(255, 0, 8);
    ASSERT_EQ(rc, 0);
    const unsigned bytes = c.target == 0 ? 3 : (c.target == 1 ? 4 : 1);
    EXPECT_EQ(b.BitsPerPixel(), 8 * bytes);
    // Whatever the order of the input, the result is no longer in BGR order.
    EXPECT_EQ(b.BGR, 0);
    std::vector<std::uint8_t> want = c.want;
    // Cuts the expected values down to the pixels present, which matters for the one-pixel case:
    // its six values become three.
    want.resize(w * bytes);
    EXPECT_EQ(Rows(b, w * bytes), want);
  }
}

TEST(ImageBuffer, GrayStaysGrayUnlessForced) {
  CImageBuffer b;
  Make(b, {7, 9}, 2, 1, 2, 8);
  std::uint8_t* before = b.Data;
  EXPECT_EQ(b.ConvertToRGB(0xFFFFFF, 0, 8), 0);
  EXPECT_EQ(b.ConvertToCMYK(0, 255, 8), 0);
  // The same pointer shows that both conversions reported success without building a new block.
  EXPECT_EQ(b.Data, before);
  EXPECT_EQ(b.ConvertToRGBForced(0xFFFFFF, 0, 8), 0);
  EXPECT_EQ(Rows(b, 6), (std::vector<std::uint8_t>{7, 7, 7, 9, 9, 9}));
  // A depth of 12 bits per component is refused.
  EXPECT_EQ(b.ConvertToRGB(0, 0, 12), ImgErr::InvalidValue);
}

TEST(ImageBuffer, AlignRowsPadsAndTurnsBottomUpRowsUpright) {
  CImageBuffer b;
  // Bottom-up 3 x 2 RGB, stride -9: memory holds the bottom row first.
  Make(b, {4, 4, 4, 5, 5, 5, 6, 6, 6, 1, 1, 1, 2, 2, 2, 3, 3, 3}, 3, 2, -9, 24);
  // With a negative stride, Row(0) is the top row, which lies last in the block.
  EXPECT_EQ(b.Row(0)[0], 1);
  ASSERT_EQ(b.AlignRows(32), 0);
  // The argument counts bits: 9 bytes are 72 bits, rounded up to 96, which is 12 bytes. The stride
  // also turns positive, since the rows now lie top-down.
  EXPECT_EQ(b.Rows.Stride, 12);
  EXPECT_EQ(b.Row(0)[0], 1);
  EXPECT_EQ(b.Row(1)[0], 4);
  EXPECT_EQ(b.Row(0)[9], 0);  // padding
}

TEST(ImageBuffer, DitherSpreadsTheErrorOfTheFirstPixel) {
  CImageBuffer b;
  // 141 is slightly more than half of 255, so the first pixel turns white and leaves an error of
  // 141 - 255 = -114 for its neighbours.
  Make(b, std::vector<std::uint8_t>(8 * 2, 141), 8, 2, 8, 8);
  ASSERT_EQ(b.DitherToMono(8), 0);
  EXPECT_EQ(b.BitsPerPixel(), 1);
  // Row 0 runs right to left: its last column is white, the one before
  // gets the negative error and turns black.
  EXPECT_EQ(b.Row(0)[0] & 0x01, 0x01);
  EXPECT_EQ(b.Row(0)[0] & 0x02, 0x00);
}

TEST(ImageBuffer, RotateMonoQuarterAndHalfTurns) {
  CImageBuffer b;
  // 3 x 2: row 0 = 1 0 0, row 1 = 0 0 1.
  Make(b, {0x80, 0x20}, 3, 2, 1, 1);
  // A quarter turn runs counter-clockwise and swaps the sides: the right-hand column of the source
  // becomes the top row.
  ASSERT_EQ(b.RotateMono(90), 0);
  EXPECT_EQ(b.Width(), 2u);
  EXPECT_EQ(b.Height(), 3);
  // Output (0, 0) is source (2, 0) = 0; output (1, 0) is source (2, 1) = 1.
  EXPECT_EQ(b.Row(0)[0] & 0xC0, 0x40);
  CImageBuffer c;
  Make(c, {0x80, 0x20}, 3, 2, 1, 1);
  ASSERT_EQ(c.RotateMono(180), 0);
  EXPECT_EQ(c.Row(0)[0] & 0xE0, 0x80);  // old bottom row reversed: 1 0 0
  EXPECT_EQ(c.Row(1)[0] & 0xE0, 0x20);
  CImageBuffer d;
  Make(d, {1, 2}, 2, 1, 2, 8);
  // Depths other than 1 bit, here 8, are refused.
  EXPECT_EQ(d.RotateMono(90), ImgErr::UnsupportedDepth);
}

TEST(ImageBuffer, CropCountsRowsFromTheBottom) {
  CImageBuffer b;
  // 10 x 3, 1 bit: rows 0xFF 0x80, 0x0F 0x00, 0xF0 0xC0.
  Make(b, {0xFF, 0x80, 0x0F, 0x00, 0xF0, 0xC0}, 10, 3, 2, 1);
  TIntRect full{0, 0, 10, 3};
  std::uint8_t* before = b.Data;
  ASSERT_EQ(b.Crop(&full), 0);
  // A rectangle covering the whole picture must leave the block in place.
  EXPECT_EQ(b.Data, before);
  TIntRect r{3, 0, 10, 2};  // columns 3..9 of the two bottom rows
  ASSERT_EQ(b.Crop(&r), 0);
  // The right and upper edges are exclusive: 10 - 3 = 7 columns and 2 - 0 = 2 rows.
  EXPECT_EQ(b.Width(), 7u);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.Row(0)[0] & 0xFE, 0x78);  // 0x0F00 from bit 3: 0111 100
  EXPECT_EQ(b.Row(1)[0] & 0xFE, 0x86);  // 0xF0C0 from bit 3: 1000 011
}

TEST(ImageBuffer, ContentBoxFindsTheNonWhitePixels) {
  CImageBuffer white;
  Make(white, {0xFF, 0xFF}, 8, 2, 1, 1);
  TIntRect box;
  // A blank picture also returns 1. What sets it apart is the reversed range, with X1 at the full
  // width of 8 and X2 at 1.
  ASSERT_EQ(white.GetContentBBox(0, box), 1);
  EXPECT_EQ(box.X1, 8);
  EXPECT_EQ(box.X2, 1);
  EXPECT_EQ(box.Y1, 0);
  EXPECT_EQ(box.Y2, 2);

  CImageBuffer dark;
  // All eight bits are 0 and select the dark entry (1, 1, 1), so the content reaches the full
  // width.
  Make(dark, {0x00}, 8, 1, 1, 1, {1, 1, 1, 2, 2, 2});
  ASSERT_EQ(dark.GetContentBBox(0, box), 1);
  EXPECT_EQ(box.Y1, 1);
  EXPECT_EQ(box.X2, 8);

  CImageBuffer rgb;
  // The one dark pixel is the middle one of the top row, which gives the X range 1 to 2.
  Make(rgb, {255, 255, 255, 10, 10, 10, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}, 3, 2, 9, 24);
  ASSERT_EQ(rgb.GetContentBBox(0, box), 1);
  EXPECT_EQ(box.X1, 1);
  EXPECT_EQ(box.X2, 2);
  EXPECT_EQ(box.Y1, 0);
  EXPECT_EQ(box.Y2, 0);

  CImageBuffer cmyk;
  // Ink of 2 in all four channels still counts as blank, while 3 in a single channel is content.
  // The box therefore starts at the second pixel.
  Make(cmyk, {2, 2, 2, 2, 3, 0, 0, 0}, 2, 1, 8, 32, {}, false, true);
  ASSERT_EQ(cmyk.GetContentBBox(1, box), 1);
  EXPECT_EQ(box.X1, 1);
}

TEST(ImageBuffer, ResampleWeightsAndModels) {
  CImageBuffer same;
  Make(same, {1, 2, 3, 4, 5, 6}, 2, 1, 6, 24, {}, true);
  // Even at an unchanged size the pixels are brought from BGR into RGB order.
  ASSERT_EQ(same.Resample(2, 1, 8, 0), 0);
  EXPECT_EQ(Rows(same, 6), (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(same.BGR, 0);

  CImageBuffer half;
  Make(half, {0, 200}, 2, 1, 2, 8);
  ASSERT_EQ(half.Resample(1, 1, 8, 0), 0);
  // Entry 0: source 1 (64), source 0 (128), source 1 again (64).
  EXPECT_EQ(half.Row(0)[0], (64 * 200 + 128 * 0 + 64 * 200) / 256);
  EXPECT_EQ(half.BitsPerPixel(), 8);  // gray stays gray

  CImageBuffer up;
  Make(up, {0, 250}, 2, 1, 2, 8);
  ASSERT_EQ(up.Resample(8, 4, 8, 2), 0);
  // Enlarging a rising pair must give a row that never falls, and its last column keeps the source
  // value of 250.
  for (std::uint32_t x = 1; x < 8; ++x) EXPECT_GE(up.Row(3)[x], up.Row(3)[x - 1]);
  EXPECT_EQ(up.Row(0)[7], 250);

  CImageBuffer toCmyk;
  Make(toCmyk, {255, 0, 0, 255, 0, 0}, 2, 1, 6, 24);
  ASSERT_EQ(toCmyk.Resample(4, 2, 8, 1), 0);
  EXPECT_EQ(toCmyk.CMYK, 1);
  // Pure red has no cyan and full magenta, so the second byte is 255.
  EXPECT_EQ(Rows(toCmyk, 4)[1], 255);

  CImageBuffer mono;
  Make(mono, {0xFF}, 8, 1, 1, 1);
  // 1-bit pictures cannot be resampled and are refused with the same code as an unknown model.
  EXPECT_EQ(mono.Resample(4, 1, 8, 0), ImgErr::ColorSpaceRead);
  CImageBuffer badModel;
  Make(badModel, {1, 2, 3}, 1, 1, 3, 24);
  EXPECT_EQ(badModel.Resample(2, 2, 8, 7), ImgErr::ColorSpaceRead);
  // Every model outside 0 to 2 is refused and leaves the pixels as they were.
  for (const std::int32_t model : {-1, -2, 3}) {
    CImageBuffer rgb;
    Make(rgb, {1, 2, 3, 4, 5, 6}, 2, 1, 6, 24);
    EXPECT_EQ(rgb.Resample(4, 4, 8, model), ImgErr::ColorSpaceRead) << model;
    EXPECT_EQ(rgb.BitsPerPixel(), 24) << model;
    EXPECT_EQ(rgb.Rows.Width, 2u) << model;
    EXPECT_EQ(Rows(rgb, 6)[4], 5) << model;
  }
}

TEST(ImageBuffer, QuantizeMapsColoursToNearbyPaletteEntries) {
  const std::uint32_t w = 40, h = 30;
  std::vector<std::uint8_t> px;
  // Four flat colours fill patches of 10 by 15 pixels. The pixel at (25, 20) uses entry (2 + 1) %
  // 4 = 3, which is (200, 200, 30).
  const std::uint8_t colours[4][3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {200, 200, 30}};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto* c = colours[(x / 10 + y / 15) % 4];
      px.insert(px.end(), c, c + 3);
    }
  CImageBuffer b;
  Make(b, px, w, h, static_cast<std::int32_t>(3 * w), 24);
  ASSERT_EQ(b.Quantize(256, 8), 0);
  ASSERT_EQ(b.BitsPerPixel(), 8);
  ASSERT_EQ(b.PaletteCount, 256u);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // Follows the index back to its palette entry of three bytes. The learnt palette is
      // approximate, so a distance of up to 24 per component is accepted.
      const std::uint8_t* e = b.Palette + 3 * b.Row(static_cast<std::int32_t>(y))[x];
      const auto* c = colours[(x / 10 + y / 15) % 4];
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], c[k], 24);
    }
}

// Rows stored bottom-up are learnt as they lie in memory: the palette is the
// one of the same block read top-down, and the index rows come out top-down.
TEST(ImageBuffer, QuantizeReadsBottomUpRowsInMemoryOrder) {
  const std::uint32_t w = 16, h = 11;
  std::vector<std::uint8_t> px;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      px.insert(px.end(), {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 23),
                           static_cast<std::uint8_t>((x * y * 7) & 0xFF)});
  CImageBuffer down, up;
  Make(down, px, w, h, static_cast<std::int32_t>(3 * w), 24);
  // The same bytes with a negative stride: what is the last row for one buffer is the top row for
  // the other.
  Make(up, px, w, h, -static_cast<std::int32_t>(3 * w), 24);
  ASSERT_EQ(down.Quantize(256, 8), 0);
  ASSERT_EQ(up.Quantize(256, 8), 0);
  ASSERT_EQ(up.PaletteCount, 256u);
  // 256 entries of 3 bytes make 768. An equal palette requires that both buffers were sampled in
  // the same order.
  EXPECT_EQ(std::vector<std::uint8_t>(up.Palette, up.Palette + 768),
            std::vector<std::uint8_t>(down.Palette, down.Palette + 768));
  ASSERT_GT(up.Rows.Stride, 0);
  for (std::uint32_t y = 0; y < h; ++y)
    EXPECT_EQ(std::vector<std::uint8_t>(up.Row(static_cast<std::int32_t>(y)), up.Row(static_cast<std::int32_t>(y)) + w),
              std::vector<std::uint8_t>(down.Row(static_cast<std::int32_t>(h - 1 - y)),
                                        down.Row(static_cast<std::int32_t>(h - 1 - y)) + w))
        << "row " << y;
}

}  // namespace image_buffer_test
