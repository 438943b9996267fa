#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "image/bmp_decoder.h"
#include "image/image_errors.h"
#include "image_test_util.h"
#include "test_requirements.h"

namespace bmp_decoder_test {

using namespace DOCDRV;
using namespace imgtest;

namespace {

// Builds a BMP file: header size 40, given bits, height sign, compression,
// colour table (4-byte entries) and pixel bytes.
std::vector<std::uint8_t> MakeBmp(std::int32_t width, std::int32_t height, std::uint16_t bits,
                                  std::uint32_t compression, const std::vector<std::uint8_t>& table,
                                  const std::vector<std::uint8_t>& pixels, std::uint32_t ppm = 2835) {
  std::vector<std::uint8_t> f(54, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<std::uint32_t>(54 + table.size() + pixels.size()));
  put32(10, static_cast<std::uint32_t>(54 + table.size()));
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  f[26] = 1;
  f[28] = static_cast<std::uint8_t>(bits);
  put32(30, compression);
  put32(38, ppm);
  put32(42, ppm);
  f.insert(f.end(), table.begin(), table.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

struct Decoded {
  std::int32_t rc;
  CBMPDecoder dec{false, false};
};

} // namespace

TEST(BmpDecoder, CorpusFilesMatchNetpbm) {
  const auto files = CorpusFiles("images/bmp/");
  NEED_CORPUS(!files.empty());
  ASSERT_INSTALLED(!RunCommand("command -v bmptopnm").empty(), "netpbm (bmptopnm)");
  for (const auto& cf : files) {
    SCOPED_TRACE(cf.path);
    const std::string path = CorpusDir() + "/" + cf.path;
    ASSERT_EQ(Sha256(path), cf.sha256);
    const auto file = ReadFile(path);
    // netpbm ignores alpha: keep it apart so the colours compare as stored.
    CBMPDecoder dec(true, false);
    CImageBuffer buf;
    ASSERT_EQ(DecodeToBuffer(dec, file, buf), 0);
    if (dec.GetBitsPerPixel() == 24 && file[28] == 32) {
      std::uint8_t* alpha = nullptr;
      std::uint32_t n = 0;
      EXPECT_EQ(dec.TakeAlphaChannel(alpha, n), dec.GetWidth() * dec.GetHeight());
      EXPECT_NE(alpha, nullptr);
      std::free(alpha);
    }
    RGBImage ours = ToRGB(buf);
    RGBImage ref;
    ASSERT_TRUE(ParsePNM(RunCommand("bmptopnm '" + path + "' 2>/dev/null"), ref));
    ASSERT_EQ(ours.width, ref.width);
    ASSERT_EQ(ours.height, ref.height);
    EXPECT_TRUE(ours.pixels == ref.pixels);
  }
}

TEST(BmpDecoder, EveryTruncationFailsCleanlyOrDecodesWholeRows) {
  const auto files = CorpusFiles("images/bmp/");
  NEED_CORPUS(!files.empty());
  for (const auto& cf : files) {
    const auto file = ReadFile(CorpusDir() + "/" + cf.path);
    for (std::size_t n = 0; n < file.size(); n += (n < 200 ? 1 : 97)) {
      // A copy of exactly n bytes, so reading past it is caught.
      std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
      CBMPDecoder dec(false, false);
      CImageBuffer buf;
      const std::int32_t rc = DecodeToBuffer(dec, cut, buf);
      if (rc == 0) {
        EXPECT_GT(buf.Height(), 0);
        EXPECT_FALSE(ToRGB(buf).pixels.empty());
      } else {
        EXPECT_LT(rc, 0);
      }
    }
  }
}

TEST(BmpDecoder, TruncatedRowsShortenTheImage) {
  // 4 x 4 24-bit bottom-up: stride 12; keep 2 rows and a half.
  std::vector<std::uint8_t> px(48);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i);
  auto file = MakeBmp(4, 4, 24, 0, {}, px);
  file.resize(54 + 30);
  CBMPDecoder dec(false, false);
  CByteSource src(file.data(), file.size());
  ASSERT_EQ(dec.Decode(src, 1), 0);
  EXPECT_EQ(dec.GetHeight(), 2u);
  EXPECT_EQ(dec.GetScanlineSize(), -12);
  // A header that promises far more rows than the file holds.
  auto tall = MakeBmp(1, 0x7FFFFFFF, 24, 0, {}, {1, 2, 3, 0});
  CBMPDecoder decTall(false, false);
  CByteSource srcTall(tall.data(), tall.size());
  ASSERT_EQ(decTall.Decode(srcTall, 1), 0);
  EXPECT_EQ(decTall.GetHeight(), 1u);
  file.resize(54 + 11);
  CBMPDecoder dec2(false, false);
  CByteSource src2(file.data(), file.size());
  EXPECT_EQ(dec2.Decode(src2, 1), ImgErr::BufferTooShort);
}

TEST(BmpDecoder, WhiteBlackPaletteBecomesMinIsWhite) {
  const std::vector<std::uint8_t> table = {255, 255, 255, 0, 0, 0, 0, 0};
  auto file = MakeBmp(8, 1, 1, 0, table, {0x0F, 0, 0, 0});
  CBMPDecoder dec(false, false);
  CImageBuffer buf;
  ASSERT_EQ(DecodeToBuffer(dec, file, buf), 0);
  EXPECT_TRUE(dec.IsMinIsWhite());
  EXPECT_EQ(buf.Palette, nullptr);
  const RGBImage img = ToRGB(buf);
  EXPECT_EQ(img.pixels[0], 255);   // 0 bit = white
  EXPECT_EQ(img.pixels[3 * 7], 0);  // 1 bit = black
}

TEST(BmpDecoder, Rle8BottomUpFillsRowsFromTheBottom) {
  const std::vector<std::uint8_t> table = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0};
  // line 1: 4 x index 1; line 2: literal 3 pixels 2,0,2 + pad, 1 x index 1.
  const std::vector<std::uint8_t> rle = {4, 1, 0, 0, 0, 3, 2, 0, 2, 0, 1, 1, 0, 1};
  auto file = MakeBmp(4, 2, 8, 1, table, rle);
  // Colour count field: 3 entries.
  file[46] = 3;
  CBMPDecoder dec(false, false);
  CImageBuffer buf;
  ASSERT_EQ(DecodeToBuffer(dec, file, buf), 0);
  EXPECT_GT(dec.GetScanlineSize(), 0);
  const RGBImage img = ToRGB(buf);
  const std::vector<std::uint8_t> want = {255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 255, 255,
                                          255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(img.pixels, want);
}

TEST(BmpDecoder, SixteenAndThirtyTwoBitPixels) {
  struct Case {
    std::uint16_t bits;
    std::vector<std::uint8_t> pixel;
    bool ignoreFourth;
    std::vector<std::uint8_t> rgb;
    bool keepAlpha;
    std::vector<std::uint8_t> alpha;  // empty: no alpha channel
  } cases[] = {
      {16, {0xFF, 0x7F}, false, {255, 255, 255}, false, {}},
      {16, {0x21, 0x04}, false, {16, 16, 16}, false, {}},
      // A lone pixel with alpha 0 in an image that uses alpha: white.
      {32, {0, 0, 0xFF, 0x00, 0x10, 0x20, 0x30, 0xFF}, false, {255, 255, 255, 0x30, 0x20, 0x10}, false, {}},
      {32, {0, 0, 0xFF, 0x00, 0x10, 0x20, 0x30, 0xFF}, true, {255, 0, 0, 0x30, 0x20, 0x10}, false, {}},
      // Every fourth byte 0: padding, not alpha.
      {32, {0, 0, 0xFF, 0x00, 0x10, 0x20, 0x30, 0x00}, false, {255, 0, 0, 0x30, 0x20, 0x10}, false, {}},
      // Kept apart, alpha leaves the colours as stored; padding gives no
      // channel (not a fully transparent image).
      {32, {0, 0, 0xFF, 0x00, 0x10, 0x20, 0x30, 0xFF}, false, {255, 0, 0, 0x30, 0x20, 0x10}, true, {0, 255}},
      {32, {0, 0, 0xFF, 0x00, 0x10, 0x20, 0x30, 0x00}, false, {255, 0, 0, 0x30, 0x20, 0x10}, true, {}},
  };
  for (const auto& c : cases) {
    const std::int32_t w = static_cast<std::int32_t>(c.rgb.size() / 3);
    std::vector<std::uint8_t> px = c.pixel;
    px.resize(((c.bits * w + 31) / 32) * 4, 0);
    auto file = MakeBmp(w, 1, c.bits, 0, {}, px);
    CBMPDecoder dec(c.keepAlpha, c.ignoreFourth);
    CImageBuffer buf;
    ASSERT_EQ(DecodeToBuffer(dec, file, buf), 0);
    EXPECT_EQ(ToRGB(buf).pixels, c.rgb);
    std::uint8_t* alpha = nullptr;
    std::uint32_t n = 0;
    dec.TakeAlphaChannel(alpha, n);
    EXPECT_EQ(alpha ? std::vector<std::uint8_t>(alpha, alpha + n) : std::vector<std::uint8_t>(), c.alpha);
    std::free(alpha);
  }
}

TEST(BmpDecoder, ResolutionAndEmbeddedStreams) {
  auto file = MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0}, 2756);
  CBMPDecoder dec(false, false);
  CByteSource src(file.data(), file.size());
  std::int32_t x = -1, y = -1;
  ASSERT_EQ(dec.ReadResolution(src, 1, x, y), 0);
  EXPECT_EQ(x, 0);
  src.Seek(0);
  ASSERT_EQ(dec.Decode(src, 1), 0);
  float fx, fy;
  dec.GetResolution(fx, fy);
  EXPECT_NEAR(fx, 70.5, 0.1);

  auto jpeg = MakeBmp(1, 1, 0, 4, {}, {0xFF, 0xD8});
  CBMPDecoder dec2(false, false);
  CByteSource src2(jpeg.data(), jpeg.size());
  EXPECT_EQ(dec2.GetEmbeddedImage(src2), 54 | 0x40000000);
}

TEST(BmpDecoder, MalformedHeadersGiveErrors) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"empty", {}},
      {"no signature", std::vector<std::uint8_t>(60, 0)},
      {"bad header size", [] { auto f = MakeBmp(1, 1, 24, 0, {}, {0, 0, 0, 0}); f[14] = 41; return f; }()},
      {"two planes", [] { auto f = MakeBmp(1, 1, 24, 0, {}, {0, 0, 0, 0}); f[26] = 2; return f; }()},
      {"depth above 32", [] { auto f = MakeBmp(1, 1, 24, 0, {}, {0, 0, 0, 0}); f[28] = 33; return f; }()},
      {"zero width", MakeBmp(0, 1, 24, 0, {}, {0, 0, 0, 0})},
      {"pixel offset beyond file", [] { auto f = MakeBmp(1, 1, 24, 0, {}, {0, 0, 0, 0}); f[13] = 1; return f; }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBMPDecoder dec(false, false);
    CImageBuffer buf;
    EXPECT_LT(DecodeToBuffer(dec, c.file, buf), 0);
  }
}

TEST(BmpDecoder, FileSizeBelowTheDataAndForeignCompressionsAreDamage) {
  const std::vector<std::uint8_t> gray(256 * 4, 0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"file size 0", [] { auto f = MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0}); f[2] = f[3] = f[4] = f[5] = 0; return f; }()},
      {"8 bits, compression 2", MakeBmp(4, 1, 8, 2, gray, {0, 1, 2, 3})},
      {"8 bits, compression 3", MakeBmp(4, 1, 8, 3, gray, {0, 1, 2, 3})},
      {"4 bits, compression 1", MakeBmp(8, 1, 4, 1, std::vector<std::uint8_t>(64, 0), {0x01, 0x23, 0x45, 0x67})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBMPDecoder dec(false, false);
    CImageBuffer buf;
    EXPECT_EQ(DecodeToBuffer(dec, c.file, buf), ImgErr::ReadingImage);
  }
  auto noSize = cases[0].file;
  CBMPDecoder dec(false, false);
  CByteSource src(noSize.data(), noSize.size());
  std::int32_t x = -1, y = -1;
  EXPECT_EQ(dec.ReadResolution(src, 0, x, y), ImgErr::ReadingImage);
}

// Depths the decoder does not convert keep their rows as stored, whatever
// the compression field says and however few bits a pixel has.
TEST(BmpDecoder, UnconvertedDepthsKeepTheirRowsAsStored) {
  std::vector<std::uint8_t> eight;
  for (std::uint8_t i = 0; i < 8; ++i) eight.insert(eight.end(), {i, static_cast<std::uint8_t>(16 * i), 255, 0});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::uint16_t bits;
    std::vector<std::uint8_t> row;
    std::uint32_t paletteCount;
  } cases[] = {
      {"24 bits, compression 1", MakeBmp(1, 1, 24, 1, {}, {1, 2, 3, 0}), 24, {1, 2, 3}, 0},
      {"24 bits, compression 2", MakeBmp(1, 1, 24, 2, {}, {4, 5, 6, 0}), 24, {4, 5, 6}, 0},
      {"3 bits", [&] { auto f = MakeBmp(8, 1, 3, 0, eight, {0x05, 0x39, 0x77, 0}); f[46] = 8; return f; }(), 3,
       {0x05, 0x39, 0x77}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBMPDecoder dec(false, false);
    CByteSource src(c.file.data(), c.file.size());
    ASSERT_EQ(dec.Decode(src, 1), 0);
    EXPECT_EQ(dec.GetBitsPerPixel(), c.bits);
    EXPECT_EQ(dec.GetScanlineSize(), -4);
    std::uint8_t* pixels = nullptr;
    std::uint32_t size = 0;
    dec.TakePixels(pixels, size);
    ASSERT_NE(pixels, nullptr);
    ASSERT_GE(size, c.row.size());
    EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + c.row.size()), c.row);
    std::free(pixels);
    std::uint32_t count = 0;
    dec.GetPalette(count);
    EXPECT_EQ(count, c.paletteCount);
  }
}

// The room for an uncompressed colour table is what the rows leave of the
// file, not the gap before the pixel-data offset: a table shorter than the
// colours used is read on into the bytes after it.
TEST(BmpDecoder, ColourTableRoomIsWhatTheRowsLeaveOver) {
  // 2 x 1, 8 bits, 3 colours used, an 8-byte table, the pixel offset right
  // after it, the 4-byte row and 100 bytes more.
  std::vector<std::uint8_t> pixels = {0, 1, 0, 0};
  pixels.resize(104, 0xAA);
  auto file = MakeBmp(2, 1, 8, 0, {10, 20, 30, 0, 40, 50, 60, 0}, pixels);
  file[46] = 3;
  CBMPDecoder dec(false, false);
  CByteSource src(file.data(), file.size());
  ASSERT_EQ(dec.Decode(src, 1), 0);
  std::uint32_t count = 0;
  const std::uint8_t* palette = dec.GetPalette(count);
  ASSERT_EQ(count, 3u);
  const std::vector<std::uint8_t> want = {30, 20, 10, 60, 50, 40, 0, 1, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(palette, palette + 9), want);
}

// A 4-bit run counts pixels: an odd run ends inside a byte and the next run
// goes on from the next nibble, as every reader of such files places them.
TEST(BmpDecoder, Rle4RunsOfOddLengthEndInsideAByte) {
  std::vector<std::uint8_t> table;
  for (std::uint8_t i = 0; i < 16; ++i) table.insert(table.end(), {static_cast<std::uint8_t>(16 * i), 0, 0, 0});
  auto file = MakeBmp(4, 1, 4, 2, table, {3, 0x12, 1, 0x70, 0, 1});
  CBMPDecoder dec(false, false);
  CByteSource src(file.data(), file.size());
  ASSERT_EQ(dec.Decode(src, 1), 0);
  std::uint8_t* pixels = nullptr;
  std::uint32_t size = 0;
  dec.TakePixels(pixels, size);
  ASSERT_NE(pixels, nullptr);
  ASSERT_GE(size, 2u);
  EXPECT_EQ(pixels[0], 0x12);
  EXPECT_EQ(pixels[1], 0x17);
  std::free(pixels);
  ASSERT_INSTALLED(!RunCommand("command -v bmptopnm").empty(), "netpbm (bmptopnm)");
  const std::string path = ::testing::TempDir() + "rle4_odd_run.bmp";
  WriteFile(path, file);
  RGBImage ref;
  ASSERT_TRUE(ParsePNM(RunCommand("bmptopnm '" + path + "' 2>/dev/null"), ref));
  ASSERT_EQ(ref.pixels.size(), 12u);
  // Pixels 1, 2, 1, 7 of the table: blue 16, 32, 16, 112.
  EXPECT_EQ(ref.pixels[2], 16);
  EXPECT_EQ(ref.pixels[5], 32);
  EXPECT_EQ(ref.pixels[8], 16);
  EXPECT_EQ(ref.pixels[11], 112);
}

// A bitmap in memory: the header size is read where the stream stands,
// a 40-byte header then from the stream's start.
TEST(BmpDecoder, DibHeadersAreReadFromTheStreamStart) {
  auto header = [](std::uint32_t w, std::uint32_t h) {
    auto f = MakeBmp(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 24, 0, {}, {});
    return std::vector<std::uint8_t>(f.begin() + 14, f.begin() + 54);
  };
  std::vector<std::uint8_t> dib = header(3, 5);
  const auto second = header(7, 9);
  dib.insert(dib.end(), second.begin(), second.end());
  CDIBDecoder dec(false);
  CByteSource src(dib.data(), dib.size());
  src.Seek(40);
  ASSERT_EQ(dec.ReadHeader(src, 0), 0);
  EXPECT_EQ(dec.GetWidth(), 3u);
  EXPECT_EQ(dec.GetHeight(), 5u);
}

}  // namespace bmp_decoder_test
