/*
 * Checks the Flate decoder, and LZW in one test, against streams made with libpng, libtiff, zlib
 * and helpers. When a predictor row is as long as an image row, DecodeRows takes rows straight
 * from the compressed stream. When the lengths differ, NeedsWholeStream is true and DecodeWhole
 * first unpacks everything into a memory stream, which a decoder without a filter can then read by
 * image rows. Broken or short data must still give the full number of rows, the missing ones
 * filled with 0xFF.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "foundation/drv_decode_params.h"
#include "foundation/drv_exception.h"
#include "scanline_test_util.h"

namespace flate_scanline_test {

using namespace DOCDRV;
using namespace scanline_test;

namespace {

// Bits, colors and columns together fix the length of a predictor row: 8 bits, 3 colors and 5
// columns make 15 bytes. That length decides whether a stream can be read row by row.
void Params(CFlateDecodeParams& p, int predictor, int bits, int colors, int columns) {
  p.Predictor = predictor;
  p.BitsPerComponent = bits;
  p.Colors = colors;
  p.Columns = columns;
}

// A sample layout for libpng. The color type has to agree with colors, because libpng takes the
// channel count from the type: RGB means 3, RGB with alpha 4.
struct TLayout {
  int bits;
  int colors;
  int colorType;
};

} // namespace

TEST(FlateScanline, PngPredictedRowsFromLibpngEqualTheSourceRows) {
  const TLayout layouts[] = {{1, 1, PNG_COLOR_TYPE_GRAY},  {2, 1, PNG_COLOR_TYPE_GRAY},
                             {4, 1, PNG_COLOR_TYPE_GRAY},  {8, 1, PNG_COLOR_TYPE_GRAY},
                             {16, 1, PNG_COLOR_TYPE_GRAY}, {8, 3, PNG_COLOR_TYPE_RGB},
                             {16, 3, PNG_COLOR_TYPE_RGB},  {8, 4, PNG_COLOR_TYPE_RGB_ALPHA}};
  // These are libpng's filter masks. The single ones force one filter on the rows; PNG_ALL_FILTERS
  // lets libpng choose row by row, so one stream can mix them.
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                         PNG_FILTER_PAETH, PNG_ALL_FILTERS};
  const std::uint32_t width = 37, height = 23;
  for (const TLayout& l : layouts) {
    // Rounded up to whole bytes: 37 pixels of 1 bit take 5 bytes, 37 pixels of three 16-bit
    // samples take 222.
    const std::uint32_t rowBytes = (width * l.bits * l.colors + 7) / 8;
    const Bytes source = Pattern(rowBytes * height, static_cast<std::uint32_t>(l.bits * 10 + l.colors));
    for (int f : filters) {
      SCOPED_TRACE(testing::Message() << "bits " << l.bits << " colors " << l.colors << " filters " << f);
      const Bytes data = PngPredictedStream(source, width, height, l.bits, l.colorType, f);
      TDecoderRig rig(dfFlateDecode);
      CFlateDecodeParams p;
  Params(p, 10 + (f & 3), l.bits, l.colors, static_cast<int>(width));
      rig.Decoder->SetDecodeParams(&p);
      // Predictor columns equal the image width, so both row lengths match and no whole decode is
      // needed.
      ASSERT_FALSE(rig.Decoder->NeedsWholeStream(rowBytes));
      EXPECT_TRUE(RowsEqual(DecodeRows(*rig.Decoder, data, width, height, rowBytes), SplitRows(source, rowBytes, height)));
      EXPECT_FALSE(rig.Decoder->HasMoreRows());
    }
  }
}

TEST(FlateScanline, TiffPredictorFromLibtiffAndByHandEqualsTheSourceRows) {
  const std::uint32_t width = 29, height = 17;
  struct TCase {
    int bits;
    int colors;
  };
  // Below 8 bits the samples share bytes, so differences have to be undone sample by sample. With
  // 4 bits and 3 colors a row has 348 bits, or 44 bytes with 4 bits left over.
  const TCase cases[] = {{1, 1}, {2, 1}, {4, 1}, {4, 3}, {8, 1}, {8, 3}, {16, 1}, {16, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "bits " << c.bits << " colors " << c.colors);
    const std::uint32_t rowBytes = (width * c.bits * c.colors + 7) / 8;
    const Bytes source = Pattern(rowBytes * height, static_cast<std::uint32_t>(c.bits + c.colors));
    // libtiff writes predictor 2 only for whole bytes per sample.
    const Bytes data = c.bits >= 8
                           ? TiffStrip(source, width, height, c.bits, c.colors, COMPRESSION_ADOBE_DEFLATE, 2)
                           : Deflate(TiffDifference(source, rowBytes, c.bits, c.colors));
    TDecoderRig rig(dfFlateDecode);
    CFlateDecodeParams p;
  Params(p, 2, c.bits, c.colors, static_cast<int>(width));
    rig.Decoder->SetDecodeParams(&p);
    ASSERT_FALSE(rig.Decoder->NeedsWholeStream(rowBytes));
    EXPECT_TRUE(RowsEqual(DecodeRows(*rig.Decoder, data, width, height, rowBytes), SplitRows(source, rowBytes, height)));
  }
}

TEST(FlateScanline, StreamEndingEarlyDeliversCompleteRowsThenFillRows) {
  const std::uint32_t width = 64, height = 40;
  const Bytes source = Pattern(width * height, 7);
  // Flushed after every row, so that a cut leaves whole rows decodable.
  z_stream z{};
  deflateInit(&z, 6);
  // Each full flush adds bytes that compressBound does not count, hence 16 spare bytes per row,
  // 640 in all.
  Bytes data(compressBound(source.size()) + height * 16);
  z.next_out = data.data();
  z.avail_out = static_cast<uInt>(data.size());
  std::vector<std::size_t> rowEnds;
  for (std::uint32_t r = 0; r < height; ++r) {
    // The cast is needed because next_in is not a const pointer by default; deflate only reads the
    // input.
    z.next_in = const_cast<Bytef*>(source.data() + r * width);
    z.avail_in = width;
    // A full flush ends on a byte boundary and drops the history, so the rows so far can be
    // decoded without what follows. The last row finishes the stream.
    deflate(&z, r + 1 == height ? Z_FINISH : Z_FULL_FLUSH);
    // Size minus free space is the number of bytes written so far, which is where row r ends.
    rowEnds.push_back(data.size() - z.avail_out);
  }
  deflateEnd(&z);
  data.resize(rowEnds.back());
  const std::uint32_t keep = 12;
  // Ends exactly after row 11, so rows 0 to 11 are complete and rows 12 to 39 have no data.
  Bytes cut(data.begin(), data.begin() + rowEnds[keep - 1]);
  TDecoderRig rig(dfFlateDecode);
  rig.Decoder->SetDecodeParams(nullptr);
  const auto rows = DecodeRows(*rig.Decoder, cut, width, height, width);
  ASSERT_EQ(rows.size(), height);
  for (std::uint32_t r = 0; r < keep; ++r) EXPECT_EQ(rows[r], Bytes(source.begin() + r * width, source.begin() + (r + 1) * width)) << r;
  for (std::uint32_t r = keep; r < height; ++r) EXPECT_EQ(rows[r], Bytes(width, 0xFF)) << r;
  EXPECT_TRUE(rig.Decoder->AtEnd());
}

TEST(FlateScanline, BadPngFilterTypeGivesFillRowAndEndsTheImage) {
  const std::uint32_t width = 16, height = 6;
  Bytes predicted;
  for (std::uint32_t r = 0; r < height; ++r) {
    // PNG filter tags run from 0 to 4, so the 5 spoils row 3 only. Rows 4 and 5 are well formed,
    // yet fill is expected for them too: the decoder does not pick up again after a bad tag.
    predicted.push_back(r == 3 ? 5 : 0);
    for (std::uint32_t x = 0; x < width; ++x) predicted.push_back(static_cast<std::uint8_t>(r * 16 + x));
  }
  TDecoderRig rig(dfFlateDecode);
  CFlateDecodeParams p;
  Params(p, 15, 8, 1, static_cast<int>(width));
  rig.Decoder->SetDecodeParams(&p);
  const auto rows = DecodeRows(*rig.Decoder, Deflate(predicted), width, height, width);
  ASSERT_EQ(rows.size(), height);
  EXPECT_EQ(rows[2][5], 2 * 16 + 5);
  for (std::uint32_t r = 3; r < height; ++r) EXPECT_EQ(rows[r], Bytes(width, 0xFF)) << r;
  EXPECT_TRUE(rig.Decoder->AtEnd());
}

TEST(FlateScanline, UnsupportedTiffDepthGivesFillRows) {
  const std::uint32_t width = 8, height = 3;
  TDecoderRig rig(dfFlateDecode);
  CFlateDecodeParams p;
  // 3 bits per sample is no depth the predictor handles. Eight such samples still fill exactly 3
  // bytes, so the row length is not what makes the decoder give fill rows.
  Params(p, 2, 3, 1, static_cast<int>(width));
  rig.Decoder->SetDecodeParams(&p);
  const std::uint32_t rowBytes = 3;
  const auto rows = DecodeRows(*rig.Decoder, Deflate(Pattern(rowBytes * height, 1)), width, height, rowBytes);
  for (const Bytes& row : rows) EXPECT_EQ(row, Bytes(rowBytes, 0xFF));
  EXPECT_TRUE(rig.Decoder->AtEnd());
}

TEST(FlateScanline, PredictorColumnsOtherThanTheImageDecodeWholeAndReadRaw) {
  // The predictor rows are half an image row: the stream is decoded whole.
  const std::uint32_t width = 10, height = 9, rowBytes = width * 3;
  const Bytes source = Pattern(rowBytes * height, 3);
  // The same 270 bytes are coded as 18 rows of 15 instead of 9 rows of 30. Each coded row has its
  // own filter tag, which is why predictor 12 below can go with all filters.
  const Bytes data = PngPredictedStream(source, width / 2, height * 2, 8, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS);
  TDecoderRig rig(dfFlateDecode);
  CFlateDecodeParams p;
  Params(p, 12, 8, 3, static_cast<int>(width / 2));
  rig.Decoder->SetDecodeParams(&p);
  ASSERT_TRUE(rig.Decoder->NeedsWholeStream(rowBytes));
  auto stream = MakeStream(data);
  CComprStream whole(0);
  // The limit is the image size without filter tags, 270 bytes; the tags are gone from the output.
  ASSERT_TRUE(rig.Decoder->DecodeWhole(*stream, whole, rowBytes * height));
  TDecoderRig raw(dfNone);
  raw.Decoder->SetDecodeParams(nullptr);
  // The raw decoder now cuts the unpacked bytes into rows of 30, so two predictor rows form one
  // image row.
  ASSERT_TRUE(raw.Decoder->Start(whole, width, height, rowBytes, CLR::stRGB, width, height));
  for (std::uint32_t r = 0; r < height; ++r) {
    const std::uint8_t* row = raw.Decoder->NextRow();
    EXPECT_EQ(Bytes(row, row + rowBytes), Bytes(source.begin() + r * rowBytes, source.begin() + (r + 1) * rowBytes)) << r;
  }
}

TEST(FlateScanline, WholeStreamDecodeReportsDataErrorsAndBadPredictors) {
  const std::uint32_t height = 4, rowBytes = 30;
  Bytes data = PngPredictedStream(Pattern(rowBytes * height, 9), 5, 8, 8, PNG_COLOR_TYPE_RGB, PNG_FILTER_SUB);
  TDecoderRig rig(dfFlateDecode);
  CFlateDecodeParams p;
  Params(p, 12, 8, 3, 5);
  rig.Decoder->SetDecodeParams(&p);
  CComprStream whole(0);
  // Bytes 0 and 1 are the zlib header, so byte 2 is the first one of the compressed data.
  Bytes broken = data;
  broken[2] ^= 0xFF; // the first block's header
  auto s1 = MakeStream(broken);
  EXPECT_FALSE(rig.Decoder->DecodeWhole(*s1, whole, rowBytes * height));
  CFlateDecodeParams bad;
  // The data is intact this time. The failure has to come from predictor 7, which is not 1, 2 or
  // in the PNG range 10 to 15.
  Params(bad, 7, 8, 3, 5);
  rig.Decoder->SetDecodeParams(&bad);
  auto s2 = MakeStream(data);
  EXPECT_FALSE(rig.Decoder->DecodeWhole(*s2, whole, rowBytes * height));
}

TEST(FlateScanline, GarbageAndCutStreamsNeverFailARowOrReadTooFar) {
  const std::uint32_t width = 33, height = 21, rowBytes = width * 3;
  const Bytes good = PngPredictedStream(Pattern(rowBytes * height, 5), width, height, 8, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS);
  CFlateDecodeParams p;
  Params(p, 15, 8, 3, static_cast<int>(width));
  TDecoderRig rig(dfFlateDecode);
  rig.Decoder->SetDecodeParams(&p);
  // One decoder takes all 60 streams, so a start must also clear whatever the previous damaged
  // stream left behind.
  for (std::uint32_t seed = 0; seed < 60; ++seed) {
    Bytes data = good;
    if (seed % 3 == 0) {
      // Cuts at seed sixtieths of the length: seed 0 gives an empty stream, seed 30 half of it.
      data.resize(seed * good.size() / 60);
    } else {
      // The value XORed in is never 0 because of the | 1, so a hit changes its byte.
      for (std::uint32_t k = 0; k < 3; ++k)
        data[(seed * 7919u + k * 104729u) % data.size()] ^= static_cast<std::uint8_t>(seed | 1);
    }
    const auto rows = DecodeRows(*rig.Decoder, data, width, height, rowBytes);
    ASSERT_EQ(rows.size(), height);
    // Once a fill row came, only fill rows follow.
    bool ended = false;
    for (const Bytes& row : rows) {
      // Tested before the flag is updated, so the first fill row sets the flag and the check
      // applies from the next row on.
      if (ended) {
        EXPECT_EQ(row, Bytes(rowBytes, 0xFF));
      }
      ended = ended || row == Bytes(rowBytes, 0xFF);
    }
    // Asking for a row beyond the image still returns a readable row, made of fill.
    EXPECT_EQ(rig.Decoder->NextRow()[0], 0xFF);
  }
}

// Streams holding more predicted rows than the image: the whole-stream
// decode hands over the image's bytes and no more, whichever predictor.
TEST(FlateScanline, WholeStreamDecodeNeverHandsOverMoreThanTheImage) {
  // The image has 30 bytes, which is no multiple of the 4-byte predictor row: the limit falls
  // inside the eighth row, after 7 * 4 + 2 bytes. A decoder that stops only between rows would
  // hand over 32.
  const std::uint32_t rowBytes = 6, height = 5, size = rowBytes * height;
  struct TCase {
    std::uint32_t filter;
    int predictor;
  };
  const TCase cases[] = {{dfFlateDecode, 2}, {dfFlateDecode, 10}, {dfFlateDecode, 12},
                         {dfLZWDecode, 2}, {dfLZWDecode, 11}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "filter " << c.filter << " predictor " << c.predictor);
    // Predictor rows of 4 bytes (plus the PNG tag): three times the image.
    Bytes plain = Pattern(3 * size, 4);
    if (c.predictor >= 10)
      for (std::size_t i = 0; i < plain.size(); i += 5) plain[i] = static_cast<std::uint8_t>(c.predictor - 10);
    const Bytes data = c.filter == dfFlateDecode ? Deflate(plain) : LzwEncode(plain, 1);
    TDecoderRig rig(c.filter);
    CFlateDecodeParams p;
    Params(p, c.predictor, 8, 1, 4);
    rig.Decoder->SetDecodeParams(&p);
    ASSERT_TRUE(rig.Decoder->NeedsWholeStream(rowBytes));
    auto stream = MakeStream(data);
    CComprStream whole(0);
    ASSERT_TRUE(rig.Decoder->DecodeWhole(*stream, whole, size));
    EXPECT_EQ(whole.GetSize(), size);
  }
}

}  // namespace flate_scanline_test
