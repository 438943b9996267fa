/*
 * Checks CImageBuffer::EncodeToStream from the outside: a picture is built in memory, encoded into
 * a CComprStream and read back with zlib, the fax decoder or the JPEG and JPEG 2000 decoders. The
 * filter variable travels both ways, entering as the request and leaving as the coding chosen, and
 * a table of cases pairs the two. Lossless routes must return the exact bytes, while JPEG is held
 * to a minimum PSNR. A successful call empties the buffer, so the tests copy the pixels first; a
 * refusal has to leave buffer and stream as they were.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "image/ccitt_decoder.h"
#include "image/compression_filter.h"
#include "image/image_buffer.h"
#include "image/image_errors.h"
#include "image/jp2_codec.h"
#include "image/jpeg_codec.h"
#include "image/stream_adapters.h"

namespace encode_to_stream_test {

using namespace DOCDRV;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A top-down image with byte-aligned rows and a smooth pattern that every
// codec keeps well; palette images get `paletteCount` gray-ramp entries.
void MakeImage(CImageBuffer& buf, std::uint16_t bpp, std::uint32_t paletteCount, std::uint32_t w = 24,
               std::uint32_t h = 16) {
  // Rounds a row up to whole bytes: 24 pixels of 1 bit take (24 + 7) / 8 = 3 bytes, so 16 rows
  // need 48.
  std::int32_t stride = static_cast<std::int32_t>((w * bpp + 7) / 8);
  std::uint32_t size = static_cast<std::uint32_t>(stride) * h;
  auto* data = static_cast<std::uint8_t*>(std::malloc(size));
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < stride; ++x) {
      // Components of one pixel differ by a constant, so colour changes
      // slowly and chroma subsampling loses little.
      std::int32_t bytesPerPixel = bpp >= 8 ? bpp / 8 : 1;
      std::int32_t px = x / bytesPerPixel, component = x % bytesPerPixel;
      // At 24 bits and the default size the largest sum is 23 * 5 + 15 * 3 + 2 * 40 = 240, so the
      // ramp does not wrap there. The mask takes effect for larger pictures and for the fourth
      // component.
      auto v = static_cast<std::uint8_t>((px * 5 + static_cast<std::int32_t>(y) * 3 + component * 40) & 0xFF);
      if (bpp == 1) {
        // Rows alternate in pairs: y 0 and 1 hold 0x0F, y 2 and 3 hold 0xF0, so a row is sometimes
        // equal to the one above and sometimes its inverse.
        v = (y & 2) ? 0xF0 : 0x0F;
      } else if (bpp == 8 && paletteCount) {
        // Keeps every 8-bit index inside the palette: with 64 entries a value of 70 becomes 6. The
        // 4-bit case needs no such step, since its 16 entries cover every nibble.
        v = static_cast<std::uint8_t>(v % paletteCount);
      }
      data[y * static_cast<std::uint32_t>(stride) + static_cast<std::uint32_t>(x)] = v;
    }
  std::uint8_t* palette = nullptr;
  if (paletteCount) {
    palette = static_cast<std::uint8_t*>(std::malloc(paletteCount * 3));
    for (std::uint32_t i = 0; i < paletteCount; ++i) {
      // Spreads the entries from 0 to 255: with 65 of them entry 1 is 255 / 64 = 3 and entry 64 is
      // 255. The inner condition avoids dividing by zero for a single entry.
      std::uint8_t g = static_cast<std::uint8_t>(i * 255 / (paletteCount > 1 ? paletteCount - 1 : 1));
      palette[i * 3] = g;
      palette[i * 3 + 1] = g;
      palette[i * 3 + 2] = g;
    }
  }
  // The false after the size hands the malloc blocks over to the buffer, so nothing is freed here.
  // 32-bit pictures are marked as CMYK.
  buf.AttachBits(data, size, false, w, h, stride, bpp, false, bpp == 32, 0, palette, paletteCount,
                 false);
}

Bytes PixelBytes(const CImageBuffer& buf) { return Bytes(buf.Data, buf.Data + buf.DataSize); }

Bytes Inflate(const CStream& stream, std::size_t expected) {
  // The 16 spare bytes let a slightly too long result come back at its real length and fail the
  // comparison. A longer one makes uncompress fail, and the empty vector returned then cannot
  // equal a real picture either.
  Bytes out(expected + 16);
  uLongf n = static_cast<uLongf>(out.size());
  int rc = uncompress(out.data(), &n, stream.GetBuffer(0), stream.GetSize());
  if (rc != Z_OK) return {};
  out.resize(n);
  return out;
}

// The fax data after the stream's 8-byte TIFF header, decoded as the
// CCITTFaxDecode filter of a reader does with the parameters the written
// image carries (K 0 for Group 3, K -1 for Group 4, BlackIs1): rows with
// 1 bits black, as the image buffer holds them. Empty on a decoding error.
Bytes DecodeFax(const CStream& stream, std::int32_t filter, std::int32_t width,
                std::int32_t height) {
  // Has to come before the copy below, which would start beyond the end of a shorter stream.
  if (stream.GetSize() < 8) return {};
  Bytes coded(stream.GetBuffer(0) + 8, stream.GetBuffer(0) + stream.GetSize());
  CCCITTDecodeParams params;
  params.K = filter == cfCCITT3 ? 0 : -1;
  params.Columns = width;
  params.BlackIs1 = 1;
  CCCITTFaxSlDecoder decoder;
  bool invert = false;
  std::uint32_t consumed = 0;
  if (decoder.DecodeBuffer(coded.data(), static_cast<std::uint32_t>(coded.size()), false, width,
                           height, invert, &params, consumed) < 0)
    return {};
  std::uint32_t size = 0;
  // The decoder gives the block away here, so it is copied and then released with free.
  std::uint8_t* out = decoder.TakeOutput(size);
  Bytes rows(out, out + size);
  std::free(out);
  // BlackIs1 keeps white as 1 bits and asks the reader to invert.
  if (invert)
    for (std::uint8_t& b : rows) b = static_cast<std::uint8_t>(~b);
  return rows;
}

// Selects the group of checks in the first test. Refused stands for an error code with the pixels
// still in the buffer.
enum class Route { Flate, CCITT, JPEG, JPX, Refused };

// The requested and the expected filter are kept apart because EncodeToStream may replace the one
// it is given: 1 bit without a palette, asked for as cfJPEG, comes back as cfCCITT4.
struct Case {
  std::uint16_t bpp;
  std::uint32_t paletteCount;
  std::int32_t requested;
  std::int32_t expectedFilter;
  Route route;
};

// The 64 and 65 entry rows sit on both sides of a limit: asked for JPEG, 64 entries go to Flate as
// indexes and 65 go to JPEG. A 1-bit picture with a palette ends in Flate even when fax coding is
// requested. The two refused cases keep the requested filter value.
const Case kCases[] = {
    {1, 0, cfFlate, cfFlate, Route::Flate},
    {1, 0, cfJPEG, cfCCITT4, Route::CCITT},
    {1, 0, cfCCITT3, cfCCITT3, Route::CCITT},
    {1, 0, cfFlateBW, cfCCITT4, Route::CCITT},
    {1, 2, cfCCITT4, cfFlate, Route::Flate},
    {2, 0, cfJPEG, cfFlate, Route::Flate},
    {4, 16, cfJP2K, cfFlate, Route::Flate},
    {8, 64, cfJPEG, cfFlate, Route::Flate},
    {8, 65, cfJPEG, cfJPEG, Route::JPEG},
    {8, 65, cfCCITT3, cfJPEG, Route::JPEG},
    {8, 65, cfLZWBW, cfJPEG, Route::JPEG},
    {8, 65, cfLZW, cfFlate, Route::Flate},
    {8, 65, cfJP2K, cfJP2K, Route::JPX},
    {8, 0, cfJPEG, cfJPEG, Route::JPEG},
    {8, 0, cfCCITT4, cfFlate, Route::Flate},
    {8, 0, cfJP2K, cfJP2K, Route::JPX},
    {16, 0, cfJPEG, cfFlate, Route::Flate},
    {24, 0, cfCCITT4, cfFlate, Route::Flate},
    {24, 0, cfLZW, cfFlate, Route::Flate},
    {24, 0, cfJPEG, cfJPEG, Route::JPEG},
    {24, 0, cfJP2K, cfJP2K, Route::JPX},
    {24, 0, cfLZWBW, cfLZWBW, Route::Refused},
    {24, 0, cfFlateBW, cfFlateBW, Route::Refused},
    {32, 0, cfJPEG, cfJPEG, Route::JPEG},
    {32, 0, cfFlate, cfFlate, Route::Flate},
};

double Psnr(const Bytes& a, const Bytes& b) {
  // A size mismatch or a failed decode, which yields an empty vector, scores 0 and so misses the
  // 35 dB limit.
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  // Equal data would divide by zero below, so it gets a fixed high score.
  if (sum == 0) return 99;
  // With every byte off by 4 the mean square error is 16, giving 10 * log10(65025 / 16), about
  // 36.1 dB, which passes the limit of 35. An error of 5 throughout gives about 34.1 and fails.
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

// What a lossy encoder is expected to see: the pixels after the conversion
// to RGB that a palette image needs first.
Bytes ExpectedSamples(const Case& c) {
  CImageBuffer ref;
  MakeImage(ref, c.bpp, c.paletteCount);
  if (c.paletteCount) {
    EXPECT_EQ(ref.ConvertToRGB(255, 0, 8), 0);
  }
  return PixelBytes(ref);
}

template <class Decoder>
Bytes DecodeStream(const CComprStream& stream, std::uint16_t& bpp, std::int32_t index = 0) {
  Decoder dec;
  CByteSource src = SourceOfStream(stream);
  // On failure bpp keeps the caller's 0, so the depth check fails together with the pixel check.
  if (dec.Decode(src, index) < 0) return {};
  bpp = dec.GetBitsPerPixel();
  std::uint8_t* block = nullptr;
  std::uint32_t size = 0;
  dec.TakePixels(block, size);
  Bytes out(block, block + size);
  std::free(block);
  return out;
}

} // namespace

// Runs each case through the encoder, checks the filter that comes back, then lets the route
// decide how the stream is decoded and compared. The three checks after the switch apply to the
// routes that succeed.
TEST(EncodeToStream, ChoosesTheFilterByDepthAndPaletteAndTheDataDecodesBack) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "bpp " << c.bpp << " palette " << c.paletteCount
                                    << " filter " << c.requested);
    CImageBuffer buf;
    MakeImage(buf, c.bpp, c.paletteCount);
    const Bytes original = PixelBytes(buf);
    CComprStream stream(0x8000);
    std::int32_t filter = c.requested;
    std::int32_t rc = buf.EncodeToStream(stream, ickRGB, filter, 1, 100);
    EXPECT_EQ(filter, c.expectedFilter);
    switch (c.route) {
      case Route::Refused:
        EXPECT_EQ(rc, ImgErr::Unknown);
        EXPECT_EQ(PixelBytes(buf), original) << "a refused request keeps the pixels";
        EXPECT_EQ(stream.GetSize(), 0u);
        // Skips the checks after the switch, which expect an emptied buffer.
        continue;
      case Route::Flate:
        // The Flate route returns the number of bytes written, whereas the other successful routes
        // return 0.
        ASSERT_GT(rc, 0);
        EXPECT_EQ(static_cast<std::uint32_t>(rc), stream.GetSize());
        EXPECT_TRUE(stream.Filters().HasFilter(dfFlateDecode));
        EXPECT_EQ(Inflate(stream, original.size()), original);
        break;
      case Route::CCITT:
        ASSERT_EQ(rc, 0);
        ASSERT_GT(stream.GetSize(), 8u);
        // Either byte order is accepted. The signatures contain zero bytes, so they are compared
        // by length and not as C strings.
        EXPECT_TRUE(std::memcmp(stream.GetBuffer(0), "II*\0", 4) == 0 ||
                    std::memcmp(stream.GetBuffer(0), "MM\0*", 4) == 0);
        // Passes the filter that came back, not the requested one: a request for cfJPEG ends as
        // cfCCITT4 and must be decoded with K -1.
        EXPECT_EQ(DecodeFax(stream, filter, 24, 16), original);  // MakeImage's default size
        break;
      case Route::JPEG: {
        ASSERT_EQ(rc, 0);
        std::uint16_t bpp = 0;
        // CMYK samples are compared as stored (decoder index -1).
        Bytes decoded = DecodeStream<CJPGDecoder>(stream, bpp, c.bpp == 32 ? -1 : 0);
        Bytes expected = ExpectedSamples(c);
        // Palette pictures reach JPEG as 24-bit RGB, while 8-bit gray stays at 8 bits.
        EXPECT_EQ(bpp, c.bpp == 32 ? 32 : (c.paletteCount ? 24 : c.bpp));
        EXPECT_GT(Psnr(decoded, expected), 35.0);
        break;
      }
      case Route::JPX: {
        ASSERT_EQ(rc, 0);
        std::uint16_t bpp = 0;
        Bytes decoded = DecodeStream<CJP2Decoder>(stream, bpp);
        EXPECT_EQ(decoded, ExpectedSamples(c)) << "level 1 codes reversibly";
        break;
      }
    }
    EXPECT_EQ(buf.Data, nullptr) << "the pixels went into the stream";
    EXPECT_EQ(buf.DataSize, 0u);
    // The palette is still needed to read Flate-coded indexes, so it has to survive there. After a
    // conversion to RGB it has no use and must be gone.
    EXPECT_EQ(buf.Palette != nullptr, c.paletteCount != 0 && c.route == Route::Flate);
  }
}

// An 8-bit buffer that is not one gray channel (here four 2-bit components)
// is converted to RGB before it goes to JPEG 2000.
TEST(EncodeToStream, EightBitsOfSeveralComponentsBecomeRgbForJpeg2000) {
  auto make = [](CImageBuffer& buf) {
    MakeImage(buf, 8, 0, 4, 4);
    // Set after attaching, so the depth stays 4 * 2 = 8 bits while the layout no longer counts as
    // one gray channel.
    buf.BitsPerComponent = 2;
    buf.ComponentCount = 4;
  };
  CImageBuffer expected;
  make(expected);
  ASSERT_EQ(expected.ConvertToRGB(255, 0, 8), 0);
  ASSERT_EQ(expected.BitsPerPixel(), 24);
  CImageBuffer buf;
  make(buf);
  CComprStream stream(0x8000);
  std::int32_t filter = cfJP2K;
  ASSERT_EQ(buf.EncodeToStream(stream, ickRGB, filter, 1, 100), 0);
  EXPECT_EQ(filter, cfJP2K);
  std::uint16_t bpp = 0;
  const Bytes decoded = DecodeStream<CJP2Decoder>(stream, bpp);
  EXPECT_EQ(bpp, 24);
  Bytes rows;
  // Takes 4 pixels * 3 = 12 bytes from each row through Row, so padding between rows cannot enter
  // the comparison.
  for (std::uint32_t y = 0; y < 4; ++y) rows.insert(rows.end(), expected.Row(y), expected.Row(y) + 12);
  EXPECT_EQ(decoded, rows) << "level 1 codes reversibly";
}

TEST(EncodeToStream, LevelZeroStillCompressesWithFlate) {
  CImageBuffer buf;
  MakeImage(buf, 24, 0, 64, 64);
  const Bytes original = PixelBytes(buf);
  CComprStream stream(0x8000);
  std::int32_t filter = cfFlate;
  // Level 0 means plain storing in zlib, which would make the result larger than the 64 * 64 * 3 =
  // 12288 input bytes. The size check below therefore proves that real compression took place.
  std::int32_t rc = buf.EncodeToStream(stream, ickRGB, filter, 0, 0);
  ASSERT_GT(rc, 0);
  EXPECT_LT(static_cast<std::size_t>(rc), original.size());
  EXPECT_TRUE(stream.Filters().HasFilter(dfFlateDecode));
  EXPECT_EQ(Inflate(stream, original.size()), original);
}

TEST(EncodeToStream, BorrowedPixelsAreCopiedAndLeftToTheirOwner) {
  std::vector<std::uint8_t> pixels(8 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  std::uint8_t* data = pixels.data();
  std::uint32_t size = static_cast<std::uint32_t>(pixels.size());
  std::uint8_t* palette = nullptr;
  CImageBuffer buf;
  // The true after the size marks the block as borrowed. The vector keeps ownership and must
  // outlive the buffer's use of it.
  buf.AttachBits(data, size, true, 8, 4, 8, 8, false, false, 0, palette, 0, false);
  CComprStream stream(0x8000);
  std::uint32_t growBy = stream.GetGrowBy();
  std::int32_t filter = cfFlate;
  ASSERT_GT(buf.EncodeToStream(stream, ickGray, filter, 3, 0), 0);
  EXPECT_EQ(buf.Data, nullptr);
  // The buffer must drop the borrowed mark along with the pointer, or a block attached later could
  // be taken for a foreign one.
  EXPECT_EQ(buf.DataNotOwned, 0);
  EXPECT_EQ(stream.GetGrowBy(), growBy);
  EXPECT_EQ(Inflate(stream, pixels.size()), pixels);
}

TEST(EncodeToStream, UnknownColourKindIsRefusedBeforeAnythingIsWritten) {
  CImageBuffer buf;
  MakeImage(buf, 8, 200);
  const Bytes original = PixelBytes(buf);
  CComprStream stream(0x8000);
  std::int32_t filter = cfJPEG;
  // 7 is not a known colour kind. The 200 palette entries would otherwise lead to JPEG and its RGB
  // conversion, so unchanged pixels show that the check comes first.
  EXPECT_EQ(buf.EncodeToStream(stream, 7, filter, 1, 100), ImgErr::ColorSpaceRead);
  EXPECT_EQ(PixelBytes(buf), original);
  EXPECT_EQ(stream.GetSize(), 0u);
}

TEST(EncodeToStream, EmptyBufferWritesNothing) {
  CImageBuffer buf;
  buf.DataSize = 100;  // a size without a block must not reach the stream
  CComprStream stream(0x8000);
  std::int32_t filter = cfJPEG;
  EXPECT_EQ(buf.EncodeToStream(stream, ickRGB, filter, 1, 100), 0);
  // Even with nothing to encode, the requested cfJPEG is replaced by cfFlate.
  EXPECT_EQ(filter, cfFlate);
  EXPECT_EQ(stream.GetSize(), 0u);
}

}  // namespace encode_to_stream_test
