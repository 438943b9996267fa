/*
 * Tests CGIFDecoder in two ways: against giftopnm on a corpus of real files, and on small GIFs
 * assembled byte by byte from a GifSpec. MakeGif writes the headers, colour tables and extensions
 * and calls LzwBlocks for the pixel data, so a test changes a few fields and knows the exact rows
 * to expect. Damaged input has to end in an error code or, for 1-bit pictures whose data stops
 * early, in rows filled up with index 0.
 */
#include <gtest/gtest.h>

#include "image/gif_decoder.h"
#include "image/image_errors.h"
#include "codec_test_util.h"
#include "test_requirements.h"

namespace gif_decoder_test {

using namespace DOCDRV;
using namespace img2;

namespace {

// LZW data without compression: every pixel is its own code, and a clear
// code comes before the code width would grow.
Bytes LzwBlocks(const Bytes& pixels, std::uint32_t m, bool endCode = true) {
  // For m = 2 the clear code is 4, the end code 5, and every code has 3 bits. Pixel values must
  // stay below the clear code.
  const std::uint32_t clear = 1u << m, width = m + 1;
  Bytes packed;
  std::uint32_t acc = 0, held = 0;
  // Packs codes from the lowest bit up, as GIF requires. Fewer than 8 bits are left over between
  // calls, so the accumulator cannot overflow with codes this short.
  auto put = [&](std::uint32_t code) {
    acc |= code << held;
    held += width;
    while (held >= 8) {
      packed.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      held -= 8;
    }
  };
  // Number of pixels allowed between two clear codes: 8 - 4 - 3 = 1 for m = 2 and 512 - 256 - 3 =
  // 253 for m = 8. m has to be at least 2, since for 1 the unsigned result would wrap.
  const std::uint32_t room = (1u << width) - clear - 3;
  put(clear);
  std::uint32_t n = 0;
  for (std::uint8_t p : pixels) {
    if (n == room) {
      put(clear);
      n = 0;
    }
    put(p);
    ++n;
  }
  if (endCode) put(clear + 1);
  // The last, partly filled byte is written with zeros in its upper bits.
  if (held) packed.push_back(static_cast<std::uint8_t>(acc));
  Bytes out{static_cast<std::uint8_t>(m)};
  // Splits the data into sub-blocks of at most 255 bytes, each behind its length byte. The zero
  // pushed after the loop ends the chain.
  for (std::size_t i = 0; i < packed.size(); i += 255) {
    const std::size_t len = std::min<std::size_t>(255, packed.size() - i);
    out.push_back(static_cast<std::uint8_t>(len));
    out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
               packed.begin() + static_cast<std::ptrdiff_t>(i + len));
  }
  out.push_back(0);
  return out;
}

// Describes one GIF with a single image. The screen size and the image descriptor size are
// separate so that they can disagree. The pixel count is not checked against them, which lets a
// test supply too few, and minCode must be wide enough for the largest pixel value.
struct GifSpec {
  std::uint16_t w = 4, h = 2, descW = 4, descH = 2;
  int globalBits = 2;  // table of 2^bits entries; 0 for none
  int localBits = 0;
  int transparent = -1;
  bool interlaced = false;
  Bytes pixels;
  std::uint32_t minCode = 8;
  bool endCode = true;
};

Bytes MakeGif(const GifSpec& s) {
  Bytes f{'G', 'I', 'F', '8', '9', 'a'};
  auto le16 = [&](std::uint32_t v) {
    f.push_back(static_cast<std::uint8_t>(v));
    f.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto table = [&](int bits) {
    // Entry i is (i * 10, 7, 200), with the first value wrapping from entry 26 on.
    for (int i = 0; i < (1 << bits); ++i) f.insert(f.end(), {static_cast<std::uint8_t>(i * 10), 7, 200});
  };
  le16(s.w);
  le16(s.h);
  // The high bit announces the table and the low bits hold its size exponent less one: 2 bits give
  // 0x81 and four entries.
  f.push_back(s.globalBits ? static_cast<std::uint8_t>(0x80 | (s.globalBits - 1)) : 0);
  f.push_back(0);
  f.push_back(0);
  if (s.globalBits) table(s.globalBits);
  f.insert(f.end(), {0x21, 0xFE, 3, 'h', 'i', '!', 0});  // a comment
  // Index 0 is a valid transparent colour, so absence is marked by a negative value. The 1 after
  // the block length is the flag that makes the index count.
  if (s.transparent >= 0)
    f.insert(f.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(s.transparent), 0});
  f.push_back(0x2C);
  le16(0);
  le16(0);
  le16(s.descW);
  le16(s.descH);
  // The local table uses the same size coding as the global one, with 0x40 added for interlacing:
  // a two-colour table without interlacing gives 0x80.
  f.push_back(static_cast<std::uint8_t>((s.localBits ? 0x80 | (s.localBits - 1) : 0) | (s.interlaced ? 0x40 : 0)));
  if (s.localBits) table(s.localBits);
  const Bytes lzw = LzwBlocks(s.pixels, s.minCode, s.endCode);
  f.insert(f.end(), lzw.begin(), lzw.end());
  f.push_back(0x3B);
  return f;
}

} // namespace

TEST(GifDecoder, CorpusFilesMatchGiftopnm) {
  auto files = imgtest::CorpusFiles("images/gif/");
  NEED_CORPUS(!files.empty());
  ASSERT_INSTALLED(HaveTool("giftopnm"), "netpbm (giftopnm)");
  int compared = 0;
  for (const auto& cf : files) {
    if (cf.path.find("/damaged/") != std::string::npos) continue;
    SCOPED_TRACE(cf.path);
    const std::string path = imgtest::CorpusDir() + "/" + cf.path;
    // Makes sure the file is the one the corpus list describes before its pixels are judged.
    ASSERT_EQ(imgtest::Sha256(path), cf.sha256);
    const Bytes file = imgtest::ReadFile(path);
    CGIFDecoder dec;
    Decoded d;
    DecodeInto(dec, file, d);
    ASSERT_EQ(d.rc, 0);
    imgtest::RGBImage ref;
    ASSERT_TRUE(imgtest::ParsePNM(imgtest::RunCommand("giftopnm '" + path + "' 2>/dev/null"), ref));
    imgtest::RGBImage ours = imgtest::ToRGB(d.buf);
    // giftopnm paints the first image onto the logical screen.
    ASSERT_EQ(ours.width, ref.width);
    ASSERT_EQ(ours.height, ref.height);
    EXPECT_TRUE(ours.pixels == ref.pixels);
    ++compared;
  }
  // Without a minimum, a loop that skipped every file would pass.
  EXPECT_GE(compared, 10);
}

TEST(GifDecoder, DamagedFilesFailCleanly) {
  auto files = imgtest::CorpusFiles("images/gif/");
  NEED_CORPUS(!files.empty());
  for (const auto& cf : files) {
    SCOPED_TRACE(cf.path);
    const Bytes file = imgtest::ReadFile(imgtest::CorpusDir() + "/" + cf.path);
    if (cf.path.find("/damaged/") != std::string::npos) {
      CGIFDecoder dec;
      Decoded d;
      DecodeInto(dec, file, d);
      // Files with 209 in their path may decode or fail; the other damaged ones must report an
      // error.
      if (cf.path.find("209") == std::string::npos) {
        EXPECT_LT(d.rc, 0);
      }
    }
    // The result is dropped on purpose: for this data the decoder merely has to return. Damaged
    // files go through this step as well.
    Mistreat(file, [](const Bytes& data) {
      CGIFDecoder dec;
      CByteSource src(data.data(), data.size());
      dec.Decode(src, 0);
    });
  }
}

TEST(GifDecoder, HandMadeLayouts) {
  {
    SCOPED_TRACE("no colour table: 8-bit indexes without palette");
    GifSpec s;
    // The default minimum code size of 8 still allows any index, although there is no table to
    // look it up in.
    s.globalBits = 0;
    s.pixels = {0, 1, 2, 3, 4, 5, 6, 7};
    CGIFDecoder dec;
    Decoded d;
    DecodeInto(dec, MakeGif(s), d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.buf.BitsPerPixel(), 8);
    EXPECT_EQ(d.buf.Palette, nullptr);
    EXPECT_EQ(Bytes(d.buf.Row(1), d.buf.Row(1) + 4), (Bytes{4, 5, 6, 7}));
  }
  {
    SCOPED_TRACE("two-colour local table: 1-bit rows");
    GifSpec s;
    // The default global table of four entries is written too, so the 1-bit result also shows that
    // the local table takes precedence.
    s.localBits = 1;
    s.w = s.descW = 9;
    s.pixels = {1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    s.minCode = 2;
    CGIFDecoder dec;
    Decoded d;
    DecodeInto(dec, MakeGif(s), d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.buf.BitsPerPixel(), 1);
    // The first nine pixels, 1011 0001 and 1, pack into 0xB1 and 0x80 with the leftmost pixel in
    // the highest bit.
    EXPECT_EQ(d.buf.Row(0)[0], 0xB1);
    EXPECT_EQ(d.buf.Row(0)[1], 0x80);
    EXPECT_EQ(d.buf.Row(1)[1], 0x80);
  }
  {
    SCOPED_TRACE("local tables of 4 to 128 colours are refused, 256 colours read");
    for (int bits : {2, 4, 7, 8}) {
      GifSpec s;
      s.localBits = bits;
      s.pixels = {3, 2, 1, 0, 1, 2, 3, 3};
      s.minCode = static_cast<std::uint32_t>(bits);
      const Bytes file = MakeGif(s);
      CGIFDecoder header;
      CByteSource src(file.data(), file.size());
      // Reading the header succeeds for every size and reports the table's depth. The refusal of
      // 2, 4 and 7 bits comes later, from the full decode.
      ASSERT_EQ(header.ReadHeader(src, 0), 0);
      EXPECT_EQ(header.GetBitsPerPixel(), bits) << bits;
      CGIFDecoder dec;
      Decoded d;
      DecodeInto(dec, file, d);
      if (bits != 8) {
        EXPECT_EQ(d.rc, ImgErr::UnsupportedFormat) << bits;
        continue;
      }
      ASSERT_EQ(d.rc, 0);
      EXPECT_EQ(d.buf.PaletteCount, 256u);
      EXPECT_EQ(Bytes(d.buf.Row(1), d.buf.Row(1) + 4), (Bytes{1, 2, 3, 3}));
    }
  }
  {
    SCOPED_TRACE("transparency index within and beyond the palette; zero width");
    for (int t : {3, 4}) {
      GifSpec s;
      // With a zero width in the descriptor, the width has to come from the screen, which is 4.
      s.descW = 0;
      s.transparent = t;
      s.pixels = {0, 1, 2, 3, 3, 2, 1, 0};
      CGIFDecoder dec;
      Decoded d;
      DecodeInto(dec, MakeGif(s), d);
      ASSERT_EQ(d.rc, 0);
      EXPECT_EQ(d.buf.Width(), 4u);
      // The global table has entries 0 to 3, so index 3 is kept and index 4 counts as no
      // transparency.
      EXPECT_EQ(dec.TransparentIndex.HasTransparency, t == 3);
    }
  }
  {
    SCOPED_TRACE("interlaced rows are put back in order");
    GifSpec s;
    s.w = s.descW = 1;
    s.h = s.descH = 8;
    s.interlaced = true;
    // Each value is the row it belongs to, listed in the order of the four passes: row 0, row 4,
    // rows 2 and 6, then the odd rows. After sorting, row r holds r.
    s.pixels = {0, 4, 2, 6, 1, 3, 5, 7};
    CGIFDecoder dec;
    Decoded d;
    DecodeInto(dec, MakeGif(s), d);
    ASSERT_EQ(d.rc, 0);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(d.buf.Row(r)[0], r);
  }
  {
    SCOPED_TRACE("early end code, and data that runs out without one");
    struct Case {
      int localBits;
      bool endCode;
      std::size_t pixels;
      std::int32_t rc;
    };
    // A bitmap whose data simply ends, even before its first pixel, keeps
    // index 0 for the pixels not reached; 8-bit indexes and an early end
    // code fail.
    for (const Case& c : {Case{0, true, 11, ImgErr::Decompressing}, Case{0, false, 11, ImgErr::Decompressing},
                          Case{1, true, 11, ImgErr::Decompressing}, Case{1, false, 11, 0},
                          Case{1, false, 0, 0}, Case{1, true, 0, ImgErr::Decompressing}}) {
      GifSpec s;
      s.localBits = c.localBits;
      s.w = s.descW = 9;
      // A full picture needs 9 * 2 = 18 pixels, so these 11 stop after two pixels of the second
      // row. The resize below cuts them to none for the cases that hold no pixel.
      s.pixels = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1};
      s.pixels.resize(c.pixels);
      // Codes of 8 bits let the clear code fill the only data byte alone.
      s.minCode = c.pixels ? 2 : 7;
      s.endCode = c.endCode;
      CGIFDecoder dec;
      Decoded d;
      DecodeInto(dec, MakeGif(s), d);
      EXPECT_EQ(d.rc, c.rc) << c.localBits << " " << c.endCode;
      if (d.rc == 0 && c.pixels) {
        EXPECT_EQ(Bytes(d.buf.Row(0), d.buf.Row(0) + 2), (Bytes{0xB1, 0x80}));
        // The two pixels that arrived are both 1 and give 0xC0; the seven missing ones read as 0.
        EXPECT_EQ(Bytes(d.buf.Row(1), d.buf.Row(1) + 2), (Bytes{0xC0, 0x00}));
      } else if (d.rc == 0) {
        EXPECT_EQ(Bytes(d.buf.Row(0), d.buf.Row(0) + 2), (Bytes{0, 0}));
        EXPECT_EQ(Bytes(d.buf.Row(1), d.buf.Row(1) + 2), (Bytes{0, 0}));
      }
    }
  }
}

}  // namespace gif_decoder_test
