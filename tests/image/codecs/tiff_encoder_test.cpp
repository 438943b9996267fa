/*
 * Encodes patterned rasters and image buffers to TIFF in memory, then reads the result back and
 * compares it with the source. EncodeRows or EncodeImage adds one image per call, and the file
 * reaches the CMemorySink when Finish is called or the encoder is destroyed, so the sink is read
 * only after that. Our own CTIFDecoder checks the pixels, while libtiff, tiffinfo and Python's
 * imaging library act as independent readers of the tags, the directories and the alpha.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>

#include "image/image_errors.h"
#include "image/tiff_codec.h"
#include "codec_test_util.h"
#include "test_requirements.h"

namespace tiff_encoder_test {

using namespace DOCDRV;
using namespace img2;

namespace {

// A w x h image in a pixel format, filled with a pattern, as row pointers.
struct Raster {
  // Here bpp counts bytes per pixel, not bits, and is 0 for the 1-bit rasters.
  std::uint32_t w, h, bpp;
  Bytes data;
  // These point into data. Moving a Raster keeps them valid, but a copy's rows would still point
  // into the original. View hands out this array without copying it, so the Raster must outlive
  // the view.
  std::vector<const std::uint8_t*> rows;
  TRasterRows View() const {
    TRasterRows r;
    r.Rows = rows.data();
    r.Width = w;
    r.Height = h;
    // Rows have equal length, so the stride follows from the size; h must not be 0.
    r.Stride = static_cast<std::int32_t>(data.size() / h);
    return r;
  }
};

Raster MakeRaster(std::uint32_t w, std::uint32_t h, std::uint32_t bytesPerPixel, bool oneBit = false) {
  Raster r{w, h, bytesPerPixel, {}, {}};
  // One-bit rows are rounded up to whole bytes: 37 pixels take (37 + 7) / 8 = 5. Other rows have
  // no padding.
  const std::size_t stride = oneBit ? (w + 7) / 8 : static_cast<std::size_t>(w) * bytesPerPixel;
  r.data.resize(stride * h);
  // In the byte formats i / stride is the row number; mixing it in makes rows differ, so that
  // swapped or repeated rows are noticed.
  for (std::size_t i = 0; i < r.data.size(); ++i)
    r.data[i] = oneBit ? static_cast<std::uint8_t>(0xF0 ^ (i * 37)) : static_cast<std::uint8_t>((i * 7) ^ (i / stride * 29));
  // Row pointers are taken only after data has its final size, because a later resize could move
  // the block.
  for (std::uint32_t y = 0; y < h; ++y) r.rows.push_back(r.data.data() + stride * y);
  return r;
}

// The outside readers need a file on disk, whereas CTIFDecoder is given the bytes directly.
std::string Save(const Bytes& file, const std::string& name) {
  const std::string path = TmpPath("") + name;
  imgtest::WriteFile(path, file);
  return path;
}

} // namespace

TEST(TiffEncoder, EveryFilterWritesWhatLibtiffReadsBack) {
  struct Case {
    std::int32_t format, filter;
    std::uint32_t bytes;
    bool oneBit;
    int tolerance;
  };
  // Tolerance is the largest difference allowed per component. It is 0 for the lossless filters;
  // only JPEG, which changes the samples, gets 60.
  const Case cases[] = {
      {pxfRGB, cfFlate, 3, false, 0},   {pxfRGB, cfLZW, 3, false, 0},   {pxfGray, cfFlate, 1, false, 0},
      {pxfCMYK, cfLZW, 4, false, 0},    {pxfRGB, cfJPEG, 3, false, 60}, {pxf1Bit, cfCCITT3, 0, true, 0},
      {pxf1Bit, cfCCITT4, 0, true, 0},  {pxf1Bit, cfFlateBW, 0, true, 0}, {pxfRGBA, cfFlate, 4, false, 0},
      {pxfGrayA, cfLZW, 2, false, 0},   {pxfCMYKA, cfFlate, 5, false, 0}, {pxfBGR, cfFlate, 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " filter " << c.filter);
    const Raster src = MakeRaster(37, 11, c.bytes, c.oneBit);
    const Bytes before = src.data;
    CMemorySink out;
    {
      CTIFEncoder enc(out);
      // Two different values reveal swapped X and Y resolutions when they are read back below.
      enc.SetDPI(300, 150);
      // The last argument is the JPEG quality. 900 lies above the library's range of 1 to 100, and
      // encoding must succeed all the same.
      ASSERT_EQ(enc.EncodeRows(src.View(), c.format, c.filter, 3, 900), 0);
      ASSERT_EQ(enc.Finish(), 0);
    }
    EXPECT_EQ(src.data, before);  // the caller's rows are left alone
    const Bytes file(out.GetBuffer(), out.GetBuffer() + out.GetSize());
    const std::string path = Save(file, "enc.tif");
    // grep counts matching lines, so the answer 1 means that exactly one directory has this size.
    const auto info = imgtest::RunCommand("tiffinfo '" + path + "' 2>&1 | grep -c 'Image Width: 37 Image Length: 11'");
    EXPECT_EQ(std::string(info.begin(), info.end()), "1\n");
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, file, d);
    ASSERT_EQ(d.rc, 0);
    float resX = 0, resY = 0;
    dec.GetResolution(resX, resY);
    EXPECT_FLOAT_EQ(resX, 300.0f);
    EXPECT_FLOAT_EQ(resY, 150.0f);
    // Back in the stored component order.
    const std::uint32_t colours = c.format == pxfRGBA || c.format == pxfCMYKA || c.format == pxfGrayA ? c.bytes - 1 : c.bytes;
    for (std::uint32_t r = 0; r < src.h; ++r) {
      const std::uint8_t* got = d.buf.Row(static_cast<std::int32_t>(r));
      const std::uint8_t* want = src.rows[r];
      if (c.oneBit) {
        // Pixels run from the highest bit down. Only the 37 real ones are compared, not the 3
        // filler bits at the end of each 5-byte row.
        for (std::uint32_t x = 0; x < src.w; ++x)
          ASSERT_EQ((got[x / 8] >> (7 - x % 8)) & 1, (want[x / 8] >> (7 - x % 8)) & 1) << r << "," << x;
        continue;
      }
      for (std::uint32_t px = 0; px < src.w; ++px)
        for (std::uint32_t k = 0; k < colours; ++k) {
          // The decoder returns R, G, B, so for a BGR source component k sits at 2 - k: red, k =
          // 0, is the third byte of the pixel. With alpha, the source advances by c.bytes per
          // pixel but the decoded row by one less, as alpha comes back separately.
          const int stored = c.format == pxfBGR ? want[px * 3 + 2 - k] : want[px * c.bytes + k];
          const int back = got[px * colours + k];
          ASSERT_LE(std::abs(stored - back), c.tolerance) << r << "," << px << "," << k;
        }
    }
    if (colours < c.bytes) {
      ASSERT_EQ(d.alpha.size(), static_cast<std::size_t>(src.w) * src.h);
      // The alpha of the second pixel is the last byte of that pixel: for RGBA, index 4 + 4 - 1 =
      // 7 of the first row.
      EXPECT_EQ(d.alpha[1], src.rows[0][c.bytes + c.bytes - 1]);
    }
  }
}

// The compression a filter sets, and the JPEG quality given to the library
// as it comes (a quality below 1 is the library's lowest).
TEST(TiffEncoder, CompressionTagAndJpegQuality) {
  const Raster src = MakeRaster(64, 32, 3);
  auto encode = [&](std::int32_t filter, std::int32_t quality) {
    CMemorySink out;
    CTIFEncoder enc(out);
    EXPECT_EQ(enc.EncodeRows(src.View(), pxfRGB, filter, 1, quality), 0);
    EXPECT_EQ(enc.Finish(), 0);
    return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize());
  };
  // These are values of TIFF's Compression tag: 5 is LZW, 7 is JPEG and 32946 is libtiff's
  // COMPRESSION_DEFLATE, as opposed to 8 for the Adobe variant. Both Flate filters must give the
  // same one.
  const struct {
    std::int32_t filter;
    std::uint16_t compression;
  } cases[] = {{cfFlate, 32946}, {cfFlateBW, 32946}, {cfJPEG, 7}, {cfLZW, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    const std::string path = Save(encode(c.filter, 75), "compression.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // TIFFGetField writes through an untyped argument list, so the variable must have exactly the
    // tag's 16-bit type.
    std::uint16_t compression = 0;
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression), 1);
    EXPECT_EQ(compression, c.compression);
    // The software that wrote the file is named by the library's whole
    // version text.
    char* software = nullptr;
    ASSERT_EQ(TIFFGetField(tif, TIFFTAG_SOFTWARE, &software), 1);
    // The text belongs to the open TIFF handle and has to be compared before TIFFClose.
    EXPECT_STREQ(software, TIFFGetVersion());
    TIFFClose(tif);
  }
  // Whole files are compared, so the encoder's output must not vary between runs. The last check
  // shows that quality has an effect at all; otherwise the equalities would prove nothing.
  const Bytes lowest = encode(cfJPEG, 1);
  EXPECT_EQ(encode(cfJPEG, -5), lowest);
  EXPECT_EQ(encode(cfJPEG, 0), lowest);
  EXPECT_NE(encode(cfJPEG, 75), lowest);
}

// Pixels with alpha are stored as the caller gives them, not multiplied by
// their alpha, and the file says so: another reader shows the same colour.
TEST(TiffEncoder, AlphaIsStoredUnassociated) {
  // Multiplied by its alpha, this pixel would become about 115, 39, 13, far enough from the stored
  // values to be told apart.
  Raster src{1, 1, 4, {229, 77, 26, 128}, {}};
  src.rows.push_back(src.data.data());
  CMemorySink out;
  {
    CTIFEncoder enc(out);
    ASSERT_EQ(enc.EncodeRows(src.View(), pxfRGBA, cfFlate, 1, 0), 0);
    ASSERT_EQ(enc.Finish(), 0);
  }
  const std::string path = Save(Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize()), "alpha.tif");
  const auto pixel = imgtest::RunCommand(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; print(Image.open(sys.argv[1]).convert('RGBA')"
      ".getpixel((0, 0)))\" '" + path + "'");
  EXPECT_EQ(std::string(pixel.begin(), pixel.end()), "(229, 77, 26, 128)\n");
}

TEST(TiffEncoder, ImagesGoIntoOneFileUntilFinish) {
  CMemorySink out;
  CTIFEncoder enc(out);
  const Raster a = MakeRaster(5, 4, 3), b = MakeRaster(9, 2, 1);
  ASSERT_EQ(enc.EncodeRows(a.View(), pxfRGB, cfFlate, 1, 0), 0);
  ASSERT_EQ(enc.EncodeRows(b.View(), pxfGray, cfLZW, 1, 0), 0);
  // Nothing reaches the sink while images are still being added; both are written by Finish.
  EXPECT_EQ(out.GetSize(), 0u);
  ASSERT_EQ(enc.Finish(), 0);
  const Bytes file(out.GetBuffer(), out.GetBuffer() + out.GetSize());
  const std::string path = Save(file, "two.tif");
  const auto info = imgtest::RunCommand("tiffinfo '" + path + "' 2>/dev/null | grep -c 'TIFF Directory'");
  EXPECT_EQ(std::string(info.begin(), info.end()), "2\n");
  CByteSource src(file.data(), file.size());
  CTIFDecoder counter;
  EXPECT_EQ(counter.GetImageCount(src), 2);
  CTIFDecoder second;
  Decoded d;
  // Images are numbered from one, so 2 selects the gray raster, which is 9 pixels wide.
  DecodeInto(second, file, d, 2);
  ASSERT_EQ(d.rc, 0);
  EXPECT_EQ(d.buf.Width(), 9u);
  EXPECT_EQ(Bytes(d.buf.Row(1), d.buf.Row(1) + 9), Bytes(b.rows[1], b.rows[1] + 9));
}

// An image the library refuses (fax coding of colour rows) is left out of
// the file; images before and after it are written whole, also when the
// refused one comes first.
TEST(TiffEncoder, RefusedImageIsLeftOutAndLaterImagesFollow) {
  const Raster gray = MakeRaster(9, 2, 1), rgb = MakeRaster(5, 4, 3);
  struct Step {
    const Raster* raster;
    std::int32_t format, filter, rc;
  };
  // The rc of a step is the result EncodeRows must return for it; steps with 0 are expected in the
  // file.
  const Step good1{&gray, pxfGray, cfFlate, 0}, refused{&rgb, pxfRGB, cfCCITT4, ImgErr::Compressing},
      good2{&rgb, pxfRGB, cfLZW, 0};
  const std::vector<std::vector<Step>> sequences = {{good1, refused, good2}, {refused, good2}};
  ASSERT_INSTALLED(HaveTool("tiffinfo"), "libtiff-tools (tiffinfo)");
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    SCOPED_TRACE(s);
    CMemorySink out;
    CTIFEncoder enc(out);
    std::vector<const Step*> written;
    for (const Step& step : sequences[s]) {
      ASSERT_EQ(enc.EncodeRows(step.raster->View(), step.format, step.filter, 1, 0), step.rc);
      if (step.rc == 0) written.push_back(&step);
    }
    ASSERT_EQ(enc.Finish(), 0);
    const Bytes file(out.GetBuffer(), out.GetBuffer() + out.GetSize());
    const std::string path = Save(file, "refused" + std::to_string(s) + ".tif");
    // The -D option makes tiffinfo read the image data too, and 2>&1 puts its messages into the
    // same text. Searching for "rror" finds both "Error" and "error".
    const auto info = imgtest::RunCommand("tiffinfo -D '" + path + "' 2>&1");
    const std::string text(info.begin(), info.end());
    EXPECT_EQ(text.find("rror"), std::string::npos) << text;
    std::size_t directories = 0;
    for (std::size_t at = text.find("TIFF Directory"); at != std::string::npos;
         at = text.find("TIFF Directory", at + 1))
      ++directories;
    EXPECT_EQ(directories, written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      const Raster& r = *written[i]->raster;
      CTIFDecoder dec;
      Decoded d;
      // A refused image takes no number: in the first sequence good2 is image 2, although it was
      // the third call.
      DecodeInto(dec, file, d, static_cast<std::int32_t>(i + 1));
      ASSERT_EQ(d.rc, 0);
      ASSERT_EQ(d.buf.Width(), r.w);
      const std::size_t rowBytes = static_cast<std::size_t>(r.w) * r.bpp;
      for (std::uint32_t y = 0; y < r.h; ++y)
        EXPECT_EQ(Bytes(d.buf.Row(static_cast<std::int32_t>(y)), d.buf.Row(static_cast<std::int32_t>(y)) + rowBytes),
                  Bytes(r.rows[y], r.rows[y] + rowBytes));
    }
  }
}

TEST(TiffEncoder, BuffersAreWrittenByLayoutAndRefusedOtherwise) {
  // 1-bit buffer: stored min-is-white; a buffer with 0 = black is inverted.
  std::uint8_t* bits = static_cast<std::uint8_t*>(std::malloc(2));
  // The four pixels of each row sit in the upper half of its byte: 1010 and then 0101.
  bits[0] = 0xA0;
  bits[1] = 0x50;
  std::uint32_t size = 2;
  std::uint8_t* noPalette = nullptr;
  CImageBuffer buf;
  buf.AttachBits(bits, size, false, 4, 2, 1, 1, false, false, 0, noPalette, 0, false);
  CMemorySink out;
  {
    // Finish is not called here, so the file is completed when the encoder goes out of scope. The
    // refused second call must not spoil the image already added.
    CTIFEncoder enc(out);
    ASSERT_EQ(enc.EncodeImage(buf, cfLZWBW, 1, 0), 0);
    EXPECT_EQ(enc.EncodeImage(buf, 9, 1, 0), ImgErr::EnumNotDefined);
  }
  EXPECT_EQ(buf.MinIsWhite, 1);
  const Bytes file(out.GetBuffer(), out.GetBuffer() + out.GetSize());
  CTIFDecoder dec;
  Decoded d;
  DecodeInto(dec, file, d);
  ASSERT_EQ(d.rc, 0);
  // The mask drops the lower four bits, which lie outside the 4-pixel row.
  EXPECT_EQ(d.buf.Row(0)[0] & 0xF0, 0xA0);

  const Raster r = MakeRaster(2, 2, 3);
  CMemorySink out2;
  CTIFEncoder enc2(out2);
  // EncodeImage accepted cfLZWBW for the 1-bit buffer above, but EncodeRows refuses it for RGB
  // rows. The next call pairs a valid filter with an unknown format, so its error names the
  // format.
  EXPECT_EQ(enc2.EncodeRows(r.View(), pxfRGB, cfLZWBW, 1, 0), ImgErr::EnumNotDefined);
  EXPECT_EQ(enc2.EncodeRows(r.View(), 11, cfFlate, 1, 0), ImgErr::PixelFormatNotSupported);

  std::uint8_t* idx = static_cast<std::uint8_t*>(std::calloc(4, 1));
  // Two palette entries of three bytes each. The buffer is well formed and is refused for having a
  // palette.
  std::uint8_t* pal = static_cast<std::uint8_t*>(std::calloc(6, 1));
  std::uint32_t n = 4;
  CImageBuffer paletted;
  paletted.AttachBits(idx, n, false, 2, 2, 2, 8, false, false, 0, pal, 2, false);
  EXPECT_EQ(enc2.EncodeImage(paletted, cfFlate, 1, 0), ImgErr::PixelFormatNotSupported);
}

// A 24-bit buffer of B, G, R pixels is written in TIFF's R, G, B order.
TEST(TiffEncoder, BgrBufferIsWrittenAsRgb) {
  std::uint8_t* px = static_cast<std::uint8_t*>(std::malloc(6));
  // All six values differ, so any wrong order shows: B, G, R of 3, 2, 1 must come back as 1, 2, 3.
  const std::uint8_t bgr[6] = {3, 2, 1, 30, 20, 10};
  std::memcpy(px, bgr, 6);
  std::uint32_t size = 6;
  std::uint8_t* noPalette = nullptr;
  CImageBuffer buf;
  buf.AttachBits(px, size, false, 2, 1, 6, 24, true, false, 0, noPalette, 0, false);
  CMemorySink out;
  {
    CTIFEncoder enc(out);
    ASSERT_EQ(enc.EncodeImage(buf, cfFlate, 1, 0), 0);
  }
  // The encoder has to reorder the components without touching the caller's pixels.
  EXPECT_EQ(Bytes(buf.Row(0), buf.Row(0) + 6), Bytes(bgr, bgr + 6)) << "the buffer is left as it was";
  CTIFDecoder dec;
  Decoded d;
  DecodeInto(dec, Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize()), d);
  ASSERT_EQ(d.rc, 0);
  EXPECT_EQ(Bytes(d.buf.Row(0), d.buf.Row(0) + 6), (Bytes{1, 2, 3, 10, 20, 30}));
}

}  // namespace tiff_encoder_test
