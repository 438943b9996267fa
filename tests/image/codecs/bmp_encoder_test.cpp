/*
 * Lays out one 2 x 2 picture in four ways in memory, encodes each with CBMPEncoder into a memory
 * sink, and compares the colours bmptopnm reads from the written file with the originals. An
 * outside reader is used so that an error shared by the project's own encoder and decoder cannot
 * hide.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "image/encoder.h"
#include "codec_test_util.h"
#include "test_requirements.h"

namespace bmp_encoder_test {

using namespace DOCDRV;
using namespace img2;

// Pixel buffers in each component order the BMP writer accepts show the
// same colours in netpbm's reader.
TEST(BmpEncoder, RgbBuffersKeepTheirColoursInEveryComponentOrder) {
  ASSERT_INSTALLED(HaveTool("bmptopnm"), "netpbm (bmptopnm)");
  const Bytes expected = {255, 0, 0, 0, 128, 0, 0, 0, 255, 10, 20, 30};  // 2 x 2, R,G,B
  struct Case {
    const char* name;
    std::uint16_t bpp;
    bool bgr;
  };
  const Case cases[] = {{"rgb24", 24, false}, {"bgr24", 24, true}, {"rgb32", 32, false}, {"bgr32", 32, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stride is 6 bytes at 24 bits and 8 at 32. BMP rows end on a multiple of 4 bytes, so the
    // 24-bit cases also need row padding from the encoder.
    const std::uint32_t bytesPerPixel = c.bpp / 8, stride = 2 * bytesPerPixel;
    std::uint32_t size = stride * 2;
    auto* data = static_cast<std::uint8_t*>(std::malloc(size));
    for (std::uint32_t i = 0; i < 4; ++i) {
      std::uint8_t* p = data + i * bytesPerPixel;
      const std::uint8_t* rgb = expected.data() + 3 * i;
      p[0] = c.bgr ? rgb[2] : rgb[0];
      p[1] = rgb[1];
      p[2] = c.bgr ? rgb[0] : rgb[2];
      // A nonzero filler shows up in the comparison if it is ever taken for a colour.
      if (bytesPerPixel == 4) p[3] = 0x5A;  // carries nothing
    }
    CImageBuffer buffer;
    std::uint8_t* palette = nullptr;
    buffer.AttachBits(data, size, false, 2, 2, static_cast<std::int32_t>(stride), c.bpp, c.bgr, false, 0,
                      palette, 0, false);
    CMemorySink sink;
    CBMPEncoder encoder(sink);
    ASSERT_EQ(encoder.EncodeImage(buffer, 0, 0, 0), 0);
    const std::string path = TmpPath(std::string(c.name) + ".bmp");
    imgtest::WriteFile(path, Bytes(sink.GetBuffer(), sink.GetBuffer() + sink.GetSize()));
    imgtest::RGBImage image;
    ASSERT_TRUE(imgtest::ParsePNM(imgtest::RunCommand("bmptopnm '" + path + "' 2>/dev/null"), image));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.pixels, expected);
  }
}

} // namespace bmp_encoder_test
