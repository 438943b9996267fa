/*
 * Checks the JPEG and JPEG 2000 decoders with pictures encoded on the spot, by libjpeg in memory
 * and by the opj_compress tool through temporary files. JPEG rows are compared within a tolerance
 * because the coding loses detail; JPEG 2000 rows must match exactly. Other tests cover how Start
 * picks a reduced JPEG size, how row lengths are agreed through AcceptRowLength, and what comes of
 * cut, damaged or oversized data: either a failed start or fill rows of 0xFF.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/drv_decode_params.h"
#include "scanline_test_util.h"
#include "test_requirements.h"

namespace jpeg_jpx_scanline_test {

using namespace DOCDRV;
using namespace scanline_test;

namespace {

Bytes JpegEncode(const Bytes& pixels, std::uint32_t width, std::uint32_t height, int components,
                 bool progressive) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // through it. The standard one ends the process on a fatal error.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the output itself and may replace it as it grows, so out
  // and size are read only after jpeg_finish_compress.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults depend on the input color space, so that is set first. Quality and progression
  // come after, or the defaults would overwrite them.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < height) {
    // next_scanline is advanced by jpeg_write_scanlines, so it serves as both loop counter and row
    // index.
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + static_cast<std::size_t>(c.next_scanline) * width * components);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes data(out, out + size);
  // Destroying the compressor does not release the output buffer; it came from malloc and is freed
  // here after the copy.
  std::free(out);
  return data;
}

// Largest difference between a decoded row and the source row's first bytes.
int MaxDifference(const Bytes& row, const std::uint8_t* source) {
  int worst = 0;
  // The decoded row sets the length, so the source row may be longer, as in the test where 120
  // bytes are held against a 192-byte row. Going through int keeps negative differences intact.
  for (std::size_t i = 0; i < row.size(); ++i) worst = std::max(worst, std::abs(int(row[i]) - int(source[i])));
  return worst;
}

Bytes ReadFile(const std::string& path) {
  // A file that cannot be opened yields no bytes, so the result is empty.
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Encodes a PGM/PPM with the OpenJPEG command-line coder (lossless).
Bytes OpjCompress(const Bytes& pixels, std::uint32_t width, std::uint32_t height, int components,
                  const char* ext) {
  const std::string in = TempPath(std::string("scanline_jpx.") + (components == 1 ? "pgm" : "ppm"));
  // The extension tells the coder what to write: j2k for a bare code stream, jp2 for one wrapped
  // in boxes.
  const std::string out = TempPath(std::string("scanline_jpx.") + ext);
  {
    // The enclosing block closes the file, so all pixels are written out before the coder reads
    // it.
    std::ofstream f(in, std::ios::binary);
    f << (components == 1 ? "P5" : "P6") << "\n" << width << " " << height << "\n255\n";
    f.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  }
  // Without this, a file left from an earlier run could be taken for the new result.
  std::remove(out.c_str());
  const std::string cmd = "opj_compress -i '" + in + "' -o '" + out + "' -n 3 >/dev/null 2>&1";
  // An empty result stands for a tool that is absent or failed; the callers check for it with
  // ASSERT_INSTALLED.
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadFile(out);
}

} // namespace

TEST(JPEGScanline, RowsMatchTheSourceWithinTolerance) {
  const std::uint32_t width = 67, height = 45;
  for (int components : {1, 3}) {
    for (bool progressive : {false, true}) {
      SCOPED_TRACE(testing::Message() << components << " components, progressive " << progressive);
      const Bytes source = Smooth(width, height, static_cast<std::uint32_t>(components));
      const Bytes data = JpegEncode(source, width, height, components, progressive);
      TDecoderRig rig(dfDCTDecode);
      CDCTDecodeParams params;
      rig.Decoder->SetDecodeParams(&params);
      bool started = false;
      const auto rows = DecodeRows(*rig.Decoder, data, width, height, width * components, &started);
      ASSERT_TRUE(started);
      EXPECT_EQ(rig.Decoder->OutBitsPerComponent(), 8);
      EXPECT_EQ(rig.Decoder->OutComponents(), components);
      ASSERT_EQ(rig.Decoder->Width(), width);
      ASSERT_EQ(rows.size(), height);
      for (std::uint32_t r = 0; r < height; ++r)
        EXPECT_LE(MaxDifference(rows[r], source.data() + r * width * components), 12) << r;
      // AtEnd stays false although all rows were read: it tells that the data gave out early, not
      // that the image is complete.
      EXPECT_FALSE(rig.Decoder->AtEnd());
      EXPECT_TRUE(rig.Decoder->AcceptRowLength(width * components));
      EXPECT_FALSE(rig.Decoder->AcceptRowLength(width * components + 1));
    }
  }
}

TEST(JPEGScanline, DctScalingFollowsTheDestinationSize) {
  const std::uint32_t width = 800, height = 600;
  const Bytes data = JpegEncode(Smooth(width, height, 3), width, height, 3, false);
  struct TCase {
    std::uint32_t destWidth, destHeight, outWidth, outHeight;
  };
  // The expected size is the smallest of 1/8, 1/4, 1/2 and full that still covers the destination
  // both ways. For 500x400 a half, 400x300, is too small, so full size is used; 200x75 needs 1/4
  // because of its width. 80x60 stays at 1/8, and a larger destination never enlarges the image.
  const TCase cases[] = {{100, 75, 100, 75},   {80, 60, 100, 75},   {200, 150, 200, 150},
                         {400, 300, 400, 300}, {500, 400, 800, 600}, {800, 75, 800, 600}, {200, 75, 200, 150},
                         {1600, 1200, 800, 600}};
  TDecoderRig rig(dfDCTDecode);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.destWidth << "x" << c.destHeight);
    auto stream = MakeStream(data);
    ASSERT_TRUE(rig.Decoder->Start(*stream, width, height, width * 3, CLR::stRGB, c.destWidth, c.destHeight));
    EXPECT_EQ(rig.Decoder->Width(), c.outWidth);
    EXPECT_EQ(rig.Decoder->Height(), c.outHeight);
    EXPECT_EQ(rig.Decoder->RowLength(), c.outWidth * 3);
    // Read part of the image only: the next start aborts the rest.
    for (int r = 0; r < 3; ++r) rig.Decoder->NextRow();
  }
}

TEST(JPEGScanline, DataLargerThanTheDictionaryIsCut) {
  const std::uint32_t width = 64, height = 48;
  const Bytes source = Smooth(width, height, 3);
  const Bytes data = JpegEncode(source, width, height, 3, false);
  TDecoderRig rig(dfDCTDecode);
  bool started = false;
  // The caller announces 40 by 30 pixels while the data holds 64 by 48. The decoder must keep the
  // upper left part rather than scale it, so row r is compared with the start of source row r.
  const auto rows = DecodeRows(*rig.Decoder, data, 40, 30, 120, &started);
  ASSERT_TRUE(started);
  ASSERT_EQ(rig.Decoder->Width(), 40u);
  ASSERT_EQ(rows.size(), 30u);
  for (std::uint32_t r = 0; r < 30; ++r) EXPECT_LE(MaxDifference(rows[r], source.data() + r * width * 3), 12) << r;
}

TEST(JPEGScanline, CutDataEndsWithFillRowsAndGarbageFailsTheStart) {
  const std::uint32_t width = 64, height = 64;
  const Bytes source = Smooth(width, height, 1);
  const Bytes data = JpegEncode(source, width, height, 1, false);
  TDecoderRig rig(dfDCTDecode);
  bool started = false;
  const auto rows = DecodeRows(*rig.Decoder, Bytes(data.begin(), data.begin() + data.size() / 2), width, height, width, &started);
  ASSERT_TRUE(started);
  EXPECT_LE(MaxDifference(rows[0], source.data()), 12);
  EXPECT_EQ(rows.back(), Bytes(width, 0xFF));
  EXPECT_TRUE(rig.Decoder->AtEnd());

  const Bytes garbage = Pattern(500, 3);
  // No data, bytes that are no JPEG, and a JPEG that stops within its headers: none gets as far as
  // a first row.
  for (const Bytes& bad : {Bytes{}, garbage, Bytes(data.begin(), data.begin() + 100)}) {
    DecodeRows(*rig.Decoder, bad, width, height, width, &started);
    EXPECT_FALSE(started);
  }
  // The decoder stays usable after failed starts.
  EXPECT_EQ(DecodeRows(*rig.Decoder, data, width, height, width, &started).size(), height);
  EXPECT_TRUE(started);
}

TEST(JPEGScanline, GiantProgressiveHeaderFailsTheStartWithoutTakingMemory) {
  // Progressive, because such a file needs the coefficients of the whole image in memory before
  // rows can come out.
  Bytes data = JpegEncode(Smooth(16, 16, 3), 16, 16, 3, true);
  // Height and width of the frame header: 60000 x 60000.
  for (std::size_t i = 0; i + 9 < data.size(); ++i) {
    // The frame marker is followed by two length bytes and one precision byte, so height starts at
    // offset 5 and width at 7. 0xEA60 is 60000. The loop bound keeps offset 8 inside the data.
    if (data[i] == 0xFF && (data[i + 1] == 0xC2 || data[i + 1] == 0xC0)) {
      data[i + 5] = 0xEA;
      data[i + 6] = 0x60;
      data[i + 7] = 0xEA;
      data[i + 8] = 0x60;
      break;
    }
  }
  TDecoderRig rig(dfDCTDecode);
  bool started = true;
  // The announced size matches the forged header, so a size mismatch cannot be the reason for the
  // refusal.
  DecodeRows(*rig.Decoder, data, 60000, 60000, 180000, &started, 600, 600);
  EXPECT_FALSE(started);
}

TEST(JPEGScanline, DamagedDataNeverCrashes) {
  const std::uint32_t width = 48, height = 40;
  for (bool progressive : {false, true}) {
    const Bytes good = JpegEncode(Smooth(width, height, 3), width, height, 3, progressive);
    TDecoderRig rig(dfDCTDecode);
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
      Bytes data = good;
      // Odd seeds cut the file, even seeds alter up to four bytes of it.
      if (seed % 2) {
        data.resize(seed * good.size() / 40);
      } else {
        for (std::uint32_t k = 0; k < 4; ++k) data[(seed * 7919u + k * 104729u) % data.size()] ^= static_cast<std::uint8_t>(seed + 1);
      }
      bool started = false;
      const auto rows = DecodeRows(*rig.Decoder, data, width, height, width * 3, &started);
      if (started) {
        // Damage may hit the header and change the image size, so the count is compared with the
        // decoder's own height, and only if the start succeeded.
        EXPECT_EQ(rows.size(), rig.Decoder->Height());
      }
    }
  }
}

TEST(JPXScanline, OpenJpegCodeStreamsDecodeToTheSourceRows) {
  const std::uint32_t width = 37, height = 29;
  for (int components : {1, 3}) {
    for (const char* ext : {"j2k", "jp2"}) {
      SCOPED_TRACE(testing::Message() << components << " components, " << ext);
      const Bytes source = Pattern(width * height * static_cast<std::uint32_t>(components), 5);
      const Bytes data = OpjCompress(source, width, height, components, ext);
      ASSERT_INSTALLED(!data.empty(), "libopenjp2-tools (opj_compress)");
      TDecoderRig rig(dfJPXDecode);
      rig.Decoder->SetDecodeParams(nullptr);
      bool started = false;
      const std::uint32_t rowBytes = width * static_cast<std::uint32_t>(components);
      const auto rows = DecodeRows(*rig.Decoder, data, width, height, rowBytes, &started);
      ASSERT_TRUE(started);
      EXPECT_EQ(rig.Decoder->OutBitsPerComponent(), 8);
      EXPECT_EQ(rig.Decoder->OutComponents(), components);
      EXPECT_TRUE(RowsEqual(rows, SplitRows(source, rowBytes, height)));
      // Past the last row: fill rows, never reads beyond the pixels.
      EXPECT_EQ(rig.Decoder->NextRow()[0], 0xFF);
    }
  }
}

TEST(JPXScanline, ShorterRowLengthIsAcceptedLongerRefused) {
  const std::uint32_t width = 20, height = 10;
  const Bytes source = Pattern(width * height * 3, 9);
  const Bytes data = OpjCompress(source, width, height, 3, "j2k");
  ASSERT_INSTALLED(!data.empty(), "libopenjp2-tools (opj_compress)");
  TDecoderRig rig(dfJPXDecode);
  auto stream = MakeStream(data);
  // The caller expects gray rows of 20 bytes while the data has three components, 60 bytes a row.
  // The start still succeeds, and the length is settled by AcceptRowLength.
  ASSERT_TRUE(rig.Decoder->Start(*stream, width, height, width, CLR::stGray, width, height));
  EXPECT_FALSE(rig.Decoder->AcceptRowLength(width * 3 + 1));
  EXPECT_TRUE(rig.Decoder->AcceptRowLength(width));
  EXPECT_EQ(rig.Decoder->RowLength(), width);
  // Rows keep their place in the image.
  rig.Decoder->NextRow();
  const std::uint8_t* row = rig.Decoder->NextRow();
  // The second row begins at source byte 60, not 20: a shorter row length cuts what is delivered
  // but not the step from row to row.
  EXPECT_EQ(Bytes(row, row + width), Bytes(source.begin() + width * 3, source.begin() + width * 4));
}

TEST(JPXScanline, GarbageAndCutDataFailTheStart) {
  const std::uint32_t width = 16, height = 16;
  const Bytes data = OpjCompress(Pattern(width * height, 1), width, height, 1, "jp2");
  ASSERT_INSTALLED(!data.empty(), "libopenjp2-tools (opj_compress)");
  TDecoderRig rig(dfJPXDecode);
  // The 60-byte piece ends inside the jp2 boxes, before the code stream begins.
  for (const Bytes& bad : {Bytes{}, Pattern(300, 2), Bytes(data.begin(), data.begin() + 60)}) {
    bool started = true;
    DecodeRows(*rig.Decoder, bad, width, height, width, &started);
    EXPECT_FALSE(started);
    // Even after a failed start NextRow returns a fill row that can be read, not a null pointer.
    EXPECT_EQ(rig.Decoder->NextRow()[0], 0xFF);
  }
}

}  // namespace jpeg_jpx_scanline_test
