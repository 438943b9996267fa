#include <gtest/gtest.h>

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
    ASSERT_EQ(enc.EncodeRows(r, pxfRGB, cfLZW, 1, 0), 0);
    ASSERT_EQ(enc.EncodeRows(r, pxfRGB, cfFlate, 1, 0), 0);
    ASSERT_EQ(enc.Finish(), 0);
    EXPECT_EQ(sink.Close(), 0);
  }
  {
    CFileSink sink;
    ASSERT_EQ(sink.Open(j2k.c_str()), 0);
    CJP2Encoder enc(sink);
    ASSERT_EQ(enc.EncodeRows(r, pxfRGB, 7, 1, 0), 0);
  }
  ASSERT_INSTALLED(HaveTool("tiffinfo"), "libtiff-tools (tiffinfo)");
  const auto out =
      imgtest::RunCommand("tiffinfo '" + tif + "' 2>&1 | grep -c 'Image Width: 16 Image Length: 8'");
  EXPECT_EQ(std::string(out.begin(), out.end()), "2\n");
  ASSERT_INSTALLED(HaveTool("opj_decompress"), "libopenjp2-tools (opj_decompress)");
  const std::string ppm = TmpPath("out.ppm");
  imgtest::RunCommand("opj_decompress -i '" + j2k + "' -o '" + ppm + "' >/dev/null 2>&1");
  imgtest::RGBImage img;
  ASSERT_TRUE(imgtest::ParsePNM(imgtest::ReadFile(ppm), img));
  EXPECT_EQ(img.pixels, pixels);
  CFileSink bad;
  EXPECT_EQ(bad.Open("/nonexistent-folder/x.tif"), ImgErr::CannotOpenFile);
  EXPECT_EQ(bad.Write("x", 1), 0u);
}

}  // namespace file_sink_test
