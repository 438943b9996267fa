#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "image/image_errors.h"
#include "image/tiff_codec.h"
#include "codec_test_util.h"
#include "test_requirements.h"

namespace tiff_decoder_test {

using namespace DOCDRV;
using namespace img2;

namespace {

// libtiff's own RGBA reading of one directory, top row first, alpha apart.
bool ReferenceRGBA(const std::string& path, int dir, imgtest::RGBImage& img, Bytes& alpha) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  bool ok = TIFFSetDirectory(tif, static_cast<tdir_t>(dir));
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
  ok = ok && TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  if (!ok) return false;
  img.width = w;
  img.height = h;
  img.pixels.resize(raster.size() * 3);
  alpha.resize(raster.size());
  for (std::size_t i = 0; i < raster.size(); ++i) {
    img.pixels[3 * i] = static_cast<std::uint8_t>(TIFFGetR(raster[i]));
    img.pixels[3 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
    img.pixels[3 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(raster[i]));
    alpha[i] = static_cast<std::uint8_t>(TIFFGetA(raster[i]));
  }
  return true;
}

// Files that must fail with a clear error: 64-bit floating-point samples
// have no place in our pixel layouts, and the fax file's strips cannot be
// decoded by libtiff at all (tiffcp stops at its first strip too).
const std::map<std::string, std::int32_t> kRefused = {
    {"images/tiff/libtiff/testfax3_bug54_1dnoEOL.tif", ImgErr::ReadingImage},
    {"images/tiff/libtiff/test_float64_predictor2_be_lzw.tif", ImgErr::UnsupportedDepth},
    {"images/tiff/libtiff/test_float64_predictor2_le_lzw.tif", ImgErr::UnsupportedDepth},
};

// Reads every byte of a block, for the sanitizers to check its size.
void ReadEveryByte(const std::uint8_t* block, std::uint32_t size) {
  volatile std::uint8_t sink = 0;
  for (std::uint32_t i = 0; i < size; ++i) sink = static_cast<std::uint8_t>(sink ^ block[i]);
}

} // namespace

TEST(TiffDecoder, CorpusFilesMatchLibtiffRGBA) {
  auto files = imgtest::CorpusFiles("images/tiff/");
  NEED_CORPUS(!files.empty());
  int compared = 0;
  for (const auto& cf : files) {
    if (cf.path.find("/damaged/") != std::string::npos) continue;
    SCOPED_TRACE(cf.path);
    const std::string path = imgtest::CorpusDir() + "/" + cf.path;
    ASSERT_EQ(imgtest::Sha256(path), cf.sha256);
    const Bytes file = imgtest::ReadFile(path);
    CTIFDecoder dec(true);
    Decoded d;
    DecodeInto(dec, file, d);
    auto refused = kRefused.find(cf.path);
    if (refused != kRefused.end()) {
      EXPECT_EQ(d.rc, refused->second);
      continue;
    }
    ASSERT_EQ(d.rc, 0);
    EXPECT_FALSE(dec.IsMinIsWhite());
    imgtest::RGBImage ref;
    Bytes refAlpha;
    ASSERT_TRUE(ReferenceRGBA(path, 0, ref, refAlpha));
    imgtest::RGBImage ours = imgtest::ToRGB(d.buf);
    ASSERT_EQ(ours.width, ref.width);
    ASSERT_EQ(ours.height, ref.height);
    // Where the reference is transparent it shows colours premultiplied;
    // compare opaque pixels only. JPEG data may round differently.
    int worst = 0;
    for (std::size_t i = 0; i < refAlpha.size(); ++i) {
      if (refAlpha[i] != 255) continue;
      for (int c = 0; c < 3; ++c) {
        const int a = ours.pixels[3 * i + c], b = ref.pixels[3 * i + c];
        worst = std::max(worst, a > b ? a - b : b - a);
      }
    }
    const bool lossy = cf.path.find("jpeg") != std::string::npos || cf.path.find("jpg") != std::string::npos ||
                       cf.path.find("gdiplus") != std::string::npos || cf.path.find("logluv") != std::string::npos;
    // libtiff scales 16-bit samples, we keep the high byte.
    const bool wide = cf.path.find("16b") != std::string::npos;
    EXPECT_LE(worst, lossy ? 3 : (wide ? 1 : 0));
    ++compared;
  }
  EXPECT_GE(compared, 30);
}

TEST(TiffDecoder, DamagedFilesFailCleanlyOrDecode) {
  auto files = imgtest::CorpusFiles("images/tiff/damaged/");
  NEED_CORPUS(!files.empty());
  for (const auto& cf : files) {
    SCOPED_TRACE(cf.path);
    const Bytes file = imgtest::ReadFile(imgtest::CorpusDir() + "/" + cf.path);
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, file, d);
    if (cf.path.find("0x") != std::string::npos || cf.path.find("1x0") != std::string::npos) {
      EXPECT_LT(d.rc, 0);
    }
    // Directory loops end the count.
    CByteSource src(file.data(), file.size());
    EXPECT_LE(dec.GetImageCount(src), 8);
  }
}

TEST(TiffDecoder, DirectoriesAreCountedAndSelectedFromOne) {
  const std::string path = imgtest::CorpusDir() + "/images/tiff/libtiff/test_two_ifds.tif";
  const Bytes file = imgtest::ReadFile(path);
  NEED_CORPUS(!file.empty());
  CByteSource src(file.data(), file.size());
  CTIFDecoder counter;
  EXPECT_EQ(counter.GetImageCount(src), 2);
  for (std::int32_t index : {1, 2}) {
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, file, d, index);
    EXPECT_EQ(d.rc, 0) << index;
  }
  for (std::int32_t index : {0, 3}) {
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, file, d, index);
    EXPECT_EQ(d.rc, ImgErr::InvalidImageIndex) << index;
  }
}

// Every cut and corrupted copy of the small corpus files either fails with
// one of the decoder's errors or decodes to whole rows: a pixel block of
// height rows of the stride, every byte of which is read here so that the
// sanitizers catch a block shorter than it claims.
TEST(TiffDecoder, TruncatedAndCorruptedFilesNeverOverread) {
  auto files = imgtest::CorpusFiles("images/tiff/");
  NEED_CORPUS(!files.empty());
  const std::set<std::int32_t> decoderErrors = {
      ImgErr::CannotOpenFile, ImgErr::ReadingImage, ImgErr::UnsupportedFormat,
      ImgErr::UnsupportedDepth, ImgErr::Decompressing, ImgErr::ColorCount,
      ImgErr::InvalidImageIndex};
  int decoded = 0, refused = 0;
  for (const auto& cf : files) {
    const Bytes file = imgtest::ReadFile(imgtest::CorpusDir() + "/" + cf.path);
    if (file.size() > 60000) continue;
    SCOPED_TRACE(cf.path);
    Mistreat(file, [&](const Bytes& data) {
      SCOPED_TRACE(testing::Message() << data.size() << " bytes");
      CTIFDecoder dec(true);
      dec.ReadSpotChannels = true;
      CByteSource src(data.data(), data.size());
      const std::int32_t rc = dec.Decode(src, 1);
      if (rc < 0) {
        EXPECT_EQ(decoderErrors.count(rc), 1u) << "unexpected error " << rc;
        ++refused;
      } else {
        EXPECT_GT(dec.GetWidth(), 0u);
        EXPECT_GT(dec.GetHeight(), 0u);
        const std::uint64_t stride = static_cast<std::uint64_t>(std::abs(dec.GetScanlineSize()));
        EXPECT_GE(stride * 8, static_cast<std::uint64_t>(dec.GetWidth()) * dec.GetBitsPerPixel());
        std::uint8_t* pixels = nullptr;
        std::uint32_t size = 0;
        dec.TakePixels(pixels, size);
        ASSERT_NE(pixels, nullptr);
        EXPECT_GE(size, stride * dec.GetHeight());
        ReadEveryByte(pixels, size);
        std::free(pixels);
        if (dec.HasAlphaChannel()) {
          std::uint8_t* alpha = nullptr;
          std::uint32_t count = 0;
          dec.TakeAlphaChannel(alpha, count);
          ReadEveryByte(alpha, count);
          std::free(alpha);
        }
        ++decoded;
      }
      CTIFDecoder header;
      CByteSource src2(data.data(), data.size());
      const std::int32_t headerRc = header.ReadHeader(src2, 1);
      if (headerRc < 0) {
        EXPECT_EQ(decoderErrors.count(headerRc), 1u) << "unexpected error " << headerRc;
      } else {
        EXPECT_GT(header.GetWidth(), 0u);
        EXPECT_GT(header.GetHeight(), 0u);
      }
    }, 16);
  }
  // Both roads were taken: the cuts keep whole strips of some files.
  EXPECT_GT(decoded, 0);
  EXPECT_GT(refused, 0);
}

TEST(TiffDecoder, ProbeAcceptsTiffFilesOnly) {
  const Bytes tiff = imgtest::ReadFile(imgtest::CorpusDir() + "/images/tiff/libtiff/minisblack-1c-8b.tiff");
  const Bytes gif = imgtest::ReadFile(imgtest::CorpusDir() + "/images/gif/imagers-2x2.gif");
  NEED_CORPUS(!tiff.empty() && !gif.empty());
  EXPECT_TRUE(IsTIFFStream(CByteSource(tiff.data(), tiff.size())));
  EXPECT_FALSE(IsTIFFStream(CByteSource(gif.data(), gif.size())));
  EXPECT_FALSE(IsTIFFStream(CByteSource(tiff.data(), 6)));
}

}  // namespace tiff_decoder_test

namespace tiff_decoder_test {
namespace {

// A little-endian TIFF of one directory at offset 8 with the image data
// behind it, built entry by entry. Every entry holds one value in its own
// four bytes (a short in the first two); DataOffset marks an entry whose
// value is where the data lands.
class TiffWriter {
 public:
  void Add(std::uint16_t tag, std::uint16_t type, std::uint32_t value) { m_Entries.push_back({tag, type, value, false}); }
  void AddFloat(std::uint16_t tag, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    Add(tag, 11, bits);
  }
  void DataOffset(std::uint16_t tag) { m_Entries.push_back({tag, 4, 0, true}); }
  Bytes Finish(const Bytes& data) const {
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](std::uint32_t v) {
      b.push_back(static_cast<std::uint8_t>(v));
      b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    };
    const auto count = static_cast<std::uint32_t>(m_Entries.size());
    u16(count);
    for (const Entry& e : m_Entries) {
      u16(e.Tag);
      u16(e.Type);
      u32(1);
      u32(e.AtData ? 8 + 2 + count * 12 + 4 : e.Value);
    }
    u32(0);  // no next directory
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }

 private:
  struct Entry {
    std::uint16_t Tag, Type;
    std::uint32_t Value;
    bool AtData;
  };
  std::vector<Entry> m_Entries;
};

// An 8 x 2 bilevel page whose X and Y resolutions are stored as floats
// (field type 11), as a fax program may write them.
Bytes BilevelTiffWithResolution(float xres, float yres) {
  TiffWriter w;
  w.Add(256, 3, 8);     // ImageWidth
  w.Add(257, 3, 2);     // ImageLength
  w.Add(258, 3, 1);     // BitsPerSample
  w.Add(259, 3, 1);     // no compression
  w.Add(262, 3, 0);     // white is zero
  w.DataOffset(273);    // StripOffsets
  w.Add(278, 3, 2);     // RowsPerStrip
  w.Add(279, 4, 2);     // StripByteCounts
  w.AddFloat(282, xres);
  w.AddFloat(283, yres);
  return w.Finish({0xF0, 0x0F});
}

// Resolutions whose ratio no integer holds (a denormal X resolution makes it
// infinite) leave the page size as stored; the square-pixel correction of
// real fax resolutions still applies.
TEST(TiffDecoder, ResolutionRatioOutsideAnyIntegerKeepsThePageSize) {
  struct Case {
    float xres, yres;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {4.97e-43f, 1.0f, 8, 2},    // Y / X is infinite
      {1.0f, 4.97e-43f, 8, 2},    // X / Y is infinite
      {3e38f, 1e-30f, 8, 2},      // finite, far beyond 64 bits
      {9.2233720e18f, 1.0f, 8, 2},  // 2^63: the row count times it wraps to 0
      {204.0f, 98.0f, 8, 4},      // a fax page: rows doubled
      {98.0f, 204.0f, 16, 2},     // turned: columns doubled
  };
  for (const Case& c : cases) {
    const Bytes file = BilevelTiffWithResolution(c.xres, c.yres);
    CByteSource src(file.data(), file.size());
    CTIFDecoder dec;
    EXPECT_EQ(dec.ReadHeader(src, 1), 0) << c.xres << " " << c.yres;
    EXPECT_EQ(dec.GetWidth(), c.width) << c.xres << " " << c.yres;
    EXPECT_EQ(dec.GetHeight(), c.height) << c.xres << " " << c.yres;
  }
}

}  // namespace
}  // namespace tiff_decoder_test

namespace tiff_decoder_test {
namespace {

// A directory of thousands of made-up tags (libtiff's work grows with the
// square of their number) is refused as damage; a directory of a hundred
// still opens.
TEST(TiffDecoder, DirectoryOfThousandsOfEntriesIsRefused) {
  for (std::uint32_t extra : {100u, 6000u}) {
    Bytes b = BilevelTiffWithResolution(204.0f, 98.0f);
    // The directory at offset 8: raise its count and put unknown tags,
    // in ascending order, after the known ones.
    const std::uint32_t known = b[8] | b[9] << 8;
    const std::size_t entriesEnd = 10 + known * 12;
    Bytes tags;
    for (std::uint32_t i = 0; i < extra; ++i) {
      const std::uint32_t tag = 40000 + i;
      const std::uint8_t e[12] = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8), 3, 0, 1, 0, 0, 0, 0, 0, 0, 0};
      tags.insert(tags.end(), e, e + 12);
    }
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(entriesEnd), tags.begin(), tags.end());
    const std::uint32_t count = known + extra;
    b[8] = static_cast<std::uint8_t>(count);
    b[9] = static_cast<std::uint8_t>(count >> 8);
    // The strip moved with the inserted entries.
    const std::uint32_t stripAt = static_cast<std::uint32_t>(b.size() - 2);
    for (std::size_t e = 10; e < 10 + known * 12; e += 12) {
      if ((b[e] | b[e + 1] << 8) != 273) continue;
      for (int k = 0; k < 4; ++k) b[e + 8 + k] = static_cast<std::uint8_t>(stripAt >> (8 * k));
    }
    CByteSource src(b.data(), b.size());
    CTIFDecoder dec;
    EXPECT_EQ(dec.ReadHeader(src, 1), extra > 1024 ? ImgErr::ReadingImage : 0) << extra;
  }
}

}  // namespace
}  // namespace tiff_decoder_test

namespace tiff_decoder_test {
namespace {

// Directory offsets near 2^64 in a BigTIFF header are compared with the
// data's size, never added to a pointer first: the file is refused cleanly.
TEST(TiffDecoder, BigTiffDirectoryOffsetNearTheEndOfTheAddressRange) {
  for (std::uint64_t offset : {0xFFFFFFFFFFFFFFFAull, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull}) {
    Bytes b = {'I', 'I', 43, 0, 8, 0, 0, 0};
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<std::uint8_t>(offset >> (8 * k)));
    b.resize(64, 0);
    CByteSource src(b.data(), b.size());
    CTIFDecoder dec;
    EXPECT_LT(dec.ReadHeader(src, 1), 0) << std::hex << offset;
  }
}

}  // namespace
}  // namespace tiff_decoder_test

namespace tiff_decoder_test {
namespace {

// A 16 x 16 gray image stored in one tile of 65,536 x 65,536 pixels: the
// tile would take 4 GB. Such a tile is refused as damage before anything is
// allocated for it; the same image in 16 x 16 tiles decodes.
TEST(TiffDecoder, TileFarLargerThanItsImageIsRefused) {
  for (std::uint32_t tile : {16u, 65536u}) {
    TiffWriter w;
    w.Add(256, 3, 16);    // ImageWidth
    w.Add(257, 3, 16);    // ImageLength
    w.Add(258, 3, 8);     // BitsPerSample
    w.Add(259, 3, 1);     // no compression
    w.Add(262, 3, 1);     // black is zero
    w.Add(277, 3, 1);     // SamplesPerPixel
    w.Add(322, 4, tile);  // TileWidth
    w.Add(323, 4, tile);  // TileLength
    w.DataOffset(324);    // TileOffsets
    w.Add(325, 4, 256);   // TileByteCounts
    Bytes samples(256);
    for (int i = 0; i < 256; ++i) samples[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const Bytes b = w.Finish(samples);
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, b, d);
    EXPECT_EQ(d.rc, tile == 16 ? 0 : ImgErr::ReadingImage) << tile;
  }
}

}  // namespace
}  // namespace tiff_decoder_test
