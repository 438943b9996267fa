/*
 * Checks row-by-row and whole-stream decoding of LZW, run-length and raw image data, plus a few
 * cases that run across other filters. Encoded input comes from libtiff, from the helpers' own
 * encoders or from bytes spelled out by hand. A test creates a decoder on shared row buffers,
 * hands over decode parameters where it needs them, calls Start (directly or through DecodeRows)
 * and then pulls rows with NextRow. With intact data the rows must equal the source pixels; where
 * LZW, run-length or raw data runs out, the remaining rows must still come, filled with 0xFF.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include "foundation/drv_decode_params.h"
#include "scanline_test_util.h"

namespace lzw_runlength_raw_test {

using namespace DOCDRV;
using namespace scanline_test;

namespace {

// EarlyChange is not touched and stays as the CFlateDecodeParams constructor left it; the test
// about code widening sets that field directly.
void SetPredictor(CFlateDecodeParams& p, int predictor, int bits, int colors, int columns) {
  p.Predictor = predictor;
  p.BitsPerComponent = bits;
  p.Colors = colors;
  p.Columns = columns;
}

// True when the rows are good rows up to some row and fill rows from there.
void ExpectFillRowsOnceEnded(const std::vector<Bytes>& rows) {
  // The row in which the data runs out may mix good bytes with 0xFF. It counts as good, and only
  // the rows after the first pure fill row are held to the rule.
  bool ended = false;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // A source row made wholly of 0xFF would be taken for the start of the fill, so this check
    // suits only images without such a row.
    const bool fill = rows[r] == Bytes(rows[r].size(), 0xFF);
    if (ended) {
      EXPECT_TRUE(fill) << "row " << r;
    }
    ended = ended || fill;
  }
}

} // namespace

TEST(LZWScanline, LibtiffLZWStripsDecodeToTheSourceRows) {
  struct TCase {
    std::uint32_t width, height;
    int samples, predictor;
  };
  // The larger images run the code width up to 12 bits and through table resets.
  const TCase cases[] = {{31, 7, 1, 1}, {300, 200, 3, 1}, {300, 200, 3, 2}, {97, 41, 1, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " predictor " << c.predictor);
    // Samples are 8 bits, so 300 pixels of 3 samples make a row of 900 bytes.
    const std::uint32_t rowBytes = c.width * static_cast<std::uint32_t>(c.samples);
    const Bytes source = Pattern(rowBytes * c.height, c.width);
    const Bytes data = TiffStrip(source, c.width, c.height, 8, c.samples, COMPRESSION_LZW, c.predictor);
    TDecoderRig rig(dfLZWDecode);
    CFlateDecodeParams p;
    SetPredictor(p, c.predictor, 8, c.samples, static_cast<int>(c.width));
    rig.Decoder->SetDecodeParams(&p);
    // Columns and Colors describe exactly one image row here, so the predictor can be undone row
    // by row and the decoder must not ask for the whole stream.
    ASSERT_FALSE(rig.Decoder->NeedsWholeStream(rowBytes));
    EXPECT_TRUE(RowsEqual(DecodeRows(*rig.Decoder, data, c.width, c.height, rowBytes),
                          SplitRows(source, rowBytes, c.height)));
  }
}

// With early change 1, LzwEncode goes to 10-bit codes once its next free code reaches 512; with 0
// it waits until 513. Each stream is decoded with its own setting and then with the opposite one.
TEST(LZWScanline, EarlyChangeZeroWidensCodesOneCodeLater) {
  const std::uint32_t width = 256, height = 120;
  const Bytes source = Pattern(width * height, 11);
  for (int early : {0, 1}) {
    SCOPED_TRACE(early);
    const Bytes data = LzwEncode(source, early);
    TDecoderRig rig(dfLZWDecode);
    CFlateDecodeParams p;
    p.EarlyChange = early;
    rig.Decoder->SetDecodeParams(&p);
    EXPECT_TRUE(RowsEqual(DecodeRows(*rig.Decoder, data, width, height, width), SplitRows(source, width, height)));
    // Read with the other setting the codes fall out of step at the first widening.
    CFlateDecodeParams other;
    other.EarlyChange = 1 - early;
    // The same decoder is used again. If these parameters did not replace the earlier ones, the
    // rows would still match and the check below would fail.
    rig.Decoder->SetDecodeParams(&other);
    EXPECT_FALSE(RowsEqual(DecodeRows(*rig.Decoder, data, width, height, width), SplitRows(source, width, height)));
  }
}

TEST(LZWScanline, PngPredictedRowsDecodeRowByRow) {
  // PNG predictor rows made with libpng's filters, carried by LZW instead of zlib.
  const std::uint32_t width = 40, height = 30, rowBytes = width * 3;
  const Bytes source = Pattern(rowBytes * height, 4);
  // Each row grows to 121 bytes: one filter type byte, then 120 differences.
  Bytes predicted;
  for (std::uint32_t r = 0; r < height; ++r) {
    // Up filter by hand: each byte minus the byte above.
    predicted.push_back(2);
    // Row 0 has nothing above it and subtracts 0. The cast wraps modulo 256, so 3 minus 5 is
    // stored as 254.
    for (std::uint32_t i = 0; i < rowBytes; ++i)
      predicted.push_back(static_cast<std::uint8_t>(source[r * rowBytes + i] - (r ? source[(r - 1) * rowBytes + i] : 0)));
  }
  TDecoderRig rig(dfLZWDecode);
  CFlateDecodeParams p;
  // Predictor 11 names the Sub filter, while the rows are tagged 2 for Up. In PDF a predictor of
  // 10 or more only says that PNG filters are in use, so the pixels come out right only if the tag
  // of each row decides.
  SetPredictor(p, 11, 8, 3, static_cast<int>(width));
  rig.Decoder->SetDecodeParams(&p);
  EXPECT_TRUE(RowsEqual(DecodeRows(*rig.Decoder, LzwEncode(predicted, 1), width, height, rowBytes),
                        SplitRows(source, rowBytes, height)));
}

TEST(LZWScanline, WholeStreamDecodeUndoesThePredictorAndRejectsShortData) {
  const std::uint32_t width = 12, height = 10, rowBytes = width * 3;
  const Bytes source = Pattern(rowBytes * height, 8);
  // Predictor rows of a quarter image row.
  const Bytes data = TiffStrip(source, width / 4, height * 4, 8, 3, COMPRESSION_LZW, 2);
  TDecoderRig rig(dfLZWDecode);
  CFlateDecodeParams p;
  // Columns is 3, so a predictor row is 9 bytes against an image row of 36. This mismatch is why
  // the whole stream is needed: the differencing restarts every 9 bytes, four times within an
  // image row.
  SetPredictor(p, 2, 8, 3, static_cast<int>(width / 4));
  rig.Decoder->SetDecodeParams(&p);
  ASSERT_TRUE(rig.Decoder->NeedsWholeStream(rowBytes));
  CComprStream whole(0);
  auto stream = MakeStream(data);
  ASSERT_TRUE(rig.Decoder->DecodeWhole(*stream, whole, rowBytes * height));
  ASSERT_EQ(whole.GetSize(), rowBytes * height);
  EXPECT_EQ(Bytes(whole.GetBuffer(0), whole.GetBuffer(0) + whole.GetSize()), source);
  // A fifth of the data is less than a third of the image.
  auto cut = MakeStream(Bytes(data.begin(), data.begin() + data.size() / 5));
  // DecodeWhole reports the loss by returning false, where the row interface would deliver fill
  // rows.
  EXPECT_FALSE(rig.Decoder->DecodeWhole(*cut, whole, rowBytes * height));
}

TEST(LZWScanline, GarbageAndCutDataGiveFillRowsWithoutReadingTooFar) {
  const std::uint32_t width = 50, height = 30;
  const Bytes source = Pattern(width * height, 2);
  const Bytes good = LzwEncode(source, 1);
  TDecoderRig rig(dfLZWDecode);
  CFlateDecodeParams p;
  SetPredictor(p, 12, 8, 1, static_cast<int>(width));
  for (std::uint32_t seed = 0; seed < 60; ++seed) {
    Bytes data = good;
    if (seed % 2) {
      // Odd seeds cut the data: seed 1 keeps about a sixtieth of it, seed 59 nearly all.
      data.resize(seed * good.size() / 60);
    } else {
      // Even seeds flip bits. The modulo keeps the position inside the data, and seed + 1 is never
      // 0, so each XOR changes the byte it hits.
      for (std::uint32_t k = 0; k < 4; ++k) data[(seed * 7919u + k * 104729u) % data.size()] ^= static_cast<std::uint8_t>(seed + 1);
    }
    // With and without a predictor over the damaged data.
    rig.Decoder->SetDecodeParams(seed % 4 < 2 ? &p : nullptr);
    const auto rows = DecodeRows(*rig.Decoder, data, width, height, width);
    ASSERT_EQ(rows.size(), height);
    // Flipped bits may still decode to a full image of wrong pixels, so the fill rows are checked
    // for cut data only.
    if (seed % 2) {
      ExpectFillRowsOnceEnded(rows);
      EXPECT_EQ(rows.back().back(), 0xFF);
      EXPECT_TRUE(rig.Decoder->AtEnd());
    }
  }
}

TEST(RunLengthScanline, LibtiffPackBitsRowsDecodeToTheSourceRows) {
  const std::uint32_t width = 77, height = 19;
  const Bytes source = Pattern(width * height, 6);
  Bytes data = TiffStrip(source, width, height, 8, 1, COMPRESSION_PACKBITS, 1);
  // The TIFF strip ends with its last run; 128 is the end marker that PDF defines for the same run
  // format.
  data.push_back(128);
  TDecoderRig rig(dfRunLengthDecode);
  rig.Decoder->SetDecodeParams(nullptr);
  EXPECT_TRUE(RowsEqual(DecodeRows(*rig.Decoder, data, width, height, width), SplitRows(source, width, height)));
  // The last row is complete before the marker is read, so the decoder must not report the end
  // yet.
  EXPECT_FALSE(rig.Decoder->AtEnd());
}

TEST(RunLengthScanline, RunsCrossingRowsAndEndMarkerInsideARow) {
  // Rows of 10: a repeat run of 25, a literal run of 12 and the end marker
  // after 3 more bytes of the fourth row.
  Bytes data = {static_cast<std::uint8_t>(257 - 25), 0x11, 11};
  for (std::uint8_t i = 0; i < 12; ++i) data.push_back(static_cast<std::uint8_t>(0x40 + i));
  // After the marker, 0x00 0x55 would decode as one literal byte. Rows 4 and 5 being pure fill
  // shows that nothing past the marker is used.
  data.insert(data.end(), {2, 0x01, 0x02, 0x03, 128, 0x00, 0x55});
  TDecoderRig rig(dfRunLengthDecode);
  rig.Decoder->SetDecodeParams(nullptr);
  const auto rows = DecodeRows(*rig.Decoder, data, 10, 6, 10);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], Bytes(10, 0x11));
  EXPECT_EQ(rows[1], Bytes(10, 0x11));
  // The repeat run splits as 10 + 10 + 5 and the literal run as 5 + 7, so an unfinished run has to
  // carry over from one NextRow call to the next.
  EXPECT_EQ(rows[2], (Bytes{0x11, 0x11, 0x11, 0x11, 0x11, 0x40, 0x41, 0x42, 0x43, 0x44}));
  EXPECT_EQ(rows[3], (Bytes{0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x01, 0x02, 0x03}));
  EXPECT_EQ(rows[4], Bytes(10, 0xFF));
  EXPECT_EQ(rows[5], Bytes(10, 0xFF));
  EXPECT_TRUE(rig.Decoder->AtEnd());
}

TEST(RunLengthScanline, CutRunsFillTheRestWithFillBytes) {
  struct TCase {
    Bytes data;
    Bytes row0;
  };
  // In the first case 5 promises six literal bytes and two follow. In the second, 0x81 promises
  // 128 repeats of a byte that is not there. In the third, 0xFF repeats the 9 twice.
  const TCase cases[] = {
      {{5, 1, 2}, {1, 2, 0xFF, 0xFF}},          // literal run cut short
      {{1, 7, 8, 0x81}, {7, 8, 0xFF, 0xFF}},    // repeat length without its byte
      {{0xFF, 9}, {9, 9, 0xFF, 0xFF}},          // input ends without an end marker
      {{}, {0xFF, 0xFF, 0xFF, 0xFF}},           // no data at all
  };
  for (const TCase& c : cases) {
    TDecoderRig rig(dfRunLengthDecode);
    rig.Decoder->SetDecodeParams(nullptr);
    const auto rows = DecodeRows(*rig.Decoder, c.data, 4, 3, 4);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], c.row0);
    EXPECT_EQ(rows[1], Bytes(4, 0xFF));
    // Running out of input counts as the end just as the marker does, even when there was no input
    // at all.
    EXPECT_TRUE(rig.Decoder->AtEnd());
  }
}

TEST(RunLengthScanline, WholeStreamDecodeFillsAfterTheEndMarker) {
  TDecoderRig rig(dfRunLengthDecode);
  auto stream = MakeStream({static_cast<std::uint8_t>(257 - 6), 0x33, 1, 0x44, 0x45, 128});
  CComprStream whole(0);
  // The runs give 6 + 2 = 8 bytes of the 12 asked for. Stopping early at a marker is still a
  // success, and 0xFF makes up the requested size.
  ASSERT_TRUE(rig.Decoder->DecodeWhole(*stream, whole, 12));
  ASSERT_EQ(whole.GetSize(), 12u);
  EXPECT_EQ(Bytes(whole.GetBuffer(0), whole.GetBuffer(0) + 12),
            (Bytes{0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x44, 0x45, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(RawScanline, ShortDataDeliversCompleteRowsThenFillRows) {
  const Bytes data = Pattern(5 * 8 + 3, 1); // five rows and part of a sixth
  TDecoderRig rig(dfNone);
  rig.Decoder->SetDecodeParams(nullptr);
  auto stream = MakeStream(data);
  ASSERT_TRUE(rig.Decoder->Start(*stream, 8, 9, 8, CLR::stGray, 8, 9));
  for (std::uint32_t r = 0; r < 9; ++r) {
    // For complete rows this points into the stream's own buffer, so the stream has to stay alive
    // while the row is in use.
    const std::uint8_t* row = rig.Decoder->NextRow();
    if (r < 5) {
      // Rows of the data itself, not copies.
      EXPECT_EQ(row, stream->GetBuffer(0) + r * 8);
    } else {
      // The 3 bytes left over for the sixth row do not appear: an incomplete raw row is replaced
      // by fill as a whole.
      EXPECT_EQ(Bytes(row, row + 8), Bytes(8, 0xFF)) << r;
    }
  }
  EXPECT_EQ(rig.Decoder->OutBitsPerComponent(), 0);
  EXPECT_EQ(rig.Decoder->OutComponents(), 0);
  EXPECT_EQ(rig.Decoder->ZeroBitValue(), 0x00);
}

TEST(RawScanline, NoDataGivesFillRows) {
  TDecoderRig rig(dfNone);
  CComprStream empty(0);
  // Start must accept an empty stream, and here also without an earlier call to SetDecodeParams.
  ASSERT_TRUE(rig.Decoder->Start(empty, 3, 2, 3, CLR::stGray, 3, 2));
  const std::uint8_t* row = rig.Decoder->NextRow();
  EXPECT_EQ(Bytes(row, row + 3), Bytes(3, 0xFF));
}

TEST(ScanlineFactory, FiltersWithoutRowDecoderGiveNone) {
  CLR::TScanlineRows rows;
  for (std::uint32_t code : {dfASCII85Decode, dfASCIIHexDecode, dfCrypt, dfNamed}) {
    // The factory returns a plain pointer that the caller owns, hence the unique_ptr around it.
    std::unique_ptr<CLR::IScanlineDecoder> d(CLR::CreateScanlineDecoder(code, rows));
    EXPECT_EQ(d, nullptr) << code;
  }
}

TEST(ScanlineDecoders, RandomBytesNeverFailARowOrReadTooFar) {
  const std::uint32_t filters[] = {dfNone,      dfRunLengthDecode, dfLZWDecode,  dfFlateDecode,
                                   dfDCTDecode, dfJPXDecode,       dfJBIG2Decode};
  CFlateDecodeParams png;
  // 9 columns of 3 bytes make 27, the row length passed to Start below, so predictor rows and
  // image rows line up.
  SetPredictor(png, 14, 8, 3, 9);
  for (std::uint32_t filter : filters) {
    TDecoderRig rig(filter);
    for (std::uint32_t seed = 1; seed < 40; ++seed) {
      SCOPED_TRACE(testing::Message() << "filter " << filter << " seed " << seed);
      // Sizes run from 37 to 1443 bytes while the raw image takes 351, so there is sometimes too
      // little data and sometimes too much.
      Bytes data = Pattern(seed * 37, seed);
      // Plausible starts, so that the decoders get past their headers.
      if (filter == dfFlateDecode && data.size() > 2) {
        data[0] = 0x78;
        data[1] = 0x9C;
      }
      // 0x80 supplies the top eight bits of the first 9-bit code, which becomes 256 (clear table)
      // or 257 (end of data) depending on the bit after it.
      if (filter == dfLZWDecode && !data.empty()) data[0] = 0x80;
      rig.Decoder->SetDecodeParams(seed % 2 ? &png : nullptr);
      auto stream = MakeStream(data);
      // Refusing the data is allowed; the checks below apply once a decoder has started.
      if (!rig.Decoder->Start(*stream, 9, 13, 27, CLR::stRGB, 9, 13)) continue;
      std::vector<Bytes> rows;
      for (std::uint32_t r = 0; r < rig.Decoder->Height(); ++r) {
        const std::uint8_t* row = rig.Decoder->NextRow();
        rows.emplace_back(row, row + rig.Decoder->RowLength());
      }
      if (filter == dfRunLengthDecode || filter == dfLZWDecode || filter == dfFlateDecode) {
        ExpectFillRowsOnceEnded(rows);
      }
      // Reading on past the image never reads outside the data.
      for (int extra = 0; extra < 3; ++extra) {
        const std::uint8_t* row = rig.Decoder->NextRow();
        ASSERT_NE(row, nullptr);
        // Copying the row touches all its bytes, so a memory checker can catch a buffer that is
        // too short.
        rows.emplace_back(row, row + rig.Decoder->RowLength());
      }
    }
  }
}

TEST(ScanlineDecoders, DecodersSharingRowBuffersSurviveTheirGrowth) {
  // One reader's decoders share the row buffers; a later image with longer
  // rows moves them, and the earlier decoder must not keep the old ones.
  CLR::TScanlineRows rows;
  std::unique_ptr<CLR::IScanlineDecoder> raw(CLR::CreateScanlineDecoder(dfNone, rows));
  std::unique_ptr<CLR::IScanlineDecoder> flate(CLR::CreateScanlineDecoder(dfFlateDecode, rows));
  const Bytes small = Pattern(4 * 3, 1);
  auto s1 = MakeStream(small);
  auto shortData = MakeStream(Bytes(small.begin(), small.begin() + 4));
  // Four bytes make just one complete row, so the second NextRow has to deliver fill.
  ASSERT_TRUE(raw->Start(*shortData, 4, 3, 4, CLR::stGray, 4, 3));
  raw->NextRow();
  raw->NextRow(); // a fill row from the shared buffers
  const Bytes big = Pattern(5000 * 2, 2);
  auto s2 = MakeStream(Deflate(big));
  flate->SetDecodeParams(nullptr);
  ASSERT_TRUE(flate->Start(*s2, 5000, 2, 5000, CLR::stGray, 5000, 2));
  for (std::uint32_t r = 0; r < 2; ++r) {
    const std::uint8_t* row = flate->NextRow();
    EXPECT_EQ(Bytes(row, row + 5000), Bytes(big.begin() + r * 5000, big.begin() + (r + 1) * 5000));
  }
  // This second Start has to pick up the buffers as they are now. The next three rows come from
  // the 12 data bytes, and only the fourth call needs a fill row.
  ASSERT_TRUE(raw->Start(*s1, 4, 3, 4, CLR::stGray, 4, 3));
  for (int r = 0; r < 3; ++r) raw->NextRow();
  const std::uint8_t* fill = raw->NextRow(); // past the data
  // Comparing addresses shows that the fill row lies in the current buffers; the right bytes alone
  // could also be read from memory already released.
  EXPECT_TRUE(fill == rows.Buffers[0] || fill == rows.Buffers[1]);
  EXPECT_EQ(Bytes(fill, fill + 4), Bytes(4, 0xFF));
}

}  // namespace lzw_runlength_raw_test
