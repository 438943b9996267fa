// Created image objects decoded for the renderer: their encoded streams read
// back through the image reader give the pixels they were made from, in the
// target's colour model, with stencil colours, colour keys and soft masks.
#include <atomic>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/drv_errlog.h"
#include "image/drv_ras_image.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/images/pdf_image.h"

namespace decode_for_rendering_test {

using Bytes = std::vector<std::uint8_t>;

namespace {

// Members are built in the order of their declaration, so the document and the abort flag must
// stand before the reader, which takes the address of that flag and of the document's log.
struct Doc {
  Tarvoni::CPDF pdf;
  std::atomic<std::int32_t> abort{0};
  DOCDRV::CRasImage reader{&abort, &pdf.ErrLog()};

  Doc() {
    EXPECT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    EXPECT_EQ(pdf.Append(), 0);
    EXPECT_EQ(pdf.SetCompressionFilter(0), 0);  // Flate
    // New engines mask the transparent colour; the host switches it off.
    EXPECT_EQ(pdf.SetUseTransparency(false), 0);
  }
  ~Doc() { pdf.FreePDF(); }

  // Describes the samples as a raw image, inserts it at the origin and hands back the document's
  // image object, which must not be used once the Doc is gone. comps counts the alpha channel too:
  // an RGBA image passes 4 with alpha set.
  Tarvoni::CPDFImage* Raw(const Bytes& data, std::int32_t bpc, std::int32_t comps, std::int32_t cs,
                          std::int32_t w, std::int32_t h, bool alpha = false, bool minIsWhite = false) {
    Tarvoni::TPDFRawImage r{};
    r.StructSize = sizeof(r);
    r.Buffer = data.data();
    r.BufSize = static_cast<std::uint32_t>(data.size());
    r.BitsPerComponent = bpc;
    r.NumComponents = comps;
    r.CS = cs;
    // Rows are packed in bits and rounded up to whole bytes: three 8-bit RGB pixels take (72 + 7)
    // / 8 = 9 bytes, four 1-bit pixels take (4 + 7) / 8 = 1 byte, its low four bits being padding.
    r.Stride = static_cast<std::int32_t>((static_cast<std::uint32_t>(comps * w * bpc) + 7) / 8);
    r.HasAlpha = alpha;
    r.MinIsWhite = minIsWhite;
    r.Width = w;
    r.Height = h;
    const std::int32_t handle = pdf.InsertRawImageEx(0, 0, w, h, &r);
    EXPECT_GE(handle, 0) << pdf.GetErrorMessage();
    return pdf.Images().At(handle);
  }

  // Row y of the last decode, top-down.
  Bytes Row(const DOCDRV::CRasImage& r, std::uint32_t y) const {
    // The row table runs bottom-up, so with Height 2 the top row 0 is entry 1. Height is read from
    // r, so the index also fits a scaled result or a soft mask.
    const std::uint8_t* p = r.Rows()[r.Height - 1 - y];
    return Bytes(p, p + r.RowLength());
  }
};

} // namespace

TEST(DecodeForRendering, RGBImageGivesItsPixelsInEveryTarget) {
  Doc d;
  const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255,  // row 0
                     10, 20, 30, 255, 255, 255, 0, 0, 0};
  Tarvoni::CPDFImage* image = d.Raw(rgb, 8, 3, 0, 3, 2);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->DecodeForRendering(0, 0, 0, 3, 2, d.reader)) << d.pdf.ErrLog().Count();
  EXPECT_EQ(d.Row(d.reader, 0), Bytes(rgb.begin(), rgb.begin() + 9));
  EXPECT_EQ(d.Row(d.reader, 1), Bytes(rgb.begin() + 9, rgb.end()));
  EXPECT_FALSE(d.reader.HasAlpha);

  // The second argument picks the target: 0 gives RGB, 1 CMYK and 2 gray. Each call decodes the
  // stored stream again, so one image can serve all three in turn.
  ASSERT_TRUE(image->DecodeForRendering(0, 1, 0, 3, 2, d.reader));
  EXPECT_EQ(d.Row(d.reader, 0), (Bytes{0, 255, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0}));
  ASSERT_TRUE(image->DecodeForRendering(0, 2, 0, 3, 2, d.reader));
  // Luminance of 10, 20, 30 is (77 * 10 + 151 * 20 + 28 * 30 + 128) >> 8 = 4758 >> 8 = 18.
  EXPECT_EQ(d.Row(d.reader, 1), (Bytes{18, 255, 0}));
}

TEST(DecodeForRendering, GrayImageIsReadThroughDeviceGray) {
  Doc d;
  const Bytes gray = {0, 64, 128, 255};
  Tarvoni::CPDFImage* image = d.Raw(gray, 8, 1, 2, 2, 2);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->DecodeForRendering(0, 2, 0, 2, 2, d.reader));
  EXPECT_EQ(d.Row(d.reader, 0), (Bytes{0, 64}));
  EXPECT_EQ(d.Row(d.reader, 1), (Bytes{128, 255}));
  ASSERT_TRUE(image->DecodeForRendering(0, 0, 0, 2, 2, d.reader));
  EXPECT_EQ(d.Row(d.reader, 0), (Bytes{0, 0, 0, 64, 64, 64}));
}

TEST(DecodeForRendering, PaletteImageLooksUpItsColoursInTheTarget) {
  Doc d;
  // 2-bit indices behind a palette of four RGB colours.
  Bytes data = {255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 200, 200};
  // The four palette entries take the first 12 bytes of the buffer and the indices follow. 0x1B is
  // 00 01 10 11 in binary, so each row of four pixels is one byte read from the high bits down.
  data.push_back(0x1B);  // 0, 1, 2, 3
  data.push_back(0xE4);  // 3, 2, 1, 0
  const std::int32_t handle = d.pdf.InsertRawImage(data.data(), 2, static_cast<std::uint16_t>(4 | Tarvoni::rifRGBData |
                                                                                   Tarvoni::rifByteAligned),
                                                   4, -2, 0, 0, 4, 2);
  ASSERT_GE(handle, 0) << d.pdf.GetErrorMessage();
  Tarvoni::CPDFImage* image = d.pdf.Images().At(handle);
  ASSERT_NE(image->Pixels.Palette, nullptr);
  ASSERT_TRUE(image->DecodeForRendering(0, 0, 0, 4, 2, d.reader));
  EXPECT_EQ(d.Row(d.reader, 0), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 200, 200}));
  EXPECT_EQ(d.Row(d.reader, 1), (Bytes{200, 200, 200, 0, 0, 255, 0, 255, 0, 255, 0, 0}));
  ASSERT_TRUE(image->DecodeForRendering(0, 1, 0, 4, 2, d.reader));
  // The last colour shows how black is made: 200, 200, 200 has the complement 55, 55, 55, whose
  // common part 55 moves to black and leaves 0, 0, 0, 55.
  EXPECT_EQ(d.Row(d.reader, 0), (Bytes{0, 255, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 0, 0, 0, 55}));
}

TEST(DecodeForRendering, OneBitImagesAreGrayOrStencilMasks) {
  const Bytes bits = {0xA0, 0x50};  // 1010 / 0101
  {
    Doc d;
    Tarvoni::CPDFImage* image = d.Raw(bits, 1, 1, 2, 4, 2);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->DecodeForRendering(0, 2, 0, 4, 2, d.reader));
    EXPECT_EQ(d.Row(d.reader, 0), (Bytes{255, 0, 255, 0}));
    EXPECT_EQ(d.Row(d.reader, 1), (Bytes{0, 255, 0, 255}));
  }
  {
    Doc d;
    Tarvoni::CPDFImage* image = d.Raw(bits, 1, 1, 2, 4, 2, false, true);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->DecodeForRendering(0, 2, 0, 4, 2, d.reader));
    EXPECT_EQ(d.Row(d.reader, 0), (Bytes{0, 255, 0, 255}));  // min-is-white
  }
  {
    Doc d;
    // With transparency on, the same 1-bit samples are stored as an image mask instead of a gray
    // image; the switch must come before the insertion.
    ASSERT_EQ(d.pdf.SetUseTransparency(true), 0);
    Tarvoni::CPDFImage* image = d.Raw(bits, 1, 1, 2, 4, 2);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->IsImageMask());
    // Stencil: 0 bits are painted with the fill colour.
    ASSERT_TRUE(image->DecodeForRendering(0, 0, 0x00C08040, 4, 2, d.reader));
    EXPECT_TRUE(d.reader.HasAlpha);
    // The colour holds red in its low byte, so 0x00C08040 comes out as 0x40, 0x80, 0xC0. Bits 1010
    // give alpha 0, 255, 0, 255, and unpainted pixels still carry the colour.
    EXPECT_EQ(d.Row(d.reader, 0),
              (Bytes{0x40, 0x80, 0xC0, 0, 0x40, 0x80, 0xC0, 255, 0x40, 0x80, 0xC0, 0, 0x40, 0x80, 0xC0, 255}));
    // Drawn at half size: coverage of each 2 x 2 block.
    ASSERT_TRUE(image->DecodeForRendering(0, 2, 0x20, 2, 1, d.reader));
    // Each block holds 10 above 01, two painted pixels of four, so alpha is 255 * 2 / 4 = 127,
    // rounded down. For a gray target the colour argument is the gray value itself.
    EXPECT_EQ(d.Row(d.reader, 0), (Bytes{0x20, 127, 0x20, 127}));
  }
}

TEST(DecodeForRendering, ColourKeyedImageMasksTheTransparentColour) {
  Doc d;
  ASSERT_EQ(d.pdf.SetUseTransparency(true), 0);
  ASSERT_EQ(d.pdf.SetTransparentColor(0x00FFFFFF), 0);  // white, and 3 below it
  const Bytes rgb = {255, 255, 255, 253, 254, 252, 10, 20, 30, 240, 255, 255};
  Tarvoni::CPDFImage* image = d.Raw(rgb, 8, 3, 0, 4, 1);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->IsTransparent());
  ASSERT_TRUE(image->DecodeForRendering(0, 0, 0, 4, 1, d.reader));
  EXPECT_TRUE(d.reader.HasAlpha);
  // The range is 252 to 255 in each component. 253, 254, 252 lies inside it and is delivered as
  // white with alpha 0, while 240, 255, 255 stays opaque because one component outside the range
  // is enough to keep a pixel.
  EXPECT_EQ(d.Row(d.reader, 0), (Bytes{255, 255, 255, 0, 255, 255, 255, 0, 10, 20, 30, 255, 240, 255, 255, 255}));

  // Gray at 8 bits with the key of its low byte.
  Doc g;
  ASSERT_EQ(g.pdf.SetUseTransparency(true), 0);
  ASSERT_EQ(g.pdf.SetTransparentColor(0x80), 0);
  Tarvoni::CPDFImage* gray = g.Raw({0x80, 0x7D, 0x7C, 0x81}, 8, 1, 2, 4, 1);
  ASSERT_NE(gray, nullptr);
  ASSERT_TRUE(gray->DecodeForRendering(0, 2, 0, 4, 1, g.reader));
  // The key covers 0x7D to 0x80: 0x7D is 3 below and is masked, 0x7C and 0x81 lie just outside and
  // keep their value with alpha 255.
  EXPECT_EQ(g.Row(g.reader, 0), (Bytes{255, 0, 255, 0, 0x7C, 255, 0x81, 255}));
}

TEST(DecodeForRendering, AlphaChannelBecomesTheSoftMaskReadAtTheImageSize) {
  Doc d;
  const Bytes rgba = {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255, 9, 9, 9, 64};
  Tarvoni::CPDFImage* image = d.Raw(rgba, 8, 4, 0, 2, 2, true);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->SoftMask, nullptr);
  ASSERT_TRUE(image->DecodeForRendering(0, 0, 0, 2, 2, d.reader));
  EXPECT_TRUE(d.reader.HasSoftMask);
  EXPECT_EQ(d.Row(d.reader, 0), (Bytes{255, 0, 0, 0, 255, 0}));
  // This pointer is used again after the second decode below, so the reader must go on using the
  // same mask object.
  const DOCDRV::CRasImage* mask = d.reader.SoftMask();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(d.Row(*mask, 0), (Bytes{0, 128}));
  EXPECT_EQ(d.Row(*mask, 1), (Bytes{255, 64}));

  // Drawn smaller, the mask follows the image's scaled size.
  ASSERT_TRUE(image->DecodeForRendering(0, 2, 0, 1, 1, d.reader));
  EXPECT_EQ(d.reader.Width, 1u);
  EXPECT_EQ(mask->Width, 1u);
  EXPECT_EQ(mask->Height, 1u);
  EXPECT_EQ(d.Row(*mask, 0), (Bytes{(0 + 128 + 255 + 64) / 4}));
}

TEST(DecodeForRendering, JPEGAndJPEG2000ImagesComeBackCloseToTheirPixels) {
  const std::int32_t w = 32, h = 32;
  Bytes rgb;
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 128});
  for (std::int32_t filter : {1, 7}) {  // JPEG, JPEG 2000
    Doc d;
    ASSERT_EQ(d.pdf.SetCompressionFilter(filter), 0);
    ASSERT_EQ(d.pdf.SetJPEGQuality(95), 0);
    Tarvoni::CPDFImage* image = d.Raw(rgb, 8, 3, 0, w, h);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->DecodeForRendering(0, 0, 0, w, h, d.reader)) << "filter " << filter;
    ASSERT_EQ(d.reader.Width, static_cast<std::uint32_t>(w));
    // The codecs may lose detail, so the largest deviation over all samples is measured instead of
    // equality. The bytes become int before the subtraction, so abs also sees negative
    // differences.
    int worst = 0;
    for (std::int32_t y = 0; y < h; ++y) {
      const Bytes row = d.Row(d.reader, static_cast<std::uint32_t>(y));
      for (std::size_t i = 0; i < row.size(); ++i)
        worst = std::max(worst, std::abs(row[i] - rgb[static_cast<std::size_t>(y * w * 3) + i]));
    }
    EXPECT_LE(worst, 16) << "filter " << filter;
  }
  // Drawn at an eighth of its size, JPEG data is decoded at that size.
  Doc d;
  ASSERT_EQ(d.pdf.SetCompressionFilter(1), 0);
  Bytes big;
  for (std::int32_t i = 0; i < 64 * 64; ++i) big.insert(big.end(), {90, 90, 90});
  Tarvoni::CPDFImage* image = d.Raw(big, 8, 3, 0, 64, 64);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->DecodeForRendering(0, 2, 0, 8, 8, d.reader));
  EXPECT_EQ(d.reader.Width, 8u);
  EXPECT_EQ(d.reader.Height, 8u);
  // The rows come from the JPEG decoder at 8 x 8 already; had they been scaled down afterwards
  // from 64 x 64, the sizes would count as different.
  EXPECT_FALSE(d.reader.SizeDiffers());
  EXPECT_NEAR(d.Row(d.reader, 4)[4], 90, 3);
}

TEST(DecodeForRendering, OneComponentJPEGUnderAnRGBSpaceIsReadAsGray) {
  Doc d;
  ASSERT_EQ(d.pdf.SetCompressionFilter(1), 0);
  Tarvoni::CPDFImage* image = d.Raw(Bytes(16 * 16, 100), 8, 1, 2, 16, 16);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->CompressFilter, 1);
  // The data read as if its dictionary said DeviceRGB.
  DOCDRV::CComprStream jpeg(128);
  jpeg.AttachBuffer(image->Stream.GetBuffer(0), image->Stream.GetSize());
  jpeg.Filters().Append(DOCDRV::dfDCTDecode);
  // Messages from the insertion must not count, since exactly one entry is expected from the
  // decode.
  d.pdf.ErrLog().Clear();
  d.reader.Width = 16;
  d.reader.Height = 16;
  // The description claims three RGB components while the JPEG data holds one. The reader logs the
  // mismatch, reads gray and still succeeds, repeating the sample to 3 bytes a pixel, 48 for a row
  // of 16.
  d.reader.Components = 3;
  d.reader.BitsPerComponent = 8;
  d.reader.ColorSpace = d.pdf.ColorSpaces().Device(0);
  ASSERT_TRUE(d.reader.Decode(jpeg, false, 0, 16, 16));
  ASSERT_EQ(d.pdf.ErrLog().Count(), 1);
  EXPECT_STREQ(d.pdf.ErrLog().Entry(0)->Message, "Incompatible image and PDF color space!");
  EXPECT_EQ(d.pdf.ErrLog().Entry(0)->SrcLine, 3015);
  const Bytes row = d.Row(d.reader, 5);
  ASSERT_EQ(row.size(), 48u);
  EXPECT_NEAR(row[0], 100, 2);
  EXPECT_EQ(row[0], row[1]);
  EXPECT_EQ(row[1], row[2]);
}

TEST(DecodeForRendering, FaxCompressedOneBitImagesReadTheirBits) {
  // 16 x 4 bits with runs of both colours.
  const Bytes bits = {0xF0, 0x0F, 0x00, 0xFF, 0xAA, 0x55, 0x81, 0x18};
  for (std::int32_t filter : {2, 3}) {  // Group 3, Group 4
    Doc d;
    ASSERT_EQ(d.pdf.SetCompressionFilter(filter), 0);
    Tarvoni::CPDFImage* image = d.Raw(bits, 1, 1, 2, 16, 4);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->CompressFilter, filter);
    ASSERT_TRUE(image->DecodeForRendering(0, 2, 0, 16, 4, d.reader)) << "filter " << filter;
    for (std::uint32_t y = 0; y < 4; ++y) {
      // Two bytes hold a row of 16 pixels, high bit first. For y = 0 and x = 12 the byte is 0x0F,
      // shifted right by 7 - 4 = 3, and its low bit 1 gives 255.
      Bytes expected;
      for (std::uint32_t x = 0; x < 16; ++x)
        expected.push_back((bits[y * 2 + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0);
      EXPECT_EQ(d.Row(d.reader, y), expected) << "filter " << filter << " row " << y;
    }
  }
}

}  // namespace decode_for_rendering_test
