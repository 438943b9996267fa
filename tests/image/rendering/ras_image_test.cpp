// The image reader: unpacking, conversion into the target layout, bottom-up
// row order, the scaled and unscaled decisions, the box filter, coverage of
// 1-bit data, soft masks and the messages of bad images.
#include <atomic>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "image/drv_ras_image.h"
#include "image/drv_scanline_decoder.h"
#include "tarvoni/colour/pdf_colorspace.h"

namespace ras_image_test {

using DOCDRV::CComprStream;
using DOCDRV::CRasImage;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Writes the bytes and goes back to position 0, so that decoding starts at the first of them.
void Fill(CComprStream& s, const Bytes& data) {
  s.Write(data.data(), static_cast<std::uint32_t>(data.size()));
  s.Seek(0);
}

struct Reader {
  DOCDRV::CErrLog log;
  std::atomic<std::int32_t> abort{0};
  CRasImage image{&abort, &log};

  // Sets these four fields only. Flags, key ranges and a colour space set earlier stay as they
  // are, which matters when a reader takes a second image.
  void Describe(std::uint32_t w, std::uint32_t h, std::uint32_t comps, std::uint32_t bits) {
    image.Width = w;
    image.Height = h;
    image.Components = comps;
    image.BitsPerComponent = bits;
  }
  // Row r of the image as it is stored in the file (first row = last entry).
  Bytes Row(std::uint32_t r) const {
    const std::uint8_t* p = image.Rows()[image.Height - 1 - r];
    return Bytes(p, p + image.RowLength());
  }
  // Joins the log into one string of text@line; parts, empty for an empty log. It also checks the
  // source file and the object number -1 of each entry, so calling it is a test in itself.
  std::string Messages() const {
    std::string all;
    for (std::int32_t i = 0; i < log.Count(); ++i) {
      const DOCDRV::TErrLogEntry* e = log.Entry(i);
      all += std::string(e->Message) + "@" + std::to_string(e->SrcLine) + ";";
      EXPECT_STREQ(e->SrcFile, "image/drv_scanline_decoder");
      EXPECT_EQ(e->ObjNum, -1);
    }
    return all;
  }
};

struct RawSource {
  CComprStream stream{128};
  explicit RawSource(const Bytes& data) { Fill(stream, data); }
};

} // namespace

TEST(Unpackers, SpreadEveryBitDepthMostSignificantFirst) {
  // The last two arguments passed to an unpacker, 0 and 9, are the values for a clear and a set
  // bit at 1 bit: 0xA5 is 1010 0101 and gives 9, 0, 9, 0, 0, 9, 0, 9. Index unpackers keep the
  // number, scaled ones stretch it to 0 to 255, by 85 at 2 bits and by 17 at 4 bits, so 7 becomes
  // 119.
  struct Case {
    std::uint32_t bits;
    Bytes row;
    std::uint32_t count;
    DOCDRV::TUnpackRow unpack;
    Bytes expected;
  } cases[] = {
      {1, {0xA5}, 8, DOCDRV::UnpackBits1, {9, 0, 9, 0, 0, 9, 0, 9}},
      {2, {0x1B}, 4, DOCDRV::UnpackIndex2, {0, 1, 2, 3}},
      {2, {0x1B}, 4, DOCDRV::UnpackScaled2, {0, 85, 170, 255}},
      {4, {0x0F, 0x7A}, 4, DOCDRV::UnpackIndex4, {0, 15, 7, 10}},
      {4, {0x0F, 0x7A}, 4, DOCDRV::UnpackScaled4, {0, 255, 119, 170}},
      {8, {3, 4, 5}, 3, DOCDRV::UnpackSamples8, {3, 4, 5}},
      {16, {0x12, 0xAB, 0xFF, 0x00}, 2, DOCDRV::UnpackSamples16, {0x12, 0xFF}},
  };
  for (const Case& c : cases) {
    DOCDRV::CLR::TScanlineRows rows;
    std::unique_ptr<DOCDRV::CLR::IScanlineDecoder> dec(DOCDRV::CLR::CreateScanlineDecoder(DOCDRV::dfNone, rows));
    RawSource src(c.row);
    ASSERT_TRUE(dec->Start(src.stream, c.count, 1, static_cast<std::uint32_t>(c.row.size()), 2, c.count, 1));
    Bytes samples(c.count, 0xEE);
    const std::uint8_t* got = c.unpack(*dec, samples.data(), c.count, 0, 9);
    EXPECT_EQ(Bytes(got, got + c.count), c.expected) << "bits " << c.bits;
  }
}

TEST(RasImage, RawRGBRowsComeOutBottomUpInEveryTarget) {
  const Bytes data = {255, 0, 0, 0, 255, 0,   // row 0: red, green
                      0, 0, 255, 255, 255, 255};  // row 1: blue, white
  // Green gives (151 * 255 + 128) >> 8 = 150 in gray and blue (28 * 255 + 128) >> 8 = 28. White is
  // 0, 0, 0, 0 in CMYK, as it needs no ink.
  struct Case {
    std::int32_t target;
    Bytes row0, row1;
  } cases[] = {
      {0, {255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}},
      {1, {0, 255, 255, 0, 255, 0, 255, 0}, {255, 255, 0, 0, 0, 0, 0, 0}},
      {2, {77, 150}, {28, 255}},
  };
  for (const Case& c : cases) {
    Reader r;
    r.Describe(2, 2, 3, 8);
    RawSource src(data);
    ASSERT_TRUE(r.image.Decode(src.stream, false, c.target, 2, 2)) << r.Messages();
    EXPECT_FALSE(r.image.SizeDiffers());
    EXPECT_FALSE(r.image.HasAlpha);
    EXPECT_EQ(r.Row(0), c.row0) << c.target;
    EXPECT_EQ(r.Row(1), c.row1) << c.target;
    EXPECT_EQ(r.image.Rows()[1][0], c.row0[0]) << "first row is the last entry";
  }
}

TEST(RasImage, ScaledOrUnscaledByTheDestinationSize) {
  // Rows are left at the source size when both directions grow at least twofold, and brought to
  // the destination size otherwise. 12 x 18 from 8 x 6 is 1.5 times and 3 times, so the smaller
  // factor decides. SizeDiffers compares source and destination, so it is true even for rows that
  // were already scaled.
  struct Case {
    std::uint32_t dw, dh;
    bool differs;
    std::uint32_t w, h;  // size of the rows delivered
  } cases[] = {
      {8, 6, false, 8, 6},    // equal size
      {16, 12, true, 8, 6},   // twice the size: left to the rasterizer
      {40, 30, true, 8, 6},   // far larger
      {12, 18, true, 12, 18}, // 1.5 x and 3 x: scaled
      {4, 3, true, 4, 3},     // smaller
      {16, 7, true, 16, 7},   // one direction below 2
  };
  for (const Case& c : cases) {
    Reader r;
    r.Describe(8, 6, 1, 8);
    RawSource src(Bytes(48, 100));
    ASSERT_TRUE(r.image.Decode(src.stream, false, 2, c.dw, c.dh));
    EXPECT_EQ(r.image.SizeDiffers(), c.differs) << c.dw << "x" << c.dh;
    EXPECT_EQ(r.image.Width, c.w) << c.dw << "x" << c.dh;
    EXPECT_EQ(r.image.Height, c.h) << c.dw << "x" << c.dh;
    EXPECT_EQ(r.image.RowLength(), c.w);
    for (std::uint32_t y = 0; y < c.h; ++y) EXPECT_EQ(r.Row(y), Bytes(c.w, 100));
  }
}

TEST(RasImage, BoxFilterAveragesSourceRowsAndColumns) {
  // 10 rows to 4: 2, 3, 2, 3 source rows per destination row.
  {
    Reader r;
    r.Describe(1, 10, 1, 8);
    Bytes data;
    // The expected groups end before source row (i + 1) * 10 / 4, rounded down: 2, 5, 7, 10.
    // Destination row 1 thus averages samples 2 to 4, (40 + 60 + 80) / 3 = 60.
    for (int i = 0; i < 10; ++i) data.push_back(static_cast<std::uint8_t>(i * 20));
    RawSource src(data);
    ASSERT_TRUE(r.image.Decode(src.stream, false, 2, 1, 4));
    ASSERT_EQ(r.image.Height, 4u);
    EXPECT_EQ(r.Row(0)[0], (0 + 20) / 2);
    EXPECT_EQ(r.Row(1)[0], (40 + 60 + 80) / 3);
    EXPECT_EQ(r.Row(2)[0], (100 + 120) / 2);
    EXPECT_EQ(r.Row(3)[0], (140 + 160 + 180) / 3);
  }
  // 3 rows to 7: rows without a source row copy the next one produced.
  {
    Reader r;
    r.Describe(1, 3, 1, 8);
    RawSource src({10, 20, 30});
    // By the same division the ends are 0, 0, 1, 1, 2, 2, 3, so only destination rows 2, 4 and 6
    // finish a source row. Rows 0 and 1 repeat row 2, row 3 repeats row 4 and row 5 repeats row 6.
    ASSERT_TRUE(r.image.Decode(src.stream, false, 2, 1, 7));
    Bytes col;
    for (std::uint32_t y = 0; y < 7; ++y) col.push_back(r.Row(y)[0]);
    EXPECT_EQ(col, (Bytes{10, 10, 10, 20, 20, 30, 30}));
  }
  // 5 pixels to 2: averages of 2 and then 3 pixels.
  {
    Reader r;
    r.Describe(5, 1, 1, 8);
    RawSource src({10, 20, 30, 40, 90});
    ASSERT_TRUE(r.image.Decode(src.stream, false, 2, 2, 1));
    EXPECT_EQ(r.Row(0), (Bytes{15, 53}));
  }
  // RGB to CMYK with a colour key scales five bytes a pixel.
  {
    Reader r;
    r.Describe(2, 1, 3, 8);
    r.image.ColorKeyMask = true;
    const std::uint16_t key[6] = {250, 255, 250, 255, 250, 255};
    std::memcpy(r.image.ColorKeyRanges, key, sizeof(key));
    RawSource src({255, 255, 255, 0, 0, 0});
    ASSERT_TRUE(r.image.Decode(src.stream, false, 1, 1, 1));
    EXPECT_TRUE(r.image.HasAlpha);
    // White is keyed and counts as 0, 0, 0, 0 with alpha 0, black as 0, 0, 0, 255 with alpha 255;
    // the mean of 0 and 255 is cut to 127 in both black and alpha.
    EXPECT_EQ(r.Row(0), (Bytes{0, 0, 0, 127, 127}));
  }
}

TEST(RasImage, StencilMasksPaintTheStencilColour) {
  // 4 x 2 mask: row 0 bits 1010, row 1 bits 1111.
  const Bytes data = {0xA0, 0xF0};
  {
    Reader r;
    r.Describe(4, 2, 1, 1);
    r.image.Stencil = true;
    r.image.DecodeInverted = true;  // ImageMask: 0 bits paint
    r.image.StencilColor = 0x00332211;  // R 0x11, G 0x22, B 0x33
    RawSource src(data);
    ASSERT_TRUE(r.image.Decode(src.stream, false, 0, 4, 2));
    EXPECT_TRUE(r.image.HasAlpha);
    EXPECT_EQ(r.Row(0), (Bytes{0x11, 0x22, 0x33, 0, 0x11, 0x22, 0x33, 255, 0x11, 0x22, 0x33, 0, 0x11, 0x22, 0x33, 255}));
    EXPECT_EQ(r.Row(1)[3], 0);
  }
  // Drawn at half size: coverage of 2 x 2 blocks as alpha of the colour.
  {
    Reader r;
    r.Describe(4, 2, 1, 1);
    r.image.Stencil = true;
    r.image.DecodeInverted = true;
    r.image.StencilColor = 0x40;
    RawSource src(data);
    ASSERT_TRUE(r.image.Decode(src.stream, false, 2, 2, 1));
    EXPECT_EQ(r.image.Width, 2u);
    // Each block has 10 above 11, one painting bit of four, so alpha is 255 / 4 = 63.
    EXPECT_EQ(r.Row(0), (Bytes{0x40, 63, 0x40, 63}));
  }
  // All 1 bits with the inversion: nothing is painted.
  {
    Reader r;
    r.Describe(16, 4, 1, 1);
    r.image.Stencil = true;
    r.image.DecodeInverted = true;
    RawSource src(Bytes(8, 0xFF));
    // 16 x 4 does not divide evenly into 5 x 3, so the blocks differ in size; the alpha, the fifth
    // byte of each CMYK pixel, must still be exactly 0 in all of them.
    ASSERT_TRUE(r.image.Decode(src.stream, false, 1, 5, 3));
    for (std::uint32_t y = 0; y < 3; ++y)
      for (std::uint32_t x = 0; x < 5; ++x) EXPECT_EQ(r.Row(y)[5 * x + 4], 0);
  }
}

TEST(RasImage, BilevelCoverageCountsWhitePixelsPerBlock) {
  // 0 to 4 set bits in each 2 x 2 block of a 10 x 2 mask drawn at 5 x 1.
  Reader r;
  r.Describe(10, 2, 1, 1);
  r.image.Stencil = true;
  r.image.StencilColor = 0;
  // Blocks: 00/00, 10/00, 11/00, 11/10, 11/11.
  RawSource src({0x2F, 0xC0, 0x02, 0xC0});
  // DecodeInverted is left off, so set bits paint here. Row 0 is 00 10 11 11 11 and row 1 is 00 00
  // 00 10 11, each padded to two bytes. A block with n set bits gets alpha 255 * n / 4, rounded
  // down.
  ASSERT_TRUE(r.image.Decode(src.stream, false, 2, 5, 1));
  const Bytes row = r.Row(0);
  EXPECT_EQ((Bytes{row[1], row[3], row[5], row[7], row[9]}), (Bytes{0, 63, 127, 191, 255}));
}

TEST(RasImage, GrayImagesAtTwoAndFourBitsThroughDeviceGray) {
  Tarvoni::CGrayColorSpace gray(nullptr);
  {
    Reader r;
    r.Describe(4, 1, 1, 2);
    r.image.ColorSpace = &gray;
    RawSource src({0x1B});
    ASSERT_TRUE(r.image.Decode(src.stream, false, 2, 4, 1)) << r.Messages();
    EXPECT_EQ(r.Row(0), (Bytes{0, 85, 170, 255}));
  }
  {
    Reader r;
    r.Describe(2, 1, 1, 4);
    r.image.ColorSpace = &gray;
    RawSource src({0x3C});
    ASSERT_TRUE(r.image.Decode(src.stream, false, 0, 2, 1));
    // The nibbles 3 and 12 are stretched by 17 to 51 and 204, and each gray is repeated for the
    // three RGB bytes.
    EXPECT_EQ(r.Row(0), (Bytes{51, 51, 51, 204, 204, 204}));
  }
  // 16 bits keep the high byte.
  {
    Reader r;
    r.Describe(1, 1, 1, 16);
    r.image.ColorSpace = &gray;
    RawSource src({0x12, 0xAB});
    ASSERT_TRUE(r.image.Decode(src.stream, false, 2, 1, 1));
    EXPECT_EQ(r.Row(0), (Bytes{0x12}));
  }
  // Also in a device family without a colour space object.
  {
    Reader r;
    r.Describe(2, 1, 3, 16);
    RawSource src({0xFF, 0x01, 0x00, 0x02, 0x80, 0x03, 0x00, 0x04, 0x40, 0x05, 0xC0, 0x06});
    ASSERT_TRUE(r.image.Decode(src.stream, false, 0, 2, 1)) << r.Messages();
    // Each sample is two bytes with the high one first, so 12 bytes make two RGB pixels, and the
    // low bytes 1 to 6 are dropped.
    EXPECT_EQ(r.Row(0), (Bytes{0xFF, 0x00, 0x80, 0x00, 0x40, 0xC0}));
  }
}

TEST(RasImage, IndexedImagesKeepTheirIndicesForTheLookupTable) {
  Reader r;
  r.Describe(4, 1, 1, 2);
  // The caller fills the table in the target's layout, here 3 bytes an entry, before setting
  // LookupTableBuilt. Index 3 reads bytes 9 to 11, which are 30, 1, 2; were the samples stretched
  // to 0 to 255 as in gray images, it would look up the wrong entry.
  for (int i = 0; i < 4; ++i) {
    r.image.LookupTable[3 * i] = static_cast<std::uint8_t>(10 * i);
    r.image.LookupTable[3 * i + 1] = 1;
    r.image.LookupTable[3 * i + 2] = 2;
  }
  r.image.LookupTableBuilt = true;
  RawSource src({0xE4});  // 3, 2, 1, 0
  ASSERT_TRUE(r.image.Decode(src.stream, false, 0, 4, 1));
  EXPECT_EQ(r.Row(0), (Bytes{30, 1, 2, 20, 1, 2, 10, 1, 2, 0, 1, 2}));
}

TEST(RasImage, SoftMaskIsReadAtTheImageSize) {
  Reader r;
  r.Describe(2, 2, 1, 8);
  r.image.HasSoftMask = true;
  CRasImage& mask = r.image.SoftMaskReader();
  mask.Width = 4;
  mask.Height = 4;
  mask.Components = 1;
  mask.BitsPerComponent = 8;
  Bytes m(16);
  for (int i = 0; i < 16; ++i) m[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 16);
  RawSource maskSrc(m);
  RawSource src({1, 2, 3, 4});
  // The mask is larger than the image and covers the destination: the
  // image scales up to the destination size.
  ASSERT_TRUE(mask.Decode(maskSrc.stream, true, 2, 3, 3));
  // The mask is decoded before the image, whose size decision depends on it, so this order must be
  // kept. Both end at 3 x 3, which gives each image pixel its own mask sample.
  ASSERT_TRUE(r.image.Decode(src.stream, false, 2, 3, 3));
  EXPECT_TRUE(r.image.HasSoftMask);
  EXPECT_EQ(r.image.Width, 3u);
  EXPECT_EQ(r.image.Height, 3u);
  EXPECT_EQ(mask.Width, 3u);
  EXPECT_EQ(mask.Height, 3u);
  EXPECT_EQ(mask.RowLength(), 3u);

  // A larger mask than the destination is not covering: image at mask size.
  Reader r2;
  r2.Describe(2, 2, 1, 8);
  r2.image.HasSoftMask = true;
  CRasImage& mask2 = r2.image.SoftMaskReader();
  mask2.Width = 4;
  mask2.Height = 4;
  mask2.Components = 1;
  mask2.BitsPerComponent = 8;
  RawSource maskSrc2(m), src2({1, 2, 3, 4});
  ASSERT_TRUE(mask2.Decode(maskSrc2.stream, true, 2, 8, 8));
  // 8 x 8 is twice the mask size in both directions, so the mask stays 4 x 4. Alone the 2 x 2
  // image would keep its size too, but it is brought to 4 x 4 to match, which repeats each pixel:
  // 1, 1, 2, 2.
  ASSERT_TRUE(r2.image.Decode(src2.stream, false, 2, 8, 8));
  EXPECT_EQ(r2.image.Width, 4u);
  EXPECT_EQ(mask2.Width, 4u);
  EXPECT_EQ(r2.Row(0), (Bytes{1, 1, 2, 2}));
  EXPECT_EQ(mask2.Rows()[3][1], 16);  // mask at its own size, unchanged
}

TEST(RasImage, BadImagesLogAndReturnFalse) {
  {
    Reader r;
    r.Describe(4, 1, 1, 3);
    RawSource src({1, 2});
    EXPECT_FALSE(r.image.Decode(src.stream, false, 0, 4, 1));
    EXPECT_EQ(r.Messages(), "Invalid bits per component!@3043;");
  }
  {
    Reader r;
    // Two components fit neither gray, RGB nor CMYK, and no colour space object says how to read
    // them.
    r.Describe(4, 1, 2, 8);
    RawSource src(Bytes(8, 1));
    EXPECT_FALSE(r.image.Decode(src.stream, false, 0, 4, 1));
    EXPECT_EQ(r.Messages(), "Invalid image color space!@2794;");
  }
  // More components than a pixel can carry.
  {
    Reader r;
    r.Describe(1, 1, 33, 8);
    RawSource src(Bytes(33, 1));
    EXPECT_FALSE(r.image.Decode(src.stream, false, 0, 1, 1));
    EXPECT_EQ(r.Messages(), "Invalid image color space!@2794;");
  }
  // A colour space that does not match the components is dropped.
  {
    Reader r;
    Tarvoni::CRGBColorSpace rgb(nullptr);
    r.Describe(2, 1, 1, 8);
    // RGB wants three components and the image has one. Only the colour space is given up: the
    // message is logged, the sample is read as gray and the decode succeeds.
    r.image.ColorSpace = &rgb;
    RawSource src({0, 255});
    EXPECT_TRUE(r.image.Decode(src.stream, false, 0, 2, 1));
    EXPECT_EQ(r.Messages(), "Incompatible image and PDF color space!@3015;");
    EXPECT_EQ(r.Row(0), (Bytes{0, 0, 0, 255, 255, 255}));
  }
  // Zero sizes and empty streams: false, nothing logged.
  struct Zero {
    std::uint32_t w, h, dw, dh;
    bool empty;
  } zeros[] = {{0, 2, 2, 2, false}, {2, 0, 2, 2, false}, {2, 2, 0, 2, false}, {2, 2, 2, 0, false},
               {2, 2, 2, 2, true}};
  for (const Zero& z : zeros) {
    Reader r;
    r.Describe(z.w, z.h, 1, 8);
    RawSource src(z.empty ? Bytes{} : Bytes(4, 1));
    EXPECT_FALSE(r.image.Decode(src.stream, false, 2, z.dw, z.dh));
    EXPECT_EQ(r.log.Count(), 0);
  }
}

TEST(RasImage, FiltersWithoutRowDecoderAreRefused) {
  Reader r;
  r.Describe(2, 1, 1, 8);
  RawSource src({1, 2});
  // A filter the reader has no row decoder for ends in an exception, not in false, so callers must
  // be ready for both.
  src.stream.Filters().Append(DOCDRV::dfNamed, nullptr, "/Foo");
  try {
    r.image.Decode(src.stream, false, 2, 2, 1);
    FAIL() << "no exception";
  } catch (const DOCDRV::CDrvException& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0xBFFFFEF6u);
  }
  // Only pass-through entries: the raw decoder reads the bytes.
  Reader r2;
  r2.Describe(2, 1, 1, 8);
  RawSource src2({7, 8});
  src2.stream.Filters().Append(DOCDRV::dfCrypt);
  ASSERT_TRUE(r2.image.Decode(src2.stream, false, 2, 2, 1));
  EXPECT_EQ(r2.Row(0), (Bytes{7, 8}));
}

TEST(RasImage, AbortStopsReadingAndKeepsTheSourceSize) {
  Reader r;
  r.Describe(8, 8, 1, 8);
  // Set before the call, so the decode ends in false. A finished 4 x 4 result would have changed
  // Width and Height; here they stay at 8.
  r.abort = 1;
  RawSource src(Bytes(64, 5));
  EXPECT_FALSE(r.image.Decode(src.stream, false, 2, 4, 4));
  EXPECT_EQ(r.image.Width, 8u);
  EXPECT_EQ(r.image.Height, 8u);
}

TEST(RasImage, ShortDataGivesWhiteRows) {
  Reader r;
  r.Describe(2, 3, 1, 8);
  RawSource src({1, 2, 3, 4});  // two of three rows
  ASSERT_TRUE(r.image.Decode(src.stream, false, 2, 2, 3));
  // The missing row is filled with 255 and the decode still reports success, so the return value
  // does not tell that the stream was short.
  EXPECT_EQ(r.Row(2), (Bytes{255, 255}));
  EXPECT_EQ(r.Row(1), (Bytes{3, 4}));
}

TEST(RasImage, ReaderIsReusedForSuccessiveImages) {
  Reader r;
  r.Describe(3, 1, 3, 8);
  r.image.ColorKeyMask = true;
  const std::uint16_t key[6] = {1, 1, 2, 2, 3, 3};
  std::memcpy(r.image.ColorKeyRanges, key, sizeof(key));
  RawSource a({1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_TRUE(r.image.Decode(a.stream, false, 0, 3, 1));
  EXPECT_TRUE(r.image.HasAlpha);
  EXPECT_EQ(r.Row(0), (Bytes{255, 255, 255, 0, 4, 5, 6, 255, 7, 8, 9, 255}));
  // The next image has no key: its rows carry no alpha, whatever the flag
  // was left at.
  r.image.ColorKeyMask = false;
  r.Describe(1, 2, 1, 8);
  RawSource b({40, 50});
  ASSERT_TRUE(r.image.Decode(b.stream, false, 1, 1, 2));
  EXPECT_FALSE(r.image.HasAlpha);
  // Gray becomes black ink, 255 - 40 = 215 and then 255 - 50 = 205, while the other inks stay 0.
  EXPECT_EQ(r.Row(0), (Bytes{0, 0, 0, 215}));
  EXPECT_EQ(r.Row(1), (Bytes{0, 0, 0, 205}));
}

namespace {

// compressBound gives room for the worst case; compress2 then sets size to the bytes written, and
// the surplus is cut off so that no stray bytes follow the data.
Bytes Deflate(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// Deflates the bytes as given. For a predictor the caller must have encoded the rows already, and
// params tells the decoder how to undo it.
struct FlateSource {
  CComprStream stream{128};
  FlateSource(const Bytes& data, DOCDRV::CFlateDecodeParams* params = nullptr) {
    Fill(stream, Deflate(data));
    stream.Filters().Append(DOCDRV::dfFlateDecode, params);
  }
};

} // namespace

TEST(RasImageFlate, RowsDecodeOneByOneIntoEveryTarget) {
  Bytes rgb;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 50), 77});
  for (std::int32_t target : {0, 1, 2}) {
    Reader r;
    r.Describe(7, 5, 3, 8);
    FlateSource src(rgb);
    ASSERT_TRUE(r.image.Decode(src.stream, false, target, 7, 5)) << r.Messages();
    for (std::uint32_t y = 0; y < 5; ++y) {
      const std::uint8_t* px = &rgb[y * 21];
      const Bytes row = r.Row(y);
      if (target == 0) {
        EXPECT_EQ(row, Bytes(px, px + 21));
      } else if (target == 2) {
        EXPECT_EQ(row[3], (77 * px[9] + 151 * px[10] + 28 * px[11] + 128) >> 8);
      } else {
        ASSERT_EQ(row.size(), 28u);
      }
    }
  }
}

TEST(RasImageFlate, PredictorRowsMatchingTheImageAndNotMatchingIt) {
  // PNG Up predictor over 4 x 3 gray rows.
  const Bytes pixels = {10, 20, 30, 40, 11, 22, 33, 44, 0, 255, 1, 254};
  Bytes encoded;
  const std::uint8_t* prev = nullptr;
  for (int y = 0; y < 3; ++y) {
    // A PNG row begins with its filter type, 2 for Up, and holds differences from the row above,
    // modulo 256; the top row counts from 0. In row 2 the first sample gives 0 - 11 = 245.
    encoded.push_back(2);
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t v = pixels[static_cast<std::size_t>(y * 4 + x)];
      encoded.push_back(static_cast<std::uint8_t>(v - (prev ? prev[x] : 0)));
    }
    prev = &pixels[static_cast<std::size_t>(y * 4)];
  }
  {
    auto* params = new DOCDRV::CFlateDecodeParams();
    // Colours and bits keep their defaults, 1 and 8 in PDF, so a predictor row is 1 + 4 bytes: the
    // filter type and exactly one image row.
    params->Predictor = 12;
    params->Columns = 4;
    Reader r;
    r.Describe(4, 3, 1, 8);
    FlateSource src(encoded, params);
    ASSERT_TRUE(r.image.Decode(src.stream, false, 2, 4, 3)) << r.Messages();
    for (std::uint32_t y = 0; y < 3; ++y)
      EXPECT_EQ(r.Row(y), Bytes(pixels.begin() + 4 * y, pixels.begin() + 4 * y + 4));
  }
  // The same samples as predictor rows of 2 columns: decoded whole first.
  Bytes narrow;
  prev = nullptr;
  // An image row of 4 pixels now spans two predictor rows, each with its own type byte: 6 * 3 = 18
  // bytes instead of 3 * 5 = 15. Predictor rows thus do not line up with image rows.
  for (int y = 0; y < 6; ++y) {
    narrow.push_back(2);
    for (int x = 0; x < 2; ++x) {
      const std::uint8_t v = pixels[static_cast<std::size_t>(y * 2 + x)];
      narrow.push_back(static_cast<std::uint8_t>(v - (prev ? prev[x] : 0)));
    }
    prev = &pixels[static_cast<std::size_t>(y * 2)];
  }
  auto* params = new DOCDRV::CFlateDecodeParams();
  params->Predictor = 12;
  params->Columns = 2;
  Reader r;
  r.Describe(4, 3, 1, 8);
  FlateSource src(narrow, params);
  ASSERT_TRUE(r.image.Decode(src.stream, false, 0, 4, 3)) << r.Messages();
  EXPECT_EQ(r.Row(2), (Bytes{0, 0, 0, 255, 255, 255, 1, 1, 1, 254, 254, 254}));
}

TEST(RasImageFlate, DamagedDataEndsInWhiteRowsAndUnreadableDataLogs) {
  Bytes gray(64);
  // The true last row would be 56 to 63, so a row of 255 can only come from the filling.
  for (std::size_t i = 0; i < gray.size(); ++i) gray[i] = static_cast<std::uint8_t>(i);
  Bytes z = Deflate(gray);
  z.resize(z.size() / 2);  // cut
  Reader r;
  r.Describe(8, 8, 1, 8);
  CComprStream s(128);
  Fill(s, z);
  s.Filters().Append(DOCDRV::dfFlateDecode);
  ASSERT_TRUE(r.image.Decode(s, false, 2, 8, 8));
  EXPECT_EQ(r.Row(7), Bytes(8, 255));
  EXPECT_EQ(r.log.Count(), 0);

  // JPEG data that cannot even start.
  Reader j;
  j.Describe(8, 8, 3, 8);
  CComprStream js(128);
  // JPEG data begins with FF D8, so bytes of 0x42 fail before any row is read. That gives false
  // and a message, unlike data that starts well and is cut later.
  Fill(js, Bytes(100, 0x42));
  js.Filters().Append(DOCDRV::dfDCTDecode);
  EXPECT_FALSE(j.image.Decode(js, false, 0, 8, 8));
  EXPECT_EQ(j.Messages(), "Error decompressing image!@2989;");
}

}  // namespace ras_image_test
