/*
 * Runs image files through DecodeImageInto and checks what ends up in the buffer. Good files are
 * encoded on to a Flate stream, which zlib itself inflates for comparison with the decoded pixels.
 * Files that are unknown, cut short or of an unusable depth must leave the buffer without data
 * whenever an error is returned.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "image/compression_filter.h"
#include "image/image_errors.h"
#include "image/image_format.h"
#include "test_requirements.h"

namespace decode_and_encode_test {

using namespace DOCDRV;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, so callers check the size before they use
// the bytes.
Bytes ReadCorpus(const char* relative) {
  std::ifstream in(std::filesystem::path(TARVONI_CORPUS_DIR) / "images" / relative, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(DecodeImageInto, CorpusImagesSurviveTheFlateRoadUnchanged) {
  NEED_CORPUS(std::filesystem::is_directory(std::filesystem::path(TARVONI_CORPUS_DIR) / "images"));
  struct Row {
    const char* file;
    std::uint16_t bpp;
  };
  const Row rows[] = {
      {"png/pngsuite/basn2c08.png", 24}, {"png/pngsuite/basn3p04.png", 4},
      {"png/pngsuite/basn0g08.png", 8},  {"bmp/go-bmp_8bpp.bmp", 8},
      {"gif/imagers-beacon.gif", 8},      {"tiff/go/bw-deflate.tiff", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    const Bytes file = ReadCorpus(r.file);
    ASSERT_FALSE(file.empty());
    CByteSource src(file.data(), file.size());
    CImageBuffer buf;
    // Paths that begin with "tiff" ask for image 1, the others for image 0.
    ASSERT_EQ(DecodeImageInto(src, std::string(r.file).find("tiff") == 0 ? 1 : 0, buf), 0);
    EXPECT_EQ(buf.BitsPerPixel(), r.bpp);
    ASSERT_GT(buf.Width(), 0u);
    // The copy is taken before encoding, so the comparison does not depend on what EncodeToStream
    // does to the buffer.
    const Bytes pixels(buf.Data, buf.Data + buf.DataSize);
    CComprStream stream(0x8000);
    // The filter goes in as LZW and is expected back as Flate, so a caller has to read it again
    // after the call to know how the stream is coded.
    std::int32_t filter = cfLZW;
    ASSERT_GT(buf.EncodeToStream(stream, ickRGB, filter, 1, 100), 0);
    EXPECT_EQ(filter, cfFlate);
    // The output has exactly the expected size: a longer stream makes uncompress fail, and a
    // shorter one shows in n.
    Bytes inflated(pixels.size());
    uLongf n = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &n, stream.GetBuffer(0), stream.GetSize()), Z_OK);
    EXPECT_EQ(n, pixels.size());
    EXPECT_EQ(inflated, pixels);
  }
}

TEST(DecodeImageInto, UnknownAndTruncatedFilesGiveAnErrorAndLeaveTheBufferAlone) {
  NEED_CORPUS(std::filesystem::is_directory(std::filesystem::path(TARVONI_CORPUS_DIR) / "images"));
  const Bytes text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  CImageBuffer buf;
  CByteSource textSrc(text.data(), text.size());
  EXPECT_EQ(DecodeImageInto(textSrc, 0, buf), ImgErr::UnsupportedFormat);
  EXPECT_EQ(buf.Data, nullptr);
  for (const char* name : {"png/pngsuite/basn2c08.png", "jpeg/ljt-testorig.jpg",
                           "bmp/go-bmp_8bpp.bmp", "gif/imagers-beacon.gif"}) {
    SCOPED_TRACE(name);
    Bytes file = ReadCorpus(name);
    // Keeps at least 21 bytes after the cut to a third, so the signature survives and the decoder
    // itself meets the missing data.
    ASSERT_GT(file.size(), 64u);
    file.resize(file.size() / 3);
    CByteSource src(file.data(), file.size());
    std::int32_t rc = DecodeImageInto(src, 0, buf);
    // A decoder may fill in missing rows, but it reads nothing beyond the block.
    if (rc < 0) {
      EXPECT_EQ(buf.Data, nullptr);
    }
    // Empties the buffer for the next file; rows left from a successful decode would otherwise
    // break the null check after a later failure.
    buf.Free();
  }
}

// A bitmap of 3 bits a pixel decodes with its rows as stored; they are no
// samples a buffer can read, so nothing is attached.
TEST(DecodeImageInto, RowsOfADepthWithoutSamplesAreRefused) {
  // 54 bytes are the 14-byte file header plus the 40-byte info header.
  Bytes f(54, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  // The table has 8 colours of 4 bytes, 32 in all. The row has 8 pixels of 3 bits, which is 3
  // bytes, padded to 4. That puts the pixels at offset 86 in a file of 90 bytes.
  put32(2, 54 + 32 + 4);
  put32(10, 54 + 32);
  put32(14, 40);
  put32(18, 8);
  put32(22, 1);
  f[26] = 1;
  f[28] = 3;
  put32(46, 8);
  f.resize(54 + 32, 0x40);
  f.insert(f.end(), {0x05, 0x39, 0x77, 0});
  CImageBuffer buf;
  CByteSource src(f.data(), f.size());
  EXPECT_EQ(DecodeImageInto(src, 0, buf), ImgErr::UnsupportedDepth);
  EXPECT_EQ(buf.Data, nullptr);
}

}  // namespace decode_and_encode_test
