/*
 * Encodes raster rows through a CFileSink and judges the files by independent means: tiffinfo and
 * opj_decompress for TIFF and JPEG 2000, and the bytes collected by a CMemorySink for BMP. A sink
 * is opened first, an encoder then writes through it, and the file is read after both have gone
 * out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/encoder.h"
#include "image/file_sink.h"
#include "image/image_errors.h"
#include "image/jp2_codec.h"
#include "image/tiff_codec.h"
#include "codec_test_util.h"
#include "test_requirements.h"

namespace file_sink_test {

using namespace DOCDRV;
using namespace img2;

TEST(FileSink, EncodersWriteFilesTheReferenceToolsRead) {
  Bytes pixels(16 * 8 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 11);
  std::vector<const std::uint8_t*> rows;
  // Rows are 16 * 3 = 48 bytes apart. TRasterRows receives plain pointers, so both vectors must
  // stay alive and unresized while encoding.
  for (int y = 0; y < 8; ++y) rows.push_back(pixels.data() + 48 * y);
  TRasterRows r;
  r.Rows = rows.data();
  r.Width = 16;
  r.Height = 8;
  r.Stride = 48;
  const std::string tif = TmpPath("out.tif"), j2k = TmpPath("out.j2k");
  {
    CFileSink sink;
    ASSERT_EQ(sink.Open(tif.c_str()), 0);
    CTIFEncoder enc(sink);
    // Each EncodeRows call adds a page, here with two different codings. Finish comes after the
    // last page and before the sink is closed.
    ASSERT_EQ(enc.EncodeRows(r, pxfRGB, cfLZW, 1, 0), 0);
    ASSERT_EQ(enc.EncodeRows(r, pxfRGB, cfFlate, 1, 0), 0);
    ASSERT_EQ(enc.Finish(), 0);
    EXPECT_EQ(sink.Close(), 0);
  }
  {
    CFileSink sink;
    ASSERT_EQ(sink.Open(j2k.c_str()), 0);
    // Declared after the sink, so it is destroyed before the sink it writes to.
    CJP2Encoder enc(sink);
    ASSERT_EQ(enc.EncodeRows(r, pxfRGB, 7, 1, 0), 0);
  }
  ASSERT_INSTALLED(HaveTool("tiffinfo"), "libtiff-tools (tiffinfo)");
  // grep counts the lines that carry both dimensions, one for each page, hence the expected 2.
  const auto out =
      imgtest::RunCommand("tiffinfo '" + tif + "' 2>&1 | grep -c 'Image Width: 16 Image Length: 8'");
  EXPECT_EQ(std::string(out.begin(), out.end()), "2\n");
  ASSERT_INSTALLED(HaveTool("opj_decompress"), "libopenjp2-tools (opj_decompress)");
  const std::string ppm = TmpPath("out.ppm");
  imgtest::RunCommand("opj_decompress -i '" + j2k + "' -o '" + ppm + "' >/dev/null 2>&1");
  imgtest::RGBImage img;
  ASSERT_TRUE(imgtest::ParsePNM(imgtest::ReadFile(ppm), img));
  // Exact equality is asked for, so this JPEG 2000 setting has to be lossless.
  EXPECT_EQ(img.pixels, pixels);
  CFileSink bad;
  EXPECT_EQ(bad.Open("/nonexistent-folder/x.tif"), ImgErr::CannotOpenFile);
  // A sink whose Open failed must accept no bytes and report 0 written.
  EXPECT_EQ(bad.Write("x", 1), 0u);
}

// A picture larger than the file buffer, with rows that need padding and
// rows that need none: the file holds the bytes the encoder writes into
// memory. The second, smaller picture replaces the first in the same file,
// which must end where the new picture ends.
TEST(FileSink, BMPRowsWrittenStraightToTheFileEqualTheBytesInMemory) {
  // 400 pixels make 1200 bytes, a multiple of 4, so no padding is needed; 13 pixels make 39 and
  // are padded to 40. The large width must come first for leftover bytes to show.
  for (std::uint32_t width : {400u, 13u}) {
    const std::uint32_t height = 1100, stride = width * 3;
    Bytes pixels(std::size_t(stride) * height);
    // i * 7 alone repeats every 256 bytes. The slow second term breaks that period, so misplaced
    // blocks are noticed.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 977);
    std::vector<const std::uint8_t*> rows;
    for (std::uint32_t y = 0; y < height; ++y) rows.push_back(pixels.data() + std::size_t(stride) * y);
    TRasterRows r;
    r.Rows = rows.data();
    r.Width = width;
    r.Height = height;
    r.Stride = static_cast<std::int32_t>(stride);
    CMemorySink memory;
    {
      CBMPEncoder enc(memory);
      ASSERT_EQ(enc.EncodeRows(r, pxfBGR, 0, 3, 0), 0);
    }
    const std::string bmp = TmpPath("rows.bmp");
    {
      CFileSink sink;
      ASSERT_EQ(sink.Open(bmp.c_str()), 0);
      CBMPEncoder enc(sink);
      ASSERT_EQ(enc.EncodeRows(r, pxfBGR, 0, 3, 0), 0);
      ASSERT_EQ(sink.Close(), 0);
    }
    const Bytes file = imgtest::ReadFile(bmp);
    // Must stop the test on a mismatch, because std::equal below reads as many bytes from memory
    // as the file holds.
    ASSERT_EQ(file.size(), memory.GetSize()) << width;
    EXPECT_TRUE(std::equal(file.begin(), file.end(), memory.GetBuffer())) << width;
  }
}

}  // namespace file_sink_test
