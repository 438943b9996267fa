#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "image/image_errors.h"
#include "image/png_codec.h"
#include "image_test_util.h"
#include "test_requirements.h"

namespace png_codec_test {

using namespace DOCDRV;
using namespace imgtest;

namespace {

// Encodes rows and returns the file.
std::vector<std::uint8_t> EncodeRowsToPng(const std::vector<std::vector<std::uint8_t>>& rows,
                                          std::uint32_t width, std::int32_t format,
                                          std::uint32_t dpi = 72) {
  std::vector<const std::uint8_t*> ptrs;
  for (const auto& r : rows) ptrs.push_back(r.data());
  TRasterRows rr;
  rr.Rows = ptrs.data();
  rr.Width = width;
  rr.Height = static_cast<std::uint32_t>(rows.size());
  rr.Stride = static_cast<std::int32_t>(rows[0].size());
  CMemorySink sink;
  CPNGEncoder enc(sink);
  enc.SetDPI(dpi, dpi);
  EXPECT_EQ(enc.EncodeRows(rr, format, 0, 0, 0), 0);
  return std::vector<std::uint8_t>(sink.GetBuffer(), sink.GetBuffer() + sink.GetSize());
}

} // namespace

TEST(PngDecoder, CorpusFilesMatchNetpbm) {
  const auto files = CorpusFiles("images/png/");
  NEED_CORPUS(!files.empty());
  ASSERT_INSTALLED(!RunCommand("command -v pngtopnm").empty(), "netpbm (pngtopnm)");
  int compared = 0;
  for (const auto& cf : files) {
    if (cf.path.find("/damaged/") != std::string::npos || cf.path.find("/badpal/") != std::string::npos)
      continue;
    SCOPED_TRACE(cf.path);
    const std::string path = CorpusDir() + "/" + cf.path;
    ASSERT_EQ(Sha256(path), cf.sha256);
    const auto file = ReadFile(path);
    // Alpha kept apart: netpbm writes the colour channels as stored.
    CPNGDecoder dec(true);
    CImageBuffer buf;
    ASSERT_EQ(DecodeToBuffer(dec, file, buf), 0);
    RGBImage ours = ToRGB(buf);
    RGBImage ref;
    ASSERT_TRUE(ParsePNM(RunCommand("pngtopnm '" + path + "' 2>/dev/null"), ref));
    ASSERT_EQ(ours.width, ref.width);
    ASSERT_EQ(ours.height, ref.height);
    EXPECT_TRUE(ours.pixels == ref.pixels);
    ++compared;
  }
  EXPECT_GT(compared, 50);
}

TEST(PngDecoder, DamagedFilesFailCleanly) {
  const auto files = CorpusFiles("images/png/");
  NEED_CORPUS(!files.empty());
  for (const auto& cf : files) {
    const auto file = ReadFile(CorpusDir() + "/" + cf.path);
    // Every file and a sample of its truncations, each in a buffer of
    // exactly its size so that any overread is caught.
    for (std::size_t n = file.size();; n = n > 64 ? n - 61 : n - 1) {
      std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
      CPNGDecoder dec(false);
      CImageBuffer buf;
      const std::int32_t rc = DecodeToBuffer(dec, cut, buf);
      if (rc == 0)
        EXPECT_FALSE(ToRGB(buf).pixels.empty()) << cf.path;
      else
        EXPECT_EQ(rc, ImgErr::ReadingFile) << cf.path << " " << n;
      if (n == 0) break;
    }
  }
}

TEST(PngDecoder, AlphaIsFlattenedOntoWhiteOrKept) {
  const auto file = EncodeRowsToPng({{200, 100, 50, 128, 10, 20, 30, 0}}, 2, pxfRGBA);
  CPNGDecoder flat(false);
  CImageBuffer buf;
  ASSERT_EQ(DecodeToBuffer(flat, file, buf), 0);
  ASSERT_EQ(buf.BitsPerPixel(), 24);
  EXPECT_EQ(std::vector<std::uint8_t>(buf.Row(0), buf.Row(0) + 6),
            (std::vector<std::uint8_t>{100, 50, 25, 255, 255, 255}));

  CPNGDecoder keep(true);
  CImageBuffer buf2;
  ASSERT_EQ(DecodeToBuffer(keep, file, buf2), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(buf2.Row(0), buf2.Row(0) + 6),
            (std::vector<std::uint8_t>{200, 100, 50, 10, 20, 30}));
  std::uint8_t* alpha = nullptr;
  std::uint32_t n = 0;
  keep.TakeAlphaChannel(alpha, n);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha[0], 128);
  EXPECT_EQ(alpha[1], 0);
  std::free(alpha);
}

TEST(PngEncoder, RowFormatsRoundTrip) {
  struct Case {
    std::int32_t format;
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> rgb;  // decoded, alpha kept apart
  } cases[] = {
      {pxf1Bit, {0xA0}, {255, 255, 255, 0, 0, 0, 255, 255, 255}},
      {pxfGray, {0, 128, 255}, {0, 0, 0, 128, 128, 128, 255, 255, 255}},
      {pxfRGB, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {pxfBGR, {3, 2, 1, 6, 5, 4, 9, 8, 7}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {pxfRGBA, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {pxfBGRA, {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {pxfARGB, {255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {pxfABGR, {255, 3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {pxfGrayA, {10, 255, 20, 255, 30, 255}, {10, 10, 10, 20, 20, 20, 30, 30, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const auto file = EncodeRowsToPng({c.row}, 3, c.format);
    CPNGDecoder dec(true);
    CImageBuffer buf;
    ASSERT_EQ(DecodeToBuffer(dec, file, buf), 0);
    EXPECT_EQ(ToRGB(buf).pixels, c.rgb);
  }
  std::vector<const std::uint8_t*> none;
  TRasterRows rr;
  CMemorySink sink;
  CPNGEncoder enc(sink);
  EXPECT_EQ(enc.EncodeRows(rr, pxfCMYK, 0, 0, 0), ImgErr::PixelFormatNotSupported);
  EXPECT_EQ(sink.GetSize(), 0u);
}

TEST(PngEncoder, BuffersRoundTripIncludingMinIsWhiteAndBGR) {
  struct Case {
    std::uint16_t bpp;
    bool bgr, minIsWhite;
    std::vector<std::uint8_t> pixels;  // one row of 2 pixels
  } cases[] = {
      {1, false, true, {0x40}},
      {8, false, false, {7, 200}},
      {24, false, false, {1, 2, 3, 4, 5, 6}},
      {24, true, false, {1, 2, 3, 4, 5, 6}},
      {32, false, false, {1, 2, 3, 0, 4, 5, 6, 0}},
      {32, true, false, {1, 2, 3, 0, 4, 5, 6, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bpp * 10 + c.bgr);
    auto attach = [&](CImageBuffer& b) {
      std::uint8_t* data = static_cast<std::uint8_t*>(std::malloc(c.pixels.size()));
      std::memcpy(data, c.pixels.data(), c.pixels.size());
      std::uint32_t size = static_cast<std::uint32_t>(c.pixels.size());
      std::uint8_t* pal = nullptr;
      b.AttachBits(data, size, false, 2, 1, static_cast<std::int32_t>(size), c.bpp, c.bgr, false,
                   c.minIsWhite, pal, 0, false);
    };
    CImageBuffer src, expect;
    attach(src);
    attach(expect);
    CMemorySink sink;
    CPNGEncoder enc(sink);
    ASSERT_EQ(enc.EncodeImage(src, 0, 0, 0), 0);
    CPNGDecoder dec(false);
    CImageBuffer back;
    ASSERT_EQ(DecodeToBuffer(dec, std::vector<std::uint8_t>(sink.GetBuffer(), sink.GetBuffer() + sink.GetSize()), back), 0);
    EXPECT_EQ(ToRGB(back).pixels, ToRGB(expect).pixels);
  }
}

TEST(PngCodec, ResolutionIsStoredInPixelsPerMetre) {
  const auto file = EncodeRowsToPng({{0}}, 1, pxfGray, 300);
  CPNGDecoder dec(false);
  CByteSource src(file.data(), file.size());
  std::int32_t x = 0, y = 0;
  ASSERT_EQ(dec.ReadResolution(src, 1, x, y), 0);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 300);
  CPNGDecoder dec2(false);
  CImageBuffer buf;
  ASSERT_EQ(DecodeToBuffer(dec2, file, buf), 0);
  float fx, fy;
  dec2.GetResolution(fx, fy);
  EXPECT_NEAR(fx, 11811 / 39.37008 + 0.5, 0.01);
}

TEST(PngEncoder, ShortSinkEndsWithCompressionError) {
  CMemorySink sink;
  sink.SetLimit(40);
  CPNGEncoder enc(sink);
  std::vector<std::uint8_t> row(300, 7);
  const std::uint8_t* rows[1] = {row.data()};
  TRasterRows rr;
  rr.Rows = rows;
  rr.Width = 100;
  rr.Height = 1;
  rr.Stride = 300;
  EXPECT_EQ(enc.EncodeRows(rr, pxfRGB, 0, 0, 0), ImgErr::Compressing);
}

TEST(PngDecoder, StreamInsideALargerFileIsReadFromItsPosition) {
  auto file = EncodeRowsToPng({{1, 2, 3}}, 1, pxfRGB);
  std::vector<std::uint8_t> outer(10, 0xEE);
  for (std::uint8_t b : file) outer.push_back(b);
  CByteSource src(outer.data(), outer.size());
  src.Seek(10);
  CPNGDecoder dec(false);
  ASSERT_EQ(dec.Decode(src, 1), 0);
  EXPECT_EQ(dec.GetBitsPerPixel(), 24);
  CPNGDecoder bad(false);
  src.Seek(9);
  EXPECT_EQ(bad.Decode(src, 1), ImgErr::ReadingFile);
}

TEST(PngDecoder, PackedRowsEndInZeroBits) {
  // A 4-bit palette image three pixels wide: each row is two bytes, the low
  // four bits of the second one after the last pixel. The file holds ones
  // there.
  constexpr std::uint32_t kWidth = 3, kHeight = 40;
  std::vector<std::uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    FAIL() << "libpng refused the image";
  }
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, kWidth, kHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[3] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  png_set_PLTE(png, info, palette, 3);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    std::uint8_t row[2] = {0x12, 0x0F};
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);

  // Blocks of the decoded size full of ones, freed: the pixel block is
  // likely to be one of them.
  constexpr std::size_t kBlock = 2 * kHeight;
  std::vector<void*> dirty;
  for (int i = 0; i < 8; ++i) dirty.push_back(std::memset(std::malloc(kBlock), 0xFF, kBlock));
  for (void* p : dirty) std::free(p);
  CPNGDecoder dec(false);
  CImageBuffer buf;
  ASSERT_EQ(DecodeToBuffer(dec, file, buf), 0);
  ASSERT_EQ(buf.BitsPerPixel(), 4);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    EXPECT_EQ(buf.Row(y)[0], 0x12) << y;
    EXPECT_EQ(buf.Row(y)[1], 0x00) << y;
  }
}

namespace {

// A 2x1 RGB file written by libpng, with an embedded ICC profile when one is
// given.
std::vector<std::uint8_t> WriteRgbPng(const std::vector<std::uint8_t>& profile) {
  std::vector<std::uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng refused the image";
    return {};
  }
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!profile.empty())
    png_set_iCCP(png, info, "test", 0, profile.data(), static_cast<png_uint_32>(profile.size()));
  png_write_info(png, info);
  std::uint8_t row[6] = {10, 20, 30, 40, 50, 60};
  png_write_row(png, row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

void PutBE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}

} // namespace

TEST(PngDecoder, ProfileLargerThanTheFileIsKept) {
  // An RGB display profile of 8000 bytes, mostly zeros: it compresses to a
  // fraction of its size, so the file is smaller than the profile.
  std::vector<std::uint8_t> profile(8000, 0);
  PutBE32(profile, 0, 8000);
  std::memcpy(&profile[12], "mntrRGB XYZ ", 12);
  PutBE32(profile, 8, 0x02100000);
  std::memcpy(&profile[36], "acsp", 4);
  PutBE32(profile, 68, 0x0000F6D6);  // D50 white
  PutBE32(profile, 72, 0x00010000);
  PutBE32(profile, 76, 0x0000D32D);
  PutBE32(profile, 128, 1);  // one tag, covering the rest of the profile
  std::memcpy(&profile[132], "desc", 4);
  PutBE32(profile, 136, 144);
  PutBE32(profile, 140, 8000 - 144);
  profile[7999] = 0x5A;
  const auto file = WriteRgbPng(profile);
  ASSERT_FALSE(file.empty());
  ASSERT_LT(file.size(), profile.size());
  CPNGDecoder dec(false);
  CImageBuffer buf;
  ASSERT_EQ(DecodeToBuffer(dec, file, buf), 0);
  ASSERT_TRUE(dec.HasICCProfile());
  const CMemorySink& icc = dec.GetICCProfile();
  ASSERT_EQ(icc.GetSize(), profile.size());
  EXPECT_EQ(std::memcmp(icc.GetBuffer(), profile.data(), profile.size()), 0);
}

TEST(PngDecoder, HeaderAndResolutionReadFromAFileCutInItsImageData) {
  auto file = WriteRgbPng({});
  ASSERT_GT(file.size(), 20u);
  file.resize(file.size() - 20);  // IDAT incomplete, no IEND
  CPNGDecoder dec(false);
  CByteSource src(file.data(), file.size());
  ASSERT_EQ(dec.ReadHeader(src, 0), 0);
  EXPECT_EQ(dec.GetWidth(), 2u);
  EXPECT_EQ(dec.GetHeight(), 1u);
  EXPECT_EQ(dec.GetBitsPerPixel(), 24);
  CPNGDecoder res(false);
  CByteSource src2(file.data(), file.size());
  std::int32_t x = -1, y = -1;
  EXPECT_EQ(res.ReadResolution(src2, 0, x, y), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  CPNGDecoder full(false);
  CImageBuffer buf;
  EXPECT_EQ(DecodeToBuffer(full, file, buf), ImgErr::ReadingFile);
}

}  // namespace png_codec_test
