/*
 * Builds small Photoshop documents in memory with MakePsd, decodes them through DecodeInto and
 * checks the result in a Decoded: the pixels when rc is 0, otherwise the error code. Sample data
 * is written plane by plane, as the format stores it, while the expected pixels are interleaved,
 * so a wrong plane order or count shows up in the comparison.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "image/image_errors.h"
#include "image/psd_decoder.h"
#include "codec_test_util.h"
#include "psd_test_util.h"
#include "tiff_test_util.h"

#include <memory>

namespace psd_decoder_test {

using namespace DOCDRV;
using namespace img2;

namespace {

using psdtest::MakePsd;

// The decoder is gone on return, so tests that also ask it for IsCMYK, IsMinIsWhite or the spot
// colours call DecodeInto on a decoder of their own.
std::unique_ptr<Decoded> RunPsd(const Bytes& file) {
  CPSDDecoder dec;
  auto d = std::make_unique<Decoded>();
  DecodeInto(dec, file, *d);
  return d;
}

// Copies the whole DataSize, so comparisons check the buffer's length too, and padding at a row's
// end would make them fail.
Bytes Pixels(const Decoded& d) {
  return Bytes(d.buf.Data, d.buf.Data + d.buf.DataSize);
}

} // namespace

TEST(PsdDecoder, PlanesAreInterleavedByColourMode) {
  {
    SCOPED_TRACE("RGB with alpha: three planes used");
    const Bytes f = MakePsd(4, 2, 1, 8, 3, {}, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    CPSDDecoder header;
    CByteSource src(f.data(), f.size());
    ASSERT_EQ(header.ReadHeader(src, 0), 0);
    // The header counts all four channels, 4 x 8 = 32 bits; the decoded buffer below leaves alpha
    // out and has 3 x 8 = 24.
    EXPECT_EQ(header.GetBitsPerPixel(), 32);
    auto d = RunPsd(f);
    ASSERT_EQ(d->rc, 0);
    EXPECT_EQ(d->buf.BitsPerPixel(), 24);
    EXPECT_EQ(Pixels(*d), (Bytes{1, 3, 5, 2, 4, 6}));
  }
  {
    SCOPED_TRACE("16-bit RGB keeps the high bytes");
    const Bytes f = MakePsd(3, 1, 1, 16, 3, {}, 0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    auto d = RunPsd(f);
    ASSERT_EQ(d->rc, 0);
    EXPECT_EQ(Pixels(*d), (Bytes{0x12, 0x56, 0x9A}));
  }
  {
    SCOPED_TRACE("gray with alpha: the first plane");
    auto d = RunPsd(MakePsd(2, 2, 1, 8, 1, {}, 0, {10, 20, 30, 40}));
    ASSERT_EQ(d->rc, 0);
    EXPECT_EQ(d->buf.BitsPerPixel(), 8);
    EXPECT_EQ(Pixels(*d), (Bytes{10, 20}));
  }
  {
    SCOPED_TRACE("CMYK: the planes hold 255 minus the ink");
    CPSDDecoder dec;
    Decoded d;
    DecodeInto(dec, MakePsd(4, 1, 1, 8, 4, {}, 0, {1, 2, 3, 4}), d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_TRUE(dec.IsCMYK());
    EXPECT_EQ(Pixels(d), (Bytes{254, 253, 252, 251}));
  }
  {
    SCOPED_TRACE("indexed with a 256-entry palette");
    Bytes table(768);
    // The table holds 256 reds, then 256 greens (left at 0), then 256 blues. The decoded palette
    // is interleaved, so entry 5 starts at 5 x 3 = 15 with red 5 and has its blue 9 at 17.
    for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i), table[512 + static_cast<std::size_t>(i)] = 9;
    auto d = RunPsd(MakePsd(1, 2, 1, 8, 2, table, 0, {5, 6}));
    ASSERT_EQ(d->rc, 0);
    ASSERT_EQ(d->buf.PaletteCount, 256u);
    EXPECT_EQ(d->buf.Palette[15], 5);
    EXPECT_EQ(d->buf.Palette[17], 9);
    EXPECT_EQ(Pixels(*d), (Bytes{5, 6}));
  }
  {
    SCOPED_TRACE("bitmap: 1 bit, 1 is black");
    CPSDDecoder dec;
    Decoded d;
    DecodeInto(dec, MakePsd(1, 9, 1, 1, 0, {}, 0, {0xA5, 0x80}), d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_TRUE(dec.IsMinIsWhite());
    EXPECT_EQ(d.buf.BitsPerPixel(), 1);
  }
  {
    SCOPED_TRACE("Lab white and black");
    // In the a and b planes 128 is neutral, so L alone makes the first pixel white and the second
    // black; the bounds below leave room for rounding.
    auto d = RunPsd(MakePsd(3, 2, 1, 8, 9, {}, 0, {255, 0, 128, 128, 128, 128}));
    ASSERT_EQ(d->rc, 0);
    const Bytes px = Pixels(*d);
    EXPECT_GE(px[0], 250);
    EXPECT_GE(px[1], 250);
    EXPECT_LE(px[3], 2);
  }
}

TEST(PsdDecoder, PackBitsAndFlateData) {
  // PackBits: counts table (2 bytes per row and channel), then the runs.
  Bytes packed{0, 4, 0, 4, 0, 4};
  packed.insert(packed.end(), {0xFD, 7, 1, 8, 9, 0xFE, 3});  // four 7s, 8 9, three 3s
  // Runs may cross planes: the first plane takes three of the four 7s, the second gets the fourth
  // and then 8 9, the third the 3s.
  auto d = RunPsd(MakePsd(3, 3, 1, 8, 3, {}, 1, packed));
  ASSERT_EQ(d->rc, 0);
  EXPECT_EQ(Pixels(*d), (Bytes{7, 7, 3, 7, 8, 3, 7, 9, 3}));

  Bytes planes{1, 2, 3, 4, 5, 6};
  Bytes z(compressBound(6));
  uLongf zn = z.size();
  ASSERT_EQ(compress(z.data(), &zn, planes.data(), 6), Z_OK);
  // compressBound is only an upper limit, so the vector is cut to the length compress reports.
  z.resize(zn);
  auto f = RunPsd(MakePsd(3, 2, 1, 8, 3, {}, 2, z));
  ASSERT_EQ(f->rc, 0);
  EXPECT_EQ(Pixels(*f), (Bytes{1, 3, 5, 2, 4, 6}));
}

TEST(PsdDecoder, RefusalsAndDamage) {
  // The data is complete, 3 x 30001 = 90003 bytes, so decoding fails because of the width and not
  // for lack of data; the header alone still reads.
  const Bytes wide = MakePsd(3, 30001, 1, 8, 3, {}, 0, Bytes(90003, 1));
  CPSDDecoder header;
  CByteSource src(wide.data(), wide.size());
  EXPECT_EQ(header.ReadHeader(src, 0), 0);
  EXPECT_EQ(RunPsd(wide)->rc, ImgErr::ReadingImage);
  EXPECT_EQ(RunPsd(MakePsd(3, 2, 2, 8, 5, {}, 0, Bytes(12)))->rc, ImgErr::UnsupportedFormat);
  EXPECT_EQ(RunPsd(MakePsd(3, 2, 2, 8, 3, {}, 3, Bytes(12)))->rc, ImgErr::UnsupportedFormat);
  // Three planes of 2 x 2 need 12 bytes; this file is one short.
  EXPECT_EQ(RunPsd(MakePsd(3, 2, 2, 8, 3, {}, 0, Bytes(11)))->rc, ImgErr::ReadingImage);
  // The counts table alone would take 3 x 3000 x 2 = 18000 bytes, and only 100 are there.
  EXPECT_EQ(RunPsd(MakePsd(3, 3000, 3000, 8, 3, {}, 1, Bytes(100, 0x81)))->rc, ImgErr::ReadingImage);
  Bytes bad = MakePsd(3, 2, 2, 8, 3, {}, 0, Bytes(12));
  bad[0] = 'X';
  EXPECT_EQ(RunPsd(bad)->rc, ImgErr::UnsupportedFormat);
  // The added 0x7F announces 128 literal bytes with a single one behind it. The callback ignores
  // the result, since a damaged copy may decode or fail but must not crash.
  Bytes packed{0, 4, 0, 4, 0, 4, 0xFD, 7, 1, 8, 9, 0xFE, 3, 0x7F, 1};
  Mistreat(MakePsd(3, 3, 1, 8, 3, {}, 1, packed), [](const Bytes& b) { RunPsd(b); }, 50);
}

// The spot channels of a CMYK document are kept when asked for: the planes
// its image resources name and show as spot colours follow the four inks,
// all turned into ink coverage; alpha channels and the merged transparency
// are dropped. Without the request only the four inks are kept.
TEST(PsdDecoder, SpotChannelsOfACMYKDocument) {
  // Two pixels; planes C, M, Y, K, then three extra planes.
  const Bytes planes = {0, 255, 255, 255, 255, 255, 255, 0, 200, 10, 100, 20, 255, 0};
  // Display information: the first two extra channels are spots, the third
  // an alpha channel.
  Bytes display;
  const std::uint8_t colours[3][3] = {{0xE0, 0xB0, 0x20}, {0xB0, 0xB0, 0xB0}, {0, 0, 0}};
  const std::uint8_t kinds[3] = {2, 2, 0};
  for (int i = 0; i < 3; ++i) {
    psdtest::Put16(display, 0);
    for (int c = 0; c < 3; ++c) psdtest::Put16(display, static_cast<std::uint32_t>(colours[i][c]) << 8 | 0x7F);
    psdtest::Put16(display, 0);
    psdtest::Put16(display, 100);
    display.push_back(kinds[i]);
    display.push_back(0);
  }
  // Each display record above is 14 bytes, so 42 bytes are overwritten in place from offset 12,
  // behind the block's signature, ID, empty name and length; the names after it do not move.
  Bytes resources = tifftest::PhotoshopResources({"Gold", "Silver", "Mask"}, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The display information the TIFF helper writes first (every channel a
  // spot) gives way to this one.
  std::copy(display.begin(), display.end(), resources.begin() + 12);
  {
    SCOPED_TRACE("spots kept");
    CPSDDecoder dec;
    dec.ReadSpotChannels = true;
    Decoded d;
    DecodeInto(dec, MakePsd(7, 2, 1, 8, 4, {}, 0, planes, resources), d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.buf.BitsPerPixel(), 48);
    // Six planes of 8 bits make 48. Each value is 255 minus the stored one: the first pixel's
    // spots 200 and 100 become 55 and 155.
    EXPECT_EQ(Pixels(d), (Bytes{255, 0, 0, 0, 55, 155, 0, 0, 0, 255, 245, 235}));
    TSpotColor* spots = nullptr;
    // The list now belongs to the caller, who releases it with FreeSpotColors. It ends after two
    // entries because Mask is an alpha channel.
    dec.TakeSpotColors(spots);
    ASSERT_NE(spots, nullptr);
    EXPECT_STREQ(spots->Name, "Gold");
    EXPECT_EQ(spots->Color[0], 0xE0);
    EXPECT_EQ(spots->Color[2], 0x20);
    ASSERT_NE(spots->Next, nullptr);
    EXPECT_STREQ(spots->Next->Name, "Silver");
    EXPECT_EQ(spots->Next->Next, nullptr);
    FreeSpotColors(spots);
  }
  {
    SCOPED_TRACE("merged transparency first: the names describe the planes after it");
    CPSDDecoder dec;
    dec.ReadSpotChannels = true;
    Decoded d;
    // The plane 200, 10 is now the transparency and is dropped. Gold moves on to 100, 20 (155, 235
    // as ink) and Silver to 255, 0 (0, 255).
    DecodeInto(dec, MakePsd(7, 2, 1, 8, 4, {}, 0, planes, resources, psdtest::MergedTransparencyLayers()), d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.buf.BitsPerPixel(), 48);
    EXPECT_EQ(Pixels(d), (Bytes{255, 0, 0, 0, 155, 0, 0, 0, 0, 255, 235, 255}));
  }
  {
    SCOPED_TRACE("spots not asked for");
    auto d = RunPsd(MakePsd(7, 2, 1, 8, 4, {}, 0, planes, resources));
    ASSERT_EQ(d->rc, 0);
    EXPECT_EQ(d->buf.BitsPerPixel(), 32);
    EXPECT_EQ(Pixels(*d), (Bytes{255, 0, 0, 0, 0, 0, 0, 255}));
  }
}

}  // namespace psd_decoder_test
