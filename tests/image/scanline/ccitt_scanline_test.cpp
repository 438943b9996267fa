/*
 * Checks the fax decoder row by row against strips coded by libtiff. A bitmap drawn in memory goes
 * into a temporary TIFF, its coded bytes are read back raw, and DecodeRows runs them through the
 * decoder held by a TDecoderRig. The expected rows are the same bitmap with its bits inverted.
 * Parameters are set on the decoder before a decode starts; the later tests feed it cut data, too
 * many columns and random bytes.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include "foundation/drv_decode_params.h"
#include "scanline_test_util.h"

namespace ccitt_scanline_test {

using namespace DOCDRV;
using namespace scanline_test;

namespace {

// A 1-bit picture with black (1) shapes of several run lengths.
Bytes FaxPicture(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t rowBytes = (width + 7) / 8;
  Bytes b(rowBytes * height, 0);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      // Blocks of 9 by 5 pixels, a bar whose length changes with the row (at width 203, y = 10
      // blackens x 68 to 76), and dots at every third pixel on rows 3, 20, 37 and so on.
      const bool black = ((x / 9 + y / 5) % 4 == 0) || (x > width / 3 && x < width / 3 + y % 40) ||
                         (y % 17 == 3 && x % 3 == 0);
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (black) b[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  return b;
}

// libtiff codes 1 bits as black; the decoder delivers white as 1 bits.
std::vector<Bytes> Inverted(const Bytes& picture, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t rowBytes = (width + 7) / 8;
  std::vector<Bytes> rows = SplitRows(picture, rowBytes, height);
  // Width 203 leaves 3 used bits, so the mask is 0xE0. The outer % 8 matters for full bytes: width
  // 64 must shift by 0, as a shift by 8 would clear the whole last byte.
  const std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
  for (Bytes& row : rows) {
    for (std::uint8_t& v : row) v = static_cast<std::uint8_t>(~v);
    row.back() &= lastMask; // bits past the line are 0
  }
  return rows;
}

Bytes FaxStrip(const Bytes& picture, std::uint32_t width, std::uint32_t height, int compression,
               std::uint32_t group3Options) {
  const std::string path = TempPath("fax.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // One strip holds the whole image, so reading strip 0 below gets all coded rows.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  // For two-dimensional Group 3, libtiff derives the number of rows per group from this
  // resolution: above 150 it uses 4, which is the K the test passes.
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 196.0);
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, group3Options);
  const std::uint32_t rowBytes = (width + 7) / 8;
  Bytes row(rowBytes);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::copy(picture.begin() + y * rowBytes, picture.begin() + (y + 1) * rowBytes, row.begin());
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  // Closing writes out the strip and the directory; the byte count can be read only after
  // reopening.
  TIFFClose(tif);
  tif = TIFFOpen(path.c_str(), "r");
  // The array belongs to the TIFF handle, so it is used before TIFFClose and not freed here.
  uint64_t* counts = nullptr;
  TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
  Bytes strip(static_cast<std::size_t>(counts[0]));
  TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  TIFFClose(tif);
  return strip;
}

} // namespace

TEST(CCITTFaxScanline, LibtiffGroup3AndGroup4DataDecodeRowByRow) {
  const std::uint32_t width = 203, height = 61, rowBytes = (width + 7) / 8;
  const Bytes picture = FaxPicture(width, height);
  struct TCase {
    int compression;
    std::uint32_t options;
    int k;
  };
  // K is negative for Group 4, 0 for one-dimensional Group 3 and positive for mixed rows. Fill
  // bits only move the end-of-line codes to byte boundaries, so K stays 0.
  const TCase cases[] = {{COMPRESSION_CCITTFAX4, 0, -1},
                         {COMPRESSION_CCITTFAX3, 0, 0},
                         {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, 4},
                         {COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "compression " << c.compression << " options " << c.options);
    TDecoderRig rig(dfCCITTFaxDecode);
    ASSERT_NE(rig.Decoder, nullptr);
    CCCITTDecodeParams p;
    p.K = c.k;
    p.Columns = static_cast<std::int32_t>(width);
    p.Rows = static_cast<std::int32_t>(height);
    rig.Decoder->SetDecodeParams(&p);
    EXPECT_TRUE(RowsEqual(DecodeRows(*rig.Decoder, FaxStrip(picture, width, height, c.compression, c.options), width, height, rowBytes),
                          Inverted(picture, width, height)));
    EXPECT_EQ(rig.Decoder->ZeroBitValue(), 0x00);
  }
}

TEST(CCITTFaxScanline, BlackIs1SwapsWhatAZeroBitShows) {
  const std::uint32_t width = 64, height = 20;
  const Bytes picture = FaxPicture(width, height);
  TDecoderRig rig(dfCCITTFaxDecode);
  CCCITTDecodeParams p;
  p.K = -1;
  p.Columns = static_cast<std::int32_t>(width);
  p.BlackIs1 = 1;
  rig.Decoder->SetDecodeParams(&p);
  // The bits stay as decoded; the reader learns to read them the other way.
  EXPECT_TRUE(RowsEqual(DecodeRows(*rig.Decoder, FaxStrip(picture, width, height, COMPRESSION_CCITTFAX4, 0), width, height, 8),
                        Inverted(picture, width, height)));
  EXPECT_EQ(rig.Decoder->ZeroBitValue(), 0xFF);
}

TEST(CCITTFaxScanline, CutDataEndsInBlackRows) {
  const std::uint32_t width = 120, height = 50, rowBytes = 15;
  const Bytes picture = FaxPicture(width, height);
  const Bytes data = FaxStrip(picture, width, height, COMPRESSION_CCITTFAX4, 0);
  TDecoderRig rig(dfCCITTFaxDecode);
  CCCITTDecodeParams p;
  p.K = -1;
  p.Columns = static_cast<std::int32_t>(width);
  rig.Decoder->SetDecodeParams(&p);
  // A third of the data is enough for row 0 but does not reach the last row.
  const auto rows = DecodeRows(*rig.Decoder, Bytes(data.begin(), data.begin() + data.size() / 3), width, height, rowBytes);
  ASSERT_EQ(rows.size(), height);
  const auto expected = Inverted(picture, width, height);
  EXPECT_EQ(rows[0], expected[0]);
  // White is 1 bits; the rows the data no longer reaches are all 0 bits.
  EXPECT_EQ(rows.back(), Bytes(rowBytes, 0x00));
  EXPECT_TRUE(rig.Decoder->AtEnd());
  // With BlackIs1 the bits read the other way round: the same rows are 1 bits.
  p.BlackIs1 = 1;
  rig.Decoder->SetDecodeParams(&p);
  const auto swapped = DecodeRows(*rig.Decoder, Bytes(data.begin(), data.begin() + data.size() / 3), width, height, rowBytes);
  ASSERT_EQ(swapped.size(), height);
  EXPECT_EQ(swapped[0], expected[0]);
  // Here a 0 bit shows white, so 1 bits keep the missing rows black, as 0 bits did before.
  EXPECT_EQ(swapped.back(), Bytes(rowBytes, 0xFF));
}

TEST(CCITTFaxScanline, ColumnsWiderThanTheRowFailTheStart) {
  TDecoderRig rig(dfCCITTFaxDecode);
  CCCITTDecodeParams p;
  // 100 columns need 13 bytes, but the row passed below has 8.
  p.Columns = 100;
  rig.Decoder->SetDecodeParams(&p);
  bool started = true;
  DecodeRows(*rig.Decoder, Bytes(40, 0), 64, 4, 8, &started);
  EXPECT_FALSE(started);
}

TEST(CCITTFaxScanline, RandomBytesNeverFailARow) {
  TDecoderRig rig(dfCCITTFaxDecode);
  for (int k : {-1, 0, 3}) {
    CCCITTDecodeParams p;
    p.K = k;
    p.Columns = 77;
    p.EndOfLine = k == 0 ? 1 : 0;
    rig.Decoder->SetDecodeParams(&p);
    // Only the start and the row count are checked, as random bytes have no expected picture. The
    // data grows from 23 to 667 bytes.
    for (std::uint32_t seed = 1; seed < 30; ++seed) {
      bool started = false;
      const auto rows = DecodeRows(*rig.Decoder, Pattern(seed * 23, seed), 77, 31, 10, &started);
      ASSERT_TRUE(started);
      ASSERT_EQ(rows.size(), 31u);
    }
  }
}

}  // namespace ccitt_scanline_test
