// Fax data through the image-data decoding of the filter layer and through
// the image records of created images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fax_test_util.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_stream.h"
#include "foundation/drv_stream_errors.h"
#include "image/image_errors.h"
#include "tarvoni/images/insert_test_util.h"
#include "tarvoni/images/pdf_image.h"

namespace ccitt_filter_test {

using namespace faxtest;
namespace ImgErr = DOCDRV::ImgErr;

namespace {

std::string Hex(const Bytes& data) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof(buf), "%02X", data[i]);
    out += buf;
    if (i % 32 == 31) out += '\n';
  }
  return out + ">";
}

DOCDRV::CCCITTDecodeParams* NewParams(std::int32_t k, std::int32_t columns, bool blackIs1) {
  auto* p = new DOCDRV::CCCITTDecodeParams();
  p->K = k;
  p->Columns = columns;
  p->BlackIs1 = blackIs1;
  return p;
}

TEST(CCITTFilter, FaxDataBehindASCIIHexDecodesThroughDecodeStream) {
  DOCDRV::InstallCCITTFilterDecoder();
  const Picture pic = MakePicture(203, 17, 12);
  const Bytes coded = CodeWithLibtiff(pic, {COMPRESSION_CCITTFAX4, 0, -1});
  for (bool blackIs1 : {false, true}) {
    SCOPED_TRACE(blackIs1);
    std::string hex = Hex(coded);
    const std::size_t hexLength = hex.size();
    hex += " EI more content";  // an inline image ends where the hex data ends
    DOCDRV::CFilterList chain;
    chain.Append(DOCDRV::dfASCIIHexDecode);
    chain.Append(DOCDRV::dfCCITTFaxDecode, NewParams(-1, 203, blackIs1));
    DOCDRV::TDecodeBuffer r;
    r.Data = reinterpret_cast<std::uint8_t*>(hex.data());
    r.Size = static_cast<std::uint32_t>(hex.size());
    r.Width = 203;
    r.Height = 17;
    r.Bits = 1;
    r.ColorModel = DOCDRV::csDeviceGray;
    bool owned = false, tableOwned = false;
    const std::int32_t rc = DOCDRV::DecodeStream(r, 0, owned, tableOwned, chain, true);
    EXPECT_GT(rc, 0);  // the hex data's length
    EXPECT_LE(rc, static_cast<std::int32_t>(hexLength));
    ASSERT_TRUE(owned);
    EXPECT_EQ(r.StopCode, 0u);
    EXPECT_EQ(r.Size, 26u * 17);
    EXPECT_EQ(r.Invert, blackIs1);
    EXPECT_EQ(FirstDifferentRow(Bytes(r.Data, r.Data + r.Size), pic), -1);
    // Marked entries are done with.
    EXPECT_EQ(chain.Head()->Code, DOCDRV::dfNone);
    EXPECT_EQ(chain.Head()->Next->Code, DOCDRV::dfNone);
    std::free(r.Data);
  }
}

TEST(CCITTFilter, UndecodableFaxDataIsAnErrorAndLeavesNothingOwned) {
  DOCDRV::InstallCCITTFilterDecoder();
  std::string hex = "00112233>";
  DOCDRV::CFilterList chain;
  chain.Append(DOCDRV::dfASCIIHexDecode);
  chain.Append(DOCDRV::dfCCITTFaxDecode, NewParams(-1, 0, false));
  DOCDRV::TDecodeBuffer r;
  r.Data = reinterpret_cast<std::uint8_t*>(hex.data());
  r.Size = static_cast<std::uint32_t>(hex.size());
  r.Width = 0;  // no width from the image: nothing to decode into
  r.Height = 4;
  bool owned = false, tableOwned = false;
  EXPECT_EQ(DOCDRV::DecodeStream(r, 0, owned, tableOwned, chain, false), ImgErr::ReadingImage);
  // The hex decoder's buffer went to the fax decoder, which released it.
  EXPECT_FALSE(owned);
  EXPECT_EQ(r.Data, nullptr);
}

// A 1-bit TIFF written by libtiff: the engine keeps its bits and its
// photometric as the pixel buffer's MinIsWhite.
std::string WriteBitTiff(const Picture& pic, std::uint16_t photometric, const std::string& name) {
  const std::string path = TmpFile(name);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, pic.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, pic.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, pic.height);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  Bytes row(pic.Stride());
  for (std::uint32_t y = 0; y < pic.height; ++y) {
    std::copy(pic.Row(y), pic.Row(y) + pic.Stride(), row.begin());
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  TIFFClose(tif);
  return path;
}

TEST(CCITTFilter, CreatedFaxImagesDecodeIntoTheirRecordAsTheirSourceBits) {
  const Picture pic = MakePicture(301, 45, 21);
  for (std::uint16_t photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
    const std::string file = WriteBitTiff(pic, photometric, "fax_source_" + std::to_string(photometric) + ".tif");
    inserttest::PageDocument doc("fax_record_" + std::to_string(photometric) + ".pdf");
    ASSERT_TRUE(doc.Begin(400, 400));
    // Flate keeps the pixel buffer's bits as they are: the reference.
    Tarvoni::SetCompressionFilter(doc.pdf, 0);
    const std::int32_t hFlate = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 0, 0, file.c_str(), 1);
    ASSERT_GE(hFlate, 0) << doc.Error();
    Tarvoni::TPDFImage ref{};
    ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, static_cast<std::uint32_t>(hFlate), Tarvoni::pfDecomprAllImages, &ref), 1);
    ASSERT_EQ(ref.Filter, 0);
    ASSERT_EQ(ref.BitsPerPixel, 1);
    const Bytes refRows(static_cast<const std::uint8_t*>(ref.Buffer),
                        static_cast<const std::uint8_t*>(ref.Buffer) + ref.BufSize);
    const std::int32_t refMinIsWhite = ref.MinIsWhite;
    // The engine keeps 1-bit pixels with white as 1: a min-is-white TIFF's
    // bits are turned over. (FirstDifferentRow compares white-is-1 rows
    // with black-is-1 pictures.)
    EXPECT_EQ(refMinIsWhite, 0);
    Picture blackIs1 = pic;
    if (photometric == PHOTOMETRIC_MINISBLACK)
      for (auto& b : blackIs1.bits) b = static_cast<std::uint8_t>(~b);
    EXPECT_EQ(FirstDifferentRow(refRows, blackIs1), -1);

    for (std::int32_t filter : {2, 3}) {  // CCITT Group 3, Group 4
      SCOPED_TRACE(std::to_string(photometric) + " filter " + std::to_string(filter));
      // A file of its own: an image file inserted again is the same image.
      const std::string copy = WriteBitTiff(pic, photometric, "fax_source_" + std::to_string(filter) + ".tif");
      Tarvoni::SetCompressionFilter(doc.pdf, filter);
      const std::int32_t h = Tarvoni::InsertImageExA(doc.pdf, 0, 0, 0, 0, copy.c_str(), 1);
      ASSERT_GE(h, 0) << doc.Error();
      Tarvoni::TPDFImage rec{};
      ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, static_cast<std::uint32_t>(h), Tarvoni::pfImageInfoOnly, &rec), 1);
      EXPECT_EQ(rec.Filter, 3);  // a description only: the fax data stays encoded
      rec = Tarvoni::TPDFImage{};
      ASSERT_EQ(Tarvoni::GetImageObj(doc.pdf, static_cast<std::uint32_t>(h), Tarvoni::pfDecomprAllImages, &rec), 1)
          << doc.Error();
      EXPECT_EQ(rec.Filter, 0);
      EXPECT_EQ(rec.OrgFilter, 3);
      EXPECT_EQ(rec.BitsPerPixel, 1);
      EXPECT_EQ(rec.ColorSpace, 2);
      EXPECT_EQ(rec.ScanLineLength, 38);
      EXPECT_EQ(rec.MinIsWhite, refMinIsWhite);
      ASSERT_EQ(rec.BufSize, 38u * 45);
      const Bytes rows(static_cast<const std::uint8_t*>(rec.Buffer),
                       static_cast<const std::uint8_t*>(rec.Buffer) + rec.BufSize);
      EXPECT_EQ(FirstDifferentRow(rows, blackIs1), -1);
    }
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(inserttest::QpdfCheck(doc.path, &out)) << out;
  }
}

} // namespace

}  // namespace ccitt_filter_test
