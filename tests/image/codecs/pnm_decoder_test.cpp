#include <gtest/gtest.h>

#include "image/image_errors.h"
#include "image/image_format.h"
#include "image/pnm_decoder.h"
#include "codec_test_util.h"
#include "test_requirements.h"

#include <memory>

namespace pnm_decoder_test {

using namespace DOCDRV;
using namespace img2;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::unique_ptr<Decoded> RunPnm(const Bytes& file) {
  CPGMDecoder dec;
  auto d = std::make_unique<Decoded>();
  DecodeInto(dec, file, *d);
  return d;
}

Bytes Row(const Decoded& d, std::int32_t r, std::size_t n) { return Bytes(d.buf.Row(r), d.buf.Row(r) + n); }

} // namespace

TEST(PnmDecoder, RawAndPlainFilesFromNetpbmMatchEachOther) {
  const std::string gif = imgtest::CorpusDir() + "/images/gif/libtiff-palette-1c-8b.gif";
  NEED_CORPUS(!imgtest::ReadFile(gif).empty());
  ASSERT_INSTALLED(HaveTool("giftopnm") && HaveTool("pnmtopnm"), "netpbm");
  struct Case {
    std::string pipe;
    int tolerance;
  };
  const Case cases[] = {
      {"", 0},                            // P6
      {"| ppmtopgm", 0},                  // P5
      {"| ppmtopgm | pgmtopbm -threshold", 0},  // P4
      {"| pamdepth 511", 1},              // two-byte raw samples
  };
  imgtest::RGBImage first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipe);
    const std::string cmd = "giftopnm '" + gif + "' 2>/dev/null " + c.pipe;
    const Bytes raw = imgtest::RunCommand(cmd);
    const std::string rawPath = TmpPath("raw.pnm");
    imgtest::WriteFile(rawPath, raw);
    const Bytes plain = imgtest::RunCommand("pnmtopnm -plain '" + rawPath + "'");
    ASSERT_FALSE(raw.empty());
    auto a = RunPnm(raw);
    auto b = RunPnm(plain);
    ASSERT_EQ(a->rc, 0);
    ASSERT_EQ(b->rc, 0);
    imgtest::RGBImage ra = imgtest::ToRGB(a->buf), rb = imgtest::ToRGB(b->buf);
    EXPECT_EQ(ra.pixels, rb.pixels);
    imgtest::RGBImage ref;
    if (imgtest::ParsePNM(imgtest::RunCommand("pamdepth 255 '" + rawPath + "' 2>/dev/null"), ref)) {
      ASSERT_EQ(ra.width, ref.width);
      EXPECT_LE(MaxDiff(ra.pixels, ref.pixels), c.tolerance);
    }
  }
}

TEST(PnmDecoder, HeadersSamplesAndComments) {
  {
    SCOPED_TRACE("raw gray map 255 with comments between the numbers");
    const Bytes f = Cat(Text("P5 # a comment\n3 # another\n2\n255\n"), {1, 2, 3, 4, 5, 6});
    CPGMDecoder header;
    CByteSource src(f.data(), f.size());
    EXPECT_EQ(header.ReadHeader(src, 0), static_cast<std::int32_t>(f.size() - 6));
    auto d = RunPnm(f);
    ASSERT_EQ(d->rc, 0);
    EXPECT_EQ(d->buf.BitsPerPixel(), 8);
    EXPECT_EQ(Row(*d, 1, 3), (Bytes{4, 5, 6}));
  }
  {
    SCOPED_TRACE("raw pixmap 511: two bytes a sample, high bits kept");
    const Bytes f = Cat(Text("P6 1 1 511\n"), {0x01, 0xFF, 0x00, 0x02, 0x01, 0x00});
    auto d = RunPnm(f);
    ASSERT_EQ(d->rc, 0);
    EXPECT_EQ(Row(*d, 0, 3), (Bytes{0xFF, 0x01, 0x80}));
  }
  {
    SCOPED_TRACE("plain gray map 65535 keeps value >> 8");
    auto d = RunPnm(Text("P2 2 1 65535 4660 65535"));
    ASSERT_EQ(d->rc, 0);
    EXPECT_EQ(Row(*d, 0, 2), (Bytes{0x12, 0xFF}));
  }
  {
    SCOPED_TRACE("plain bitmap digits without separators; 1 is black");
    CPGMDecoder dec;
    Decoded d;
    DecodeInto(dec, Text("P1\n10 2\n1011000001\n0000000000\n"), d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_TRUE(dec.IsMinIsWhite());
    EXPECT_EQ(Row(d, 0, 2), (Bytes{0xB0, 0x40}));
  }
  {
    SCOPED_TRACE("gray map with maximum 1 is 1 bit, 1 white");
    CPGMDecoder dec;
    Decoded d;
    DecodeInto(dec, Cat(Text("P5 3 1 1\n"), {1, 0, 1}), d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_FALSE(dec.IsMinIsWhite());
    EXPECT_EQ(d.buf.BitsPerPixel(), 1);
    EXPECT_EQ(d.buf.Row(0)[0], 0xA0);
  }
  {
    SCOPED_TRACE("gray map with maximum 15 keeps 4 bits");
    auto d = RunPnm(Text("P2 3 1 15 15 0 7"));
    ASSERT_EQ(d->rc, 0);
    EXPECT_EQ(d->buf.BitsPerPixel(), 4);
    EXPECT_EQ(Row(*d, 0, 2), (Bytes{0xF0, 0x70}));
  }
}

TEST(PnmDecoder, CutRawDataKeepsRowsWhenMoreThanHalfIsThere) {
  Bytes pixels(100, 77);
  const Bytes head = Text("P5 10 10 255\n");
  auto most = RunPnm(Cat(head, Bytes(pixels.begin(), pixels.begin() + 60)));
  ASSERT_EQ(most->rc, 0);
  EXPECT_EQ(most->buf.Row(5)[9], 77);
  EXPECT_EQ(most->buf.Row(6)[0], 0);
  EXPECT_EQ(RunPnm(Cat(head, Bytes(pixels.begin(), pixels.begin() + 40)))->rc, ImgErr::ReadingImage);
  EXPECT_EQ(RunPnm(Text("P2 2 2 255 1 2 3"))->rc, ImgErr::ReadingImage);
  EXPECT_EQ(RunPnm(Text("P2 0 2 255 1 2 3"))->rc, ImgErr::ReadingImage);
  EXPECT_EQ(RunPnm(Text("P5 99999 99999 255\n12"))->rc, ImgErr::ReadingImage);
  Mistreat(Cat(Text("P3 # c\n4 3 255\n"), Text("1 2 3 4 5 6 7 8 9 10 11 12 1 2 3 4 5 6 7 8 9 10 11 12 "
                                              "1 2 3 4 5 6 7 8 9 10 11 12")),
           [](const Bytes& b) { RunPnm(b); }, 60);
}

TEST(PnmDecoder, ReportsThePngFormatCode) {
  // Detected as PNM, the decoder made for the file answers 6 like PNG's.
  const Bytes file = Text("P5 1 1 255\n\x80");
  CByteSource src(file.data(), file.size());
  ASSERT_EQ(DetectImageFormat(src), iffPNM);
  std::unique_ptr<IDecoder> dec = CreateImageDecoder(iffPNM, false, false);
  ASSERT_NE(dec, nullptr);
  EXPECT_EQ(dec->GetFileFormat(), iffPNG);
  EXPECT_EQ(iffPNG, 6);
}

// Which maximum values are read, at how many bits, and which are refused.
TEST(PnmDecoder, MaximumValuesDecideTheSampleBits) {
  struct Case {
    const char* what;
    Bytes file;
    std::int32_t rc;
    std::uint16_t bpp;
    Bytes row;
  } cases[] = {
      {"plain 2 keeps 2 bits", Text("P2 4 1 2 0 1 2 2"), 0, 2, {0x1A}},
      {"plain 10 keeps 4 bits", Text("P2 2 1 10 5 10"), 0, 4, {0x5A}},
      {"plain 200 keeps the values", Text("P2 2 1 200 100 200"), 0, 8, {100, 200}},
      {"raw 2 is packed", Cat(Text("P5 4 1 2\n"), {0, 1, 2, 2}), 0, 2, {0x1A}},
      {"plain 100000 keeps the high 8 bits", Text("P2 2 1 100000 100000 51200"), 0, 8, {195, 100}},
      {"plain 100 has 7 bits", Text("P2 2 1 100 50 100"), ImgErr::UnsupportedFormat, 0, {}},
      {"plain 7 has 3 bits", Text("P2 2 1 7 3 7"), ImgErr::UnsupportedFormat, 0, {}},
      {"maximum 0", Text("P2 2 1 0 0 0"), ImgErr::UnsupportedFormat, 0, {}},
      {"pixmap with maximum 1", Text("P3 1 1 1 1 0 1"), ImgErr::UnsupportedFormat, 0, {}},
      {"raw 65535", Cat(Text("P5 2 1 65535\n"), {0x12, 0x34, 0xAB, 0xCD}), ImgErr::UnsupportedFormat, 0, {}},
      {"plain minus signs are skipped", Text("P2 3 1 255 -5 6 -7"), 0, 8, {5, 6, 7}},
      {"raw with 2 of 5 bytes", Cat(Text("P5 5 1 255\n"), {10, 20}), ImgErr::ReadingImage, 0, {}},
      {"raw with 3 of 5 bytes", Cat(Text("P5 5 1 255\n"), {10, 20, 30}), 0, 8, {10, 20, 30, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = RunPnm(c.file);
    EXPECT_EQ(d->rc, c.rc);
    if (c.rc || d->rc) continue;
    EXPECT_EQ(d->buf.BitsPerPixel(), c.bpp);
    EXPECT_EQ(Row(*d, 0, c.row.size()), c.row);
  }
}

}  // namespace pnm_decoder_test
