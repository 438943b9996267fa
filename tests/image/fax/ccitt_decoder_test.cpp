// The fax decoder against libtiff and the engine's own fax encoder: every
// coding (Group 3 one- and two-dimensional, Group 4, Modified Huffman),
// the decode parameters, the corpus fax files and damaged data.
#include <gtest/gtest.h>

#include <cstring>

#include "fax_test_util.h"
#include "image/compression_filter.h"
#include "image/image_buffer.h"
#include "image/image_errors.h"
#include "image/byte_sink.h"
#include "image/tiff_codec.h"
#include "test_requirements.h"

namespace ccitt_decoder_test {

using namespace faxtest;
using DOCDRV::CCCITTDecodeParams;
using DOCDRV::CCCITTFaxSlDecoder;
namespace ImgErr = DOCDRV::ImgErr;

namespace {

const std::uint32_t kWidths[] = {1, 13, 203, 1728, 2561, 3001};

struct CodingCase {
  const char* name;
  Coding coding;
  std::int32_t k;
  bool byteAlign;
};

const CodingCase kCodings[] = {
    {"G3 1-D with EOLs", {COMPRESSION_CCITTFAX3, 0, -1}, 0, false},
    {"G3 1-D EOLs ending on bytes", {COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, -1}, 0, false},
    {"G3 2-D with tag bits", {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, -1}, 4, false},
    {"G3 2-D EOLs ending on bytes", {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, -1}, 1, false},
    {"G3 1-D without EOLs", {COMPRESSION_CCITTFAX3, 0, FAXMODE_NOEOL}, 0, false},
    {"G4", {COMPRESSION_CCITTFAX4, 0, -1}, -1, false},
    {"Modified Huffman, lines on bytes", {COMPRESSION_CCITTRLE, 0, -1}, 0, true},
};

TEST(CCITTDecoder, EveryCodingOfLibtiffDecodesToItsPixels) {
  for (const CodingCase& c : kCodings) {
    for (std::uint32_t w : kWidths) {
      SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(w));
      const Picture pic = MakePicture(w, 41, w);
      const Bytes coded = CodeWithLibtiff(pic, c.coding);
      ASSERT_FALSE(coded.empty());
      FaxParams p = Params(c.k, static_cast<std::int32_t>(w));
      p.EncodedByteAlign = c.byteAlign;
      const Decoded d = Decode(coded, static_cast<std::int32_t>(w), 41, p);
      ASSERT_EQ(d.rc, 0);
      EXPECT_EQ(d.rows.size(), static_cast<std::size_t>(pic.Stride()) * 41);
      EXPECT_EQ(FirstDifferentRow(d.rows, pic), -1);
      EXPECT_FALSE(d.invert);
      EXPECT_LE(d.consumed, coded.size());
      EXPECT_GE(d.consumed + 2, coded.size());
    }
  }
}

// The engine's own fax encoder (created images keep its output after an
// 8-byte header): Group 3 one-dimensional and Group 4.
TEST(CCITTDecoder, TheEnginesOwnFaxDataDecodesToTheSourceBits) {
  for (std::int32_t filter : {DOCDRV::cfCCITT3, DOCDRV::cfCCITT4}) {
    for (std::uint32_t w : {7u, 203u, 1999u}) {
      SCOPED_TRACE(std::to_string(filter) + " width " + std::to_string(w));
      const Picture pic = MakePicture(w, 29, w + 5);
      DOCDRV::CImageBuffer buf;
      auto* data = static_cast<std::uint8_t*>(std::malloc(pic.bits.size()));
      std::memcpy(data, pic.bits.data(), pic.bits.size());
      std::uint8_t* pal = nullptr;
      std::uint32_t size = static_cast<std::uint32_t>(pic.bits.size());
      buf.AttachBits(data, size, false, w, 29,
                     static_cast<std::int32_t>(pic.Stride()), 1, false, false, 1, pal, 0, false);
      DOCDRV::CMemorySink out;
      DOCDRV::CCCITTFaxEncoder enc(out);
      ASSERT_EQ(enc.EncodeImage(buf, filter, 0, 0), 0);
      ASSERT_GT(out.GetSize(), 8u);
      const Bytes coded(out.GetBuffer() + 8, out.GetBuffer() + out.GetSize());
      FaxParams p = Params(filter == DOCDRV::cfCCITT4 ? -1 : 0, static_cast<std::int32_t>(w));
      p.BlackIs1 = 1;
      const Decoded d = Decode(coded, static_cast<std::int32_t>(w), 29, p);
      ASSERT_EQ(d.rc, 0);
      EXPECT_EQ(FirstDifferentRow(d.rows, pic), -1);
      EXPECT_TRUE(d.invert);  // BlackIs1 leaves white = 1 and flips the sense instead
    }
  }
}

// --- Corpus -------------------------------------------------------------------

struct LibtiffImage {
  std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
  std::uint16_t compression = 0;
  std::uint32_t group3Options = 0;
  std::vector<Bytes> strips;
  Picture pixels;  // libtiff's decoded rows
};

bool ReadWithLibtiff(const std::string& path, LibtiffImage& img) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &img.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &img.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &img.rowsPerStrip);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &img.compression);
  TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &img.group3Options);
  std::uint16_t fillOrder = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
  for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
    Bytes raw(static_cast<std::size_t>(TIFFRawStripSize(tif, s)));
    const tmsize_t n = TIFFReadRawStrip(tif, s, raw.data(), static_cast<tmsize_t>(raw.size()));
    raw.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (fillOrder == FILLORDER_LSB2MSB && !raw.empty()) TIFFReverseBits(raw.data(), static_cast<tmsize_t>(raw.size()));
    img.strips.push_back(std::move(raw));
  }
  img.pixels.width = img.width;
  img.pixels.height = img.height;
  img.pixels.bits.assign(static_cast<std::size_t>(img.pixels.Stride()) * img.height, 0);
  for (std::uint32_t y = 0; y < img.height; ++y)
    if (TIFFReadScanline(tif, img.pixels.Row(y), y, 0) < 0) break;
  TIFFClose(tif);
  return true;
}

// Decodes every strip of a fax TIFF as libtiff stores it.
std::vector<Decoded> DecodeStrips(const LibtiffImage& img) {
  const std::int32_t k = img.compression == COMPRESSION_CCITTFAX4 ? -1
                         : (img.group3Options & GROUP3OPT_2DENCODING) ? 1 : 0;
  std::vector<Decoded> out;
  std::uint32_t y = 0;
  for (const Bytes& strip : img.strips) {
    const std::uint32_t rows = std::min(img.rowsPerStrip, img.height - y);
    out.push_back(Decode(strip, static_cast<std::int32_t>(img.width), static_cast<std::int32_t>(rows),
                         Params(k, static_cast<std::int32_t>(img.width))));
    y += rows;
  }
  return out;
}

// Where the colour changes along a decoded row (white = 1), from white at 0.
std::vector<std::uint32_t> Changes(const Bytes& rows, std::uint32_t width, std::uint32_t y) {
  std::vector<std::uint32_t> out;
  const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * ((width + 7) / 8);
  bool black = false;
  for (std::uint32_t x = 0; x < width; ++x) {
    const bool b = !((row[x >> 3] >> (7 - (x & 7))) & 1);
    if (b != black) out.push_back(x);
    black = b;
  }
  return out;
}

TEST(CCITTDecoder, CorpusFaxStripsDecodeToLibtiffsPixels) {
  const std::string dir = imgtest::CorpusDir() + "/images/tiff/go/";
  for (const char* f : {"bw-gopher_ccittGroup3.tiff", "bw-gopher_ccittGroup4.tiff"}) {
    SCOPED_TRACE(f);
    LibtiffImage img;
    NEED_CORPUS(ReadWithLibtiff(dir + f, img));
    const std::vector<Decoded> strips = DecodeStrips(img);
    std::uint32_t y = 0;
    for (const Decoded& d : strips) {
      ASSERT_EQ(d.rc, 0);
      const std::uint32_t rows = std::min(img.rowsPerStrip, img.height - y);
      ASSERT_EQ(FirstDifferentRow(d.rows, img.pixels, y, rows), -1) << "strip at row " << y;
      y += rows;
    }
    EXPECT_EQ(y, img.height);
  }
}

// Two libtiff test files hold lines that are too long or not coded as
// the width says. libtiff reads the lines after them its own way; poppler
// and MuPDF agree with the decoder there. So the rows before the damage
// are compared with libtiff and one row after it with what the two PDF
// readers show.
TEST(CCITTDecoder, CorpusFaxWithDamagedLinesDecodesLikeThePDFReaders) {
  struct Case {
    const char* file;
    std::uint32_t exactRows;  // rows that libtiff reads alike
    std::size_t strip;        // the strip and its row that the PDF readers show
    std::uint32_t row;
    std::vector<std::uint32_t> changes;
  };
  const Case cases[] = {
      {"testfax4.tiff", 235, 0, 235, {306, 309, 311, 324, 346, 356, 363, 366, 372, 374, 393, 405}},
      {"testfax3_bug54_1dnoEOL.tif", 74, 3, 0, {837, 849}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LibtiffImage img;
    NEED_CORPUS(ReadWithLibtiff(imgtest::CorpusDir() + "/images/tiff/libtiff/" + c.file, img));
    const std::vector<Decoded> strips = DecodeStrips(img);
    Bytes all;
    for (const Decoded& d : strips) {
      ASSERT_EQ(d.rc, 0);
      all.insert(all.end(), d.rows.begin(), d.rows.end());
    }
    EXPECT_EQ(FirstDifferentRow(all, img.pixels, 0, c.exactRows), -1);
    std::vector<std::uint32_t> changes = Changes(strips.at(c.strip).rows, img.width, c.row);
    changes.resize(std::min(changes.size(), c.changes.size()));
    EXPECT_EQ(changes, c.changes);
  }
}

// Raw Group 3 data without a container, as fax modems deliver it: 1728
// pixels a line, the number of lines known only from the data.
TEST(CCITTDecoder, RawGroup3FileDecodesLikeLibtiff) {
  const Bytes raw = imgtest::ReadFile(imgtest::CorpusDir() + "/images/ccitt/miniswhite-1c-1b.g3");
  NEED_CORPUS(!raw.empty());
  FaxParams p = Params(0, 1728);
  p.EndOfLine = 1;
  const Decoded d = Decode(raw, 1728, 0, p);
  ASSERT_EQ(d.rc, 0);
  const std::uint32_t rows = static_cast<std::uint32_t>(d.rows.size() / 216);
  ASSERT_GT(rows, 1000u);
  // libtiff reads the same bytes as the strip of a Group 3 TIFF.
  const std::string path = TmpFile("raw_g3.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1728);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, 0);
  TIFFWriteRawStrip(tif, 0, const_cast<std::uint8_t*>(raw.data()), static_cast<tmsize_t>(raw.size()));
  TIFFClose(tif);
  LibtiffImage img;
  ASSERT_TRUE(ReadWithLibtiff(path, img));
  EXPECT_EQ(FirstDifferentRow(d.rows, img.pixels), -1);
}

TEST(CCITTDecoder, DamagedCorpusFaxDecodesWithinItsRows) {
  LibtiffImage img;
  NEED_CORPUS(ReadWithLibtiff(
      imgtest::CorpusDir() + "/images/tiff/damaged/libtiff-testfax3_bug_513.tiff", img));
  for (std::int32_t k : {0, 1, -1}) {
    const Decoded d = Decode(img.strips.at(0), static_cast<std::int32_t>(img.width),
                             static_cast<std::int32_t>(img.height), Params(k, static_cast<std::int32_t>(img.width)));
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.rows.size(), static_cast<std::size_t>((img.width + 7) / 8) * img.height);
  }
}

// --- Parameters ---------------------------------------------------------------

TEST(CCITTDecoder, EndOfLineDataDecodesLikeDataWithoutEOLs) {
  const Picture pic = MakePicture(300, 20, 3);
  const Bytes withEOL = CodeWithLibtiff(pic, {COMPRESSION_CCITTFAX3, 0, -1});
  const Bytes without = CodeWithLibtiff(pic, {COMPRESSION_CCITTFAX3, 0, FAXMODE_NOEOL});
  ASSERT_GT(withEOL.size(), without.size());
  FaxParams p = Params(0, 300);
  const Decoded a = Decode(without, 300, 20, p);
  p.EndOfLine = 1;
  const Decoded b = Decode(withEOL, 300, 20, p);
  ASSERT_EQ(a.rc, 0);
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(FirstDifferentRow(b.rows, pic), -1);
}

// Bits damaged inside one line: with EOLs required the decoder finds the
// next EOL and every other line is exact.
TEST(CCITTDecoder, DamagedLineWithEndOfLineResynchronisesOnTheNextEOL) {
  const Picture pic = MakePicture(500, 30, 9);
  Bytes coded = CodeWithLibtiff(pic, {COMPRESSION_CCITTFAX3, 0, -1});
  // Where each line starts: after its EOL (eleven zeros and a one).
  std::vector<std::size_t> starts;
  auto bitAt = [&](std::size_t i) { return (coded[i >> 3] >> (7 - (i & 7))) & 1; };
  for (std::size_t bit = 0, zeros = 0; bit < coded.size() * 8; ++bit) {
    if (bitAt(bit)) {
      if (zeros >= 11) starts.push_back(bit + 1);
      zeros = 0;
    } else {
      ++zeros;
    }
  }
  ASSERT_GE(starts.size(), 30u);
  // A long line in the middle, damaged well inside it.
  std::size_t line = 12;
  while (starts[line + 1] - starts[line] < 100) ++line;
  ASSERT_LT(line, 29u);
  for (std::size_t i = starts[line] + 5; i < starts[line] + 40; i += 3)
    coded[i >> 3] ^= static_cast<std::uint8_t>(0x80 >> (i & 7));
  FaxParams p = Params(0, 500);
  p.EndOfLine = 1;
  const Decoded d = Decode(coded, 500, 30, p);
  ASSERT_EQ(d.rc, 0);
  const std::size_t stride = pic.Stride();
  EXPECT_EQ(FirstDifferentRow(d.rows, pic, 0, static_cast<std::uint32_t>(line)), -1);
  EXPECT_NE(FirstDifferentRow(d.rows, pic, 0, static_cast<std::uint32_t>(line + 1)), -1);
  EXPECT_EQ(FirstDifferentRow(Bytes(d.rows.begin() + static_cast<std::ptrdiff_t>((line + 1) * stride), d.rows.end()),
                              pic, static_cast<std::uint32_t>(line + 1)),
            -1);
}

TEST(CCITTDecoder, EncodedByteAlignSkipsToTheNextByteAfterEveryLine) {
  const Picture pic = MakePicture(211, 25, 4);
  const Bytes aligned = CodeWithLibtiff(pic, {COMPRESSION_CCITTRLE, 0, -1});
  FaxParams p = Params(0, 211);
  const Decoded off = Decode(aligned, 211, 25, p);
  p.EncodedByteAlign = 1;
  const Decoded on = Decode(aligned, 211, 25, p);
  ASSERT_EQ(on.rc, 0);
  EXPECT_EQ(FirstDifferentRow(on.rows, pic), -1);
  EXPECT_NE(FirstDifferentRow(off.rows, pic), -1);
}

TEST(CCITTDecoder, BlackIs1FlipsTheSenseAndFillsWithZeros) {
  const Picture pic = MakePicture(64, 10, 2);
  const Bytes coded = CodeWithLibtiff(pic, {COMPRESSION_CCITTFAX4, 0, -1});
  FaxParams p = Params(-1, 64);
  const Decoded plain = Decode(coded, 64, 12, p);
  p.BlackIs1 = 1;
  const Decoded flipped = Decode(coded, 64, 12, p);
  ASSERT_EQ(plain.rc, 0);
  ASSERT_EQ(flipped.rc, 0);
  EXPECT_FALSE(plain.invert);
  EXPECT_TRUE(flipped.invert);
  // The coded rows agree; the two missing rows are fill rows.
  EXPECT_TRUE(std::equal(plain.rows.begin(), plain.rows.begin() + 80, flipped.rows.begin()));
  EXPECT_EQ(Bytes(plain.rows.begin() + 80, plain.rows.end()), Bytes(16, 0xFF));
  EXPECT_EQ(Bytes(flipped.rows.begin() + 80, flipped.rows.end()), Bytes(16, 0x00));
}

TEST(CCITTDecoder, RowsLimitsTheDecodedLines) {
  const Picture pic = MakePicture(100, 20, 6);
  const Bytes coded = CodeWithLibtiff(pic, {COMPRESSION_CCITTFAX4, 0, -1});
  FaxParams p = Params(-1, 100);
  p.Rows = 8;
  const Decoded fewer = Decode(coded, 100, 20, p);
  ASSERT_EQ(fewer.rc, 0);
  ASSERT_EQ(fewer.rows.size(), 13u * 20);
  EXPECT_EQ(FirstDifferentRow(fewer.rows, pic, 0, 8), -1);
  EXPECT_EQ(Bytes(fewer.rows.begin() + 13 * 8, fewer.rows.end()), Bytes(13 * 12, 0xFF));
  // Rows beyond the caller's rows are not decoded.
  p.Rows = 50;
  const Decoded capped = Decode(coded, 100, 5, p);
  ASSERT_EQ(capped.rc, 0);
  EXPECT_EQ(capped.rows.size(), 13u * 5);
  // Without rows from anyone the lines run to the end of the data (EOFB).
  p.Rows = 0;
  Bytes trailing = coded;
  trailing.insert(trailing.end(), {0xAA, 0x55, 0xFF, 0x12});  // not image data
  const Decoded open = Decode(trailing, 100, 0, p);
  ASSERT_EQ(open.rc, 0);
  EXPECT_EQ(open.rows.size(), 13u * 20);
  EXPECT_EQ(FirstDifferentRow(open.rows, pic), -1);
}

TEST(CCITTDecoder, PeekBeyondTheDataPadsWithZeroBits) {
  const std::uint8_t data[] = {0xFF};
  CCCITTFaxSlDecoder dec;
  dec.SetData(data, 1);
  dec.SkipBits(1);
  EXPECT_EQ(dec.PeekBits(12, -1), 0xFE0);
  EXPECT_EQ(dec.Flags() & CCCITTFaxSlDecoder::ffLineError, 0u);
  dec.SkipBits(12);
  EXPECT_TRUE(dec.DataEnded());
  EXPECT_EQ(dec.PeekBits(12, -1), -1);
  EXPECT_NE(dec.Flags() & CCCITTFaxSlDecoder::ffLineError, 0u);
}

// The line decoder alone, as the MMR regions of JBIG2 drive it.
TEST(CCITTDecoder, HorizontalModeWithTwoEmptyRunsAddsNoChange) {
  // Horizontal (001), white 0 (00110101), black 0 (0000110111), V0 (1).
  const std::uint8_t data[] = {0x26, 0xA1, 0xBC};
  CCCITTFaxSlDecoder dec;
  dec.Reset();
  dec.SetData(data, sizeof(data));
  dec.StartLines(16);
  ASSERT_EQ(dec.DecodeLine2D(16), 0);
  ASSERT_EQ(dec.Changes(), 1);
  EXPECT_EQ(dec.CodingLine()[0], 0);
  EXPECT_EQ(dec.CodingLine()[1], 16);
  std::uint8_t row[2] = {};
  dec.WriteLine(row, 16);
  EXPECT_EQ(row[0], 0xFF);
  EXPECT_EQ(row[1], 0xFF);
  // Only zero bits remain: no mode code, the line fails.
  EXPECT_EQ(dec.DecodeLine2D(16), -1);
}

// --- Damaged data -------------------------------------------------------------

TEST(CCITTDecoder, TruncatedDataKeepsItsLinesAndFillsTheRest) {
  const Picture pic = MakePicture(640, 60, 8);
  for (const CodingCase& c : kCodings) {
    SCOPED_TRACE(c.name);
    const Bytes coded = CodeWithLibtiff(pic, c.coding);
    const Bytes half(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(coded.size() / 2));
    FaxParams p = Params(c.k, 640);
    p.EncodedByteAlign = c.byteAlign;
    const Decoded d = Decode(half, 640, 60, p);
    ASSERT_EQ(d.rc, 0);
    ASSERT_EQ(d.rows.size(), 80u * 60);
    // The first lines are exact and the last rows are white fill.
    EXPECT_EQ(FirstDifferentRow(d.rows, pic, 0, 10), -1);
    EXPECT_EQ(Bytes(d.rows.end() - 80 * 10, d.rows.end()), Bytes(80 * 10, 0xFF));
  }
}

TEST(CCITTDecoder, GarbageNeverReadsOutsideItsDataOrRows) {
  std::uint32_t s = 99;
  for (int round = 0; round < 200; ++round) {
    Bytes junk(static_cast<std::size_t>(round % 37));
    for (auto& b : junk) {
      s = s * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(s >> 16);
    }
    FaxParams p = Params(round % 3 - 1, 0);
    p.EncodedByteAlign = round & 1;
    p.EndOfLine = (round >> 1) & 1;
    p.BlackIs1 = (round >> 2) & 1;
    p.EndOfBlock = (round >> 3) & 1;
    const std::int32_t width = 1 + round * 7;
    const Decoded d = Decode(junk, width, 9, p);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.rows.size(), static_cast<std::size_t>((width + 7) / 8) * 9);
    EXPECT_LE(d.consumed, junk.size());
  }
}

TEST(CCITTDecoder, ImpossibleSizesAreClearErrors) {
  const Bytes tiny = {0x80, 0x00, 0x40};
  // No width, or Columns wider than the rows.
  EXPECT_EQ(Decode(tiny, 0, 10, Params(-1, 0)).rc, ImgErr::ReadingImage);
  EXPECT_EQ(Decode(tiny, 16, 10, Params(-1, 17)).rc, ImgErr::ReadingImage);
  // A huge picture from three bytes.
  EXPECT_EQ(Decode(tiny, 1 << 29, 1 << 20, Params(-1, 0)).rc, ImgErr::ReadingImage);
  EXPECT_EQ(Decode(tiny, 100000, 1000000, Params(-1, 0)).rc, ImgErr::ReadingImage);
  // Lines until the data ends, and no line in the data: an error, no rows.
  const Decoded none = Decode(Bytes{0x00, 0x00}, 100, 0, Params(-1, 0));
  EXPECT_EQ(none.rc, ImgErr::ReadingImage);
  EXPECT_TRUE(none.rows.empty());
  // A wide line from little data is fine and costs no line arrays of its width.
  const Decoded wide = Decode(tiny, 1 << 24, 2, Params(-1, 0));
  ASSERT_EQ(wide.rc, 0);
  EXPECT_EQ(wide.rows.size(), 2u << 21);
}

} // namespace

}  // namespace ccitt_decoder_test
