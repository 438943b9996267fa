/*
 * Encodes patterned 1-bit buffers with CCCITTFaxEncoder and checks the result by a round trip: the
 * coded bytes are put into a new TIFF, decoded by CTIFDecoder and compared bit by bit with the
 * source. Further tests compare the output for both values of the white flag and check that
 * refused input leaves the sink empty.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>

#include "image/image_errors.h"
#include "image/tiff_codec.h"
#include "codec_test_util.h"

namespace ccitt_encoder_test {

using namespace DOCDRV;
using namespace img2;

namespace {

// A 1-bit buffer of w x h with a pattern of runs.
void MakeBits(CImageBuffer& buf, std::uint32_t w, std::uint32_t h, std::uint8_t minIsWhite) {
  // Rounds up to whole bytes: 203 pixels take 26 bytes, of which the last holds 3 pixels and 5
  // unused bits.
  const std::uint32_t stride = (w + 7) / 8;
  std::uint32_t size = stride * h;
  auto* data = static_cast<std::uint8_t*>(std::malloc(size));
  // Three of every seven bytes are solid 0xFF for long runs, the others are mixed bits for short
  // ones. The index runs on over row ends, so with 26-byte rows the pattern shifts from row to
  // row.
  for (std::uint32_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>((i % 7 < 3) ? 0xFF : (i * 13) & 0xF3);
  std::uint8_t* pal = nullptr;
  buf.AttachBits(data, size, false, w, h, static_cast<std::int32_t>(stride), 1, false, false, minIsWhite, pal,
                 0, false);
}

// Wraps coded data in a TIFF of its own so that libtiff decodes it.
Bytes WrapInTiff(const Bytes& coded, std::uint32_t w, std::uint32_t h, std::int32_t filter) {
  const std::string path = TmpPath("fax.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  // All rows go into one strip because the coded data is handed over as a single block.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, filter == cfCCITT3 ? COMPRESSION_CCITTFAX3 : COMPRESSION_CCITTFAX4);
  // Declares that fill bits bring each end-of-line code to a byte boundary. The two-dimensional
  // option is left unset, so the rows are declared as one-dimensionally coded.
  if (filter == cfCCITT3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
  // The raw call stores the bytes as they are; the normal strip call would compress them again.
  TIFFWriteRawStrip(tif, 0, const_cast<std::uint8_t*>(coded.data()), static_cast<tmsize_t>(coded.size()));
  TIFFClose(tif);
  return imgtest::ReadFile(path);
}

} // namespace

TEST(CCITTFaxEncoder, GroupThreeAndFourDecodeToTheStoredBits) {
  for (std::int32_t filter : {cfCCITT3, cfCCITT4}) {
    SCOPED_TRACE(filter);
    CImageBuffer buf;
    MakeBits(buf, 203, 37, 0);
    CMemorySink out;
    CCCITTFaxEncoder enc(out);
    ASSERT_EQ(enc.EncodeImage(buf, filter, 0, 0), 0);
    ASSERT_GT(out.GetSize(), 8u);
    EXPECT_TRUE(std::memcmp(out.GetBuffer(), "II*\0", 4) == 0 || std::memcmp(out.GetBuffer(), "MM\0*", 4) == 0);
    // Skips the 8-byte TIFF header checked above; the size assertion guarantees that something is
    // left after it.
    const Bytes coded(out.GetBuffer() + 8, out.GetBuffer() + out.GetSize());
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, WrapInTiff(coded, 203, 37, filter), d);
    ASSERT_EQ(d.rc, 0);
    // Compares pixels rather than bytes, so the 5 unused bits at each row end don't count. Pixel
    // 202 is in byte 25 at shift 5.
    for (std::int32_t r = 0; r < 37; ++r)
      for (std::uint32_t x = 0; x < 203; ++x)
        ASSERT_EQ((d.buf.Row(r)[x / 8] >> (7 - x % 8)) & 1, (buf.Row(r)[x / 8] >> (7 - x % 8)) & 1) << r << "," << x;
  }
}

TEST(CCITTFaxEncoder, MinIsWhiteFlagDoesNotChangeTheCodedData) {
  CImageBuffer a, b;
  MakeBits(a, 64, 9, 0);
  MakeBits(b, 64, 9, 1);
  CMemorySink outA, outB;
  CCCITTFaxEncoder encA(outA), encB(outB);
  ASSERT_EQ(encA.EncodeImage(a, cfCCITT4, 0, 0), 0);
  ASSERT_EQ(encB.EncodeImage(b, cfCCITT4, 0, 0), 0);
  EXPECT_EQ(Bytes(outA.GetBuffer(), outA.GetBuffer() + outA.GetSize()),
            Bytes(outB.GetBuffer(), outB.GetBuffer() + outB.GetSize()));
}

// One encoder and sink serve all three refusals, so the size check at the end shows that none of
// them wrote even a header.
TEST(CCITTFaxEncoder, RefusesOtherDepthsAndFilters) {
  CImageBuffer bits;
  MakeBits(bits, 16, 2, 0);
  CMemorySink out;
  CCCITTFaxEncoder enc(out);
  EXPECT_EQ(enc.EncodeImage(bits, cfFlate, 0, 0), ImgErr::EnumNotDefined);
  std::uint8_t* gray = static_cast<std::uint8_t*>(std::calloc(4, 1));
  std::uint32_t n = 4;
  std::uint8_t* pal = nullptr;
  CImageBuffer g;
  g.AttachBits(gray, n, false, 2, 2, 2, 8, false, false, 0, pal, 0, false);
  EXPECT_EQ(enc.EncodeImage(g, cfCCITT4, 0, 0), ImgErr::PixelFormatNotSupported);
  TRasterRows rows;
  EXPECT_EQ(enc.EncodeRows(rows, pxfGray, cfCCITT4, 0, 0), ImgErr::PixelFormatNotSupported);
  EXPECT_EQ(out.GetSize(), 0u);
}

}  // namespace ccitt_encoder_test
