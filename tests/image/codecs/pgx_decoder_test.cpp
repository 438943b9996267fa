#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codec_test_util.h"
#include "image/image_errors.h"
#include "image/image_format.h"
#include "image/pgx_decoder.h"

namespace pgx_decoder_test {

using namespace DOCDRV;
using namespace img2;

namespace {

Bytes File(const std::string& header, const Bytes& samples) {
  Bytes f(header.begin(), header.end());
  f.insert(f.end(), samples.begin(), samples.end());
  return f;
}

Bytes Row(const Decoded& d, std::int32_t r, std::size_t n) { return Bytes(d.buf.Row(r), d.buf.Row(r) + n); }

} // namespace

TEST(PgxDecoder, SamplesByteOrdersAndPrecisions) {
  const struct {
    const char* what;
    Bytes file;
    std::uint16_t bits;
    Bytes row0, row1;
  } kCases[] = {
      {"8-bit, 4 x 3", File("PG ML + 8 4 3\n", {0, 64, 128, 255, 1, 2, 3, 4, 9, 9, 9, 9}), 8, {0, 64, 128, 255},
       {1, 2, 3, 4}},
      {"12-bit big-endian without sign", File("PG ML 12 2 2\n", {0x0F, 0xFF, 0x08, 0x00, 0, 0x10, 0, 0}), 8,
       {0xFF, 0x80}, {0x01, 0x00}},
      {"16-bit little-endian", File("PG LM +16 2 2\n", {0xFF, 0xFF, 0x00, 0x80, 0x34, 0x12, 0, 0}), 8,
       {0xFF, 0x80}, {0x12, 0x00}},
      {"signed 8-bit takes the samples as they are", File("PG ML - 8 2 2\r\n", {0x7F, 0xFF, 1, 0x80}), 8,
       {0x7F, 0xFF}, {0x01, 0x80}},
      {"1-bit rows packed from the high bit", File("PG ML + 1 10 2\n", {1, 0, 1, 1, 0, 0, 0, 0, 0, 1,
                                                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       1, {0xB0, 0x40}, {0x00, 0x00}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    CByteSource probe(c.file.data(), c.file.size());
    EXPECT_EQ(DetectImageFormat(probe), iffPGX);
    CPGXDecoder dec;
    Decoded d;
    DecodeInto(dec, c.file, d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.buf.BitsPerPixel(), c.bits);
    EXPECT_EQ(Row(d, 0, c.row0.size()), c.row0);
    EXPECT_EQ(Row(d, 1, c.row1.size()), c.row1);
  }
}

TEST(PgxDecoder, DamagedFilesAreRefused) {
  const struct {
    const char* what;
    Bytes file;
    std::int32_t rc;
  } kCases[] = {
      {"samples cut short", File("PG ML + 8 4 3\n", {1, 2, 3}), ImgErr::ReadingImage},
      {"two bytes a sample cut short", File("PG ML + 12 2 1\n", {1, 2, 3}), ImgErr::ReadingImage},
      {"no line end", File("PG ML + 8 4 3", {}), ImgErr::ReadingImage},
      {"zero width", File("PG ML + 8 0 3\n", {}), ImgErr::ReadingImage},
      {"width beyond 32 bits", File("PG ML + 8 99999999999 3\n", {}), ImgErr::ReadingImage},
      {"no byte order", File("PG XY + 8 1 1\n", {0}), ImgErr::UnsupportedFormat},
      {"precision 2", File("PG ML + 2 1 1\n", {0}), ImgErr::UnsupportedDepth},
      {"precision 24", File("PG ML + 24 1 1\n", {0, 0, 0, 0}), ImgErr::UnsupportedDepth},
      {"huge image", File("PG ML + 8 65536 65536\n", {0}), ImgErr::ReadingImage},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    CPGXDecoder dec;
    Decoded d;
    DecodeInto(dec, c.file, d);
    EXPECT_EQ(d.rc, c.rc);
  }
}

} // namespace pgx_decoder_test
