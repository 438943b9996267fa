/*
 * Pins down which TIFF pixel layouts CTIFDecoder accepts, the exact bytes it gives for them and
 * the error code it gives for the others. A test describes a small image by its tags and raw
 * samples, gets it back as file bytes, passes these to DecodeInto with a new decoder and then
 * inspects the result code, pixel buffer, palette or alpha in Decoded. MakeTiff and Rgb64Tiff have
 * libtiff write a temporary file and read it back, while ResolutionTiff assembles the bytes
 * itself. The resolution tests also call ReadHeader or ReadResolution directly on a CByteSource.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/image_errors.h"
#include "image/tiff_codec.h"
#include "codec_test_util.h"
#include "tiff_test_util.h"

namespace tiff_layout_test {

using namespace DOCDRV;
using namespace img2;

namespace {

// Fixes the path, so each call overwrites the file of the one before; that works because the bytes
// are already read back when it returns. The data goes in as a raw strip, so callers must pack the
// bits and order the bytes as the file needs them.
Bytes MakeTiff(std::uint32_t w, std::uint32_t h, const std::function<void(TIFF*)>& fields, const Bytes& data) {
  return tifftest::MakeTiff(TmpPath("layout.tif"), w, h, fields, data);
}
using tifftest::PhotoshopResources;

} // namespace

// Colour map entries are 16-bit, but this map holds values up to 255 only. Reduced to their high
// byte they would all become 0, so the decoder has to keep 200, 100 and 50 unchanged.
TEST(TiffLayouts, PaletteWithEightBitValuesIsTakenAsIs) {
  std::vector<std::uint16_t> r(256, 0), g(256, 0), b(256, 0);
  r[1] = 200, g[1] = 100, b[1] = 50;
  const Bytes file = MakeTiff(2, 1, [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    // libtiff copies 1 << BitsPerSample entries from each array, so the depth must be set first
    // and each vector must hold 256 values.
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }, {1, 0});
  CTIFDecoder dec;
  Decoded d;
  DecodeInto(dec, file, d);
  ASSERT_EQ(d.rc, 0);
  ASSERT_EQ(d.buf.PaletteCount, 256u);
  // The palette is packed as three bytes per entry in the order red, green, blue, so entry 1
  // starts at byte 3.
  EXPECT_EQ(d.buf.Palette[3], 200);
  EXPECT_EQ(d.buf.Palette[4], 100);
  EXPECT_EQ(d.buf.Palette[5], 50);
}

// An index with an extra sample beside it makes 16 bits per pixel, more
// colours than a palette holds: the image is refused, whatever the extra
// sample is.
TEST(TiffLayouts, PaletteWithAnExtraSampleIsRefused) {
  std::vector<std::uint16_t> map(256, 0);
  for (std::uint16_t type : {EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_ASSOCALPHA}) {
    SCOPED_TRACE(type);
    const Bytes file = MakeTiff(2, 1, [&](TIFF* t) {
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 2);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
      // libtiff rejects more extra samples than there are samples per pixel, so SAMPLESPERPIXEL
      // has to be set before this tag.
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &type);
    }, {5, 255, 6, 128});
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, file, d);
    EXPECT_EQ(d.rc, ImgErr::ReadingImage);
  }
}

// Associated and unassociated alpha are both split off as the alpha
// channel; the colours stay as stored.
TEST(TiffLayouts, AlphaOfEitherKindIsSplitOff) {
  for (std::uint16_t type : {EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNASSALPHA}) {
    SCOPED_TRACE(type);
    const Bytes file = MakeTiff(2, 1, [&](TIFF* t) {
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &type);
    }, {10, 20, 30, 40, 50, 60, 70, 80});
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, file, d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.buf.BitsPerPixel(), 24);
    // Every fourth byte, 40 and 80, goes to the alpha channel. Associated colours are not divided
    // by their alpha: 10 with alpha 40 stays 10 and does not become 64.
    EXPECT_EQ(Bytes(d.buf.Row(0), d.buf.Row(0) + 6), (Bytes{10, 20, 30, 50, 60, 70}));
    EXPECT_EQ(d.alpha, (Bytes{40, 80}));
  }
}

// A single sample declared extra leaves no colour sample: the image is
// refused, at any depth and for any kind of extra sample.
TEST(TiffLayouts, OnlySampleDeclaredExtraIsRefused) {
  struct Case {
    std::uint16_t bits, type;
  };
  for (const Case c : {Case{8, EXTRASAMPLE_UNSPECIFIED}, Case{8, EXTRASAMPLE_ASSOCALPHA},
                       Case{1, EXTRASAMPLE_UNSPECIFIED}}) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, type " + std::to_string(c.type));
    const Bytes file = MakeTiff(2, 1, [&](TIFF* t) {
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      // Accepted by libtiff because SamplesPerPixel is 1 by default, so one extra sample is not
      // too many; the refusal is left to the decoder.
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &c.type);
    }, {10, 20});
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, file, d);
    EXPECT_EQ(d.rc, ImgErr::ReadingImage);
  }
}

// Four CMYK samples and two spot samples make 48 bits per pixel when spot channels are requested.
// Without the request the spot samples are dropped, which leaves 32 bits of CMYK.
TEST(TiffLayouts, NamedSpotChannelsOfCMYKAreKeptOnRequest) {
  const std::uint16_t extra[2] = {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED};
  // Three colour bytes per name, in the same order as the names. The helper stores each as the
  // high byte of a 16-bit value, 0xC0 as 0xC07F, and the decoder must return that high byte.
  const Bytes ps = PhotoshopResources({"Gold", "Silver"}, {0xC0, 0xA0, 0x20, 0xB0, 0xB0, 0xB0});
  const Bytes file = MakeTiff(1, 1, [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 6);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 2, extra);
    // The count travels through a variable argument list, where libtiff reads a 32-bit value, so
    // the cast from size_t is needed.
    TIFFSetField(t, TIFFTAG_PHOTOSHOP, static_cast<std::uint32_t>(ps.size()), ps.data());
  }, {1, 2, 3, 4, 0x0F, 0xF0});
  {
    CTIFDecoder dec;
    dec.ReadSpotChannels = true;
    Decoded d;
    DecodeInto(dec, file, d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.buf.BitsPerPixel(), 48);
    // The CMYK bytes stay as stored but the spot samples are complemented: 255 - 0x0F = 0xF0 and
    // 255 - 0xF0 = 0x0F.
    EXPECT_EQ(Bytes(d.buf.Row(0), d.buf.Row(0) + 6), (Bytes{1, 2, 3, 4, 0xF0, 0x0F}));
    TSpotColor* spots = nullptr;
    // The list now belongs to the test, which frees it with FreeSpotColors once the checks are
    // done.
    dec.TakeSpotColors(spots);
    ASSERT_NE(spots, nullptr);
    ASSERT_NE(spots->Next, nullptr);
    EXPECT_STREQ(spots->Name, "Gold");
    EXPECT_EQ(spots->Color[0], 0xC0);
    EXPECT_EQ(spots->Color[2], 0x20);
    EXPECT_STREQ(spots->Next->Name, "Silver");
    EXPECT_EQ(spots->Next->Next, nullptr);
    FreeSpotColors(spots);
  }
  CTIFDecoder plain;
  Decoded d;
  DecodeInto(plain, file, d);
  ASSERT_EQ(d.rc, 0);
  EXPECT_EQ(d.buf.BitsPerPixel(), 32);
  EXPECT_TRUE(plain.IsCMYK());
}

// At 204 x 98 dpi a pixel is about twice as high as it is wide. ReadHeader makes up for this by
// reporting 4 lines for the 2 stored, while the decoded buffer keeps 2 lines and the resolution
// stays 98.
TEST(TiffLayouts, FaxResolutionDoublesReportedHeightOnly) {
  const Bytes file = MakeTiff(8, 2, [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 98.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }, {0x0F, 0xF0});
  // Header, pixels and resolution are each read with a decoder of their own, so no result can
  // depend on what an earlier call left behind.
  CTIFDecoder header;
  CByteSource src(file.data(), file.size());
  ASSERT_EQ(header.ReadHeader(src, 1), 0);
  EXPECT_EQ(header.GetHeight(), 4u);
  CTIFDecoder dec;
  Decoded d;
  DecodeInto(dec, file, d);
  ASSERT_EQ(d.rc, 0);
  EXPECT_EQ(d.buf.Height(), 2);
  // Min-is-white bits come out inverted: 1 is white.
  EXPECT_EQ(d.buf.Row(0)[0], 0xF0);
  // The flag is off after decoding because the bits have already been inverted, 0x0F to 0xF0; a
  // caller that inverted on it again would get a negative.
  EXPECT_FALSE(dec.IsMinIsWhite());
  float x = 0, y = 0;
  dec.GetResolution(x, y);
  EXPECT_FLOAT_EQ(x, 204.0f);
  EXPECT_FLOAT_EQ(y, 98.0f);
  std::int32_t rx = 0, ry = 0;
  CTIFDecoder res;
  CByteSource src2(file.data(), file.size());
  EXPECT_EQ(res.ReadResolution(src2, 1, rx, ry), 0);
  EXPECT_EQ(rx, 204);
  EXPECT_EQ(ry, 98);
}

// 0x1234 becomes 0x12 and 0xABCD becomes 0xAB. Reading the samples in the wrong byte order would
// give 0x34 and 0xCD instead.
TEST(TiffLayouts, SixteenBitSamplesKeepTheHighByte) {
  Bytes data(4);
  const std::uint16_t v[2] = {0x1234, 0xABCD};
  std::memcpy(data.data(), v, 4);  // libtiff writes a native-order file
  const Bytes file = MakeTiff(2, 1, [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  }, data);
  CTIFDecoder dec;
  Decoded d;
  DecodeInto(dec, file, d);
  ASSERT_EQ(d.rc, 0);
  EXPECT_EQ(d.buf.BitsPerPixel(), 8);
  EXPECT_EQ(Bytes(d.buf.Row(0), d.buf.Row(0) + 2), (Bytes{0x12, 0xAB}));
}

// The nibbles 0, 15 and 8 are multiplied by 17, which gives 0, 255 and 136. Three pixels fill one
// and a half bytes, so the last nibble is row padding and must not appear as a pixel.
TEST(TiffLayouts, FourBitGrayExpandsToFullRange) {
  const Bytes file = MakeTiff(3, 1, [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  }, {0x0F, 0x80});
  CTIFDecoder dec;
  Decoded d;
  DecodeInto(dec, file, d);
  ASSERT_EQ(d.rc, 0);
  EXPECT_EQ(Bytes(d.buf.Row(0), d.buf.Row(0) + 3), (Bytes{0, 255, 136}));
}

// 0x1B packs the four pixels 0, 1, 2 and 3, a complete row, so the depth alone causes the refusal.
// The code is ColorCount, not the ReadingImage given for unusable extra samples.
TEST(TiffLayouts, TwoBitSamplesAreRefused) {
  const Bytes file = MakeTiff(4, 1, [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 2);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  }, {0x1B});
  CTIFDecoder dec;
  Decoded d;
  DecodeInto(dec, file, d);
  EXPECT_EQ(d.rc, ImgErr::ColorCount);
}

namespace {

// A 3 x 2 RGB TIFF of 64-bit samples written by libtiff row by row, one plane
// after the other, a strip per row ("wl" little-endian, "wb" big-endian).
// planes[p] holds the raw 64-bit values of plane p, top row first.
struct Rgb64Layout {
  // The defaults describe a layout the decoder accepts; the test cases below change one or two
  // fields from here.
  const char* mode = "wl";
  std::uint16_t format = SAMPLEFORMAT_IEEEFP, compression = COMPRESSION_NONE, predictor = PREDICTOR_NONE;
  std::uint16_t planar = PLANARCONFIG_SEPARATE, photometric = PHOTOMETRIC_RGB;
  // Tiles are written as zeros, not from the planes, so this setting suits only cases that expect
  // a refusal.
  bool tiled = false;
};

Bytes Rgb64Tiff(const Rgb64Layout& l, const std::vector<std::uint64_t> (&planes)[3]) {
  const std::string path = TmpPath("rgb64.tif");
  TIFF* tif = TIFFOpen(path.c_str(), l.mode);
  if (!tif) return {};
  const std::uint32_t w = 3, h = 2;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 64);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, l.format);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, l.planar);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
  // The tag is known to libtiff only once a codec that supports predictors is selected, so
  // COMPRESSION has to be set before it.
  if (l.predictor != PREDICTOR_NONE) TIFFSetField(tif, TIFFTAG_PREDICTOR, l.predictor);
  const bool separate = l.planar == PLANARCONFIG_SEPARATE;
  // Values are indexed row by row, r * 3 + x; a plane with fewer than six values is filled up with
  // zeros.
  auto value = [&](std::uint32_t p, std::uint32_t i) { return i < planes[p].size() ? planes[p][i] : 0; };
  if (l.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    // One 16 x 16 tile covers the whole 3 x 2 image, so there is one tile per plane and the tile
    // number equals the plane number. Contiguous data needs a single tile with three samples per
    // pixel.
    std::vector<std::uint64_t> tile(16 * 16 * (separate ? 1 : 3));
    for (std::uint32_t p = 0; p < (separate ? 3u : 1u); ++p)
      TIFFWriteEncodedTile(tif, p, tile.data(), static_cast<tmsize_t>(tile.size() * 8));
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    for (std::uint32_t p = 0; p < (separate ? 3u : 1u); ++p)
      for (std::uint32_t r = 0; r < h; ++r) {
        // Built anew for each line because libtiff may swap the bytes of the caller's buffer in
        // place when the file's byte order differs from the machine's. It holds 3 values of one
        // plane, or 9 interleaved ones.
        std::vector<std::uint64_t> row;
        for (std::uint32_t x = 0; x < w; ++x)
          for (std::uint32_t c = 0; c < 3; ++c)
            if (!separate || c == p) row.push_back(value(separate ? p : c, r * w + x));
        TIFFWriteScanline(tif, row.data(), r, static_cast<std::uint16_t>(p));
      }
  }
  // Closing writes the directory, so the file can be read back only after this.
  TIFFClose(tif);
  return imgtest::ReadFile(path);
}

std::uint64_t DoubleBits(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  return u;
}

} // namespace

// RGB of 64-bit samples in separate planes becomes 24-bit RGB: floating-point
// samples from 0..1 (clamped, NaN black), integers by their top byte (signed
// ones from 0), in either byte order and compressed too. The other layouts
// of 64-bit samples are refused.
TEST(TiffLayouts, RgbPlanesOf64BitSamplesDecodeTo24Bit) {
  const double nan = std::nan("");
  const std::vector<std::uint64_t> floats[3] = {
      {DoubleBits(0), DoubleBits(0.5), DoubleBits(1), DoubleBits(1.7), DoubleBits(-0.2), DoubleBits(nan)},
      {DoubleBits(0.25), DoubleBits(0.75), DoubleBits(0.125), DoubleBits(0.0625), DoubleBits(0.375),
       DoubleBits(0.875)},
      {DoubleBits(1), DoubleBits(0.25), DoubleBits(0), DoubleBits(0.5), DoubleBits(0.5), DoubleBits(1)}};
  // Samples are scaled by 255 and rounded to nearest: 0.5 gives 127.5 and so 128, 0.75 gives
  // 191.25 and so 191. The second row starts with 1.7, -0.2 and NaN in red, which become 255, 0
  // and 0.
  const Bytes fromFloats = {0, 64, 255, 128, 191, 64, 255, 32, 0, 255, 16, 128, 0, 96, 128, 0, 223, 255};
  const std::vector<std::uint64_t> unsignedInts[3] = {
      {0, 0xFF00000000000000u, 0x7FFFFFFFFFFFFFFFu, 0x0100000000000000u, 0x8000000000000000u,
       0xFFFFFFFFFFFFFFFFu},
      {0x1200000000000000u, 0x34FFFFFFFFFFFFFFu, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0xAB00000000000000u}};
  // Integers are cut off, not rounded: 0x34FFFFFFFFFFFFFF gives 0x34 and 0x7FFFFFFFFFFFFFFF gives
  // 127.
  const Bytes fromUnsigned = {0, 0x12, 0, 255, 0x34, 0, 127, 0, 0, 1, 0, 0, 128, 0, 0, 255, 0, 0xAB};
  const std::vector<std::uint64_t> signedInts[3] = {
      {0, 0xFFFFFFFFFFFFFFFFu, 0x7FFFFFFFFFFFFFFFu, 0x4000000000000000u, 0x8000000000000000u,
       0x0080000000000000u},
      {0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0}};
  // Negative values become 0 and the positive half spreads over the full range, as if shifted
  // right by 55 bits: 0x4000000000000000 gives 128, 0x0080000000000000 gives 1 and the largest
  // value 255.
  const Bytes fromSigned = {0, 0, 0, 0, 0, 0, 255, 0, 0, 128, 0, 0, 0, 0, 0, 1, 0, 0};
  struct Case {
    const char* name;
    Rgb64Layout layout;
    // Planes and expected pixels are held by reference, so the tables above must outlive the
    // cases.
    const std::vector<std::uint64_t> (&planes)[3];
    const Bytes& pixels;
  };
  Rgb64Layout bigDeflate, predicted;
  bigDeflate.mode = "wb";
  bigDeflate.compression = predicted.compression = COMPRESSION_ADOBE_DEFLATE;
  predicted.predictor = PREDICTOR_FLOATINGPOINT;
  Rgb64Layout uints, ints;
  uints.format = SAMPLEFORMAT_UINT;
  ints.format = SAMPLEFORMAT_INT;
  for (const Case& c : {Case{"floats", Rgb64Layout{}, floats, fromFloats},
                        Case{"floats, big-endian, deflate", bigDeflate, floats, fromFloats},
                        Case{"floats, deflate, floating-point predictor", predicted, floats, fromFloats},
                        Case{"unsigned", uints, unsignedInts, fromUnsigned},
                        Case{"signed", ints, signedInts, fromSigned}}) {
    SCOPED_TRACE(c.name);
    const Bytes file = Rgb64Tiff(c.layout, c.planes);
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, file, d);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.buf.BitsPerPixel(), 24);
    ASSERT_EQ(d.buf.Width(), 3);
    ASSERT_EQ(d.buf.Height(), 2);
    // Each row is fetched through Row and cut to its 9 pixel bytes, so the comparison does not
    // rely on the rows being adjacent in memory.
    Bytes pixels(d.buf.Row(0), d.buf.Row(0) + 9);
    pixels.insert(pixels.end(), d.buf.Row(1), d.buf.Row(1) + 9);
    EXPECT_EQ(pixels, c.pixels);
  }
  Rgb64Layout contiguous, tiled, gray, complex;
  contiguous.planar = PLANARCONFIG_CONTIG;
  tiled.tiled = true;
  gray.photometric = PHOTOMETRIC_MINISBLACK;
  // A 64-bit complex sample is a pair of 32-bit floats, so only the sample format tells it from a
  // double.
  complex.format = SAMPLEFORMAT_COMPLEXIEEEFP;
  for (const auto& refused : {std::make_pair("contiguous", contiguous), std::make_pair("tiled", tiled),
                              std::make_pair("not RGB", gray), std::make_pair("complex", complex)}) {
    SCOPED_TRACE(refused.first);
    const Bytes file = Rgb64Tiff(refused.second, floats);
    // Shows that libtiff did write the file, so the error below comes from the layout and not from
    // empty input.
    ASSERT_FALSE(file.empty());
    CTIFDecoder dec;
    Decoded d;
    DecodeInto(dec, file, d);
    EXPECT_EQ(d.rc, ImgErr::UnsupportedDepth);
  }
}

namespace {

// A one-pixel gray TIFF written entry by entry, in either byte order, with
// an XResolution of 150.7 per centimetre and a YResolution of 90.3 only
// when asked: libtiff always writes both.
Bytes ResolutionTiff(bool bigEndian, bool withY) {
  Bytes b;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      // Big-endian starts with the highest byte, little-endian with the lowest: 1507 in four bytes
      // is 00 00 05 E3 or E3 05 00 00.
      const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
      b.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  };
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t value;  // for rationals: the offset of numerator and denominator
  };
  // Entries must stay in ascending tag order, as TIFF requires. The zeros of 273, 282 and 283 are
  // placeholders for offsets filled in during writing; 296 with value 3 sets centimetres as the
  // unit.
  std::vector<Entry> entries = {{256, 3, 1}, {257, 3, 1}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {273, 4, 0},
                                {277, 3, 1}, {278, 3, 1}, {279, 4, 1}, {282, 5, 0}, {283, 5, 0}, {296, 3, 3}};
  // Index 10 is the entry of tag 283, YResolution; it must follow any change to the table.
  if (!withY) entries.erase(entries.begin() + 10);
  // The directory follows the 8-byte header and takes a 2-byte count, 12 bytes per entry and a
  // 4-byte link. Twelve entries end at 158 and eleven at 146; the two rationals and the pixel come
  // next.
  const std::uint32_t ifd = 8, afterIfd = ifd + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  const std::uint32_t xres = afterIfd, yres = afterIfd + 8, pixel = afterIfd + 16;
  b.push_back(bigEndian ? 'M' : 'I');
  b.push_back(bigEndian ? 'M' : 'I');
  put(42, 2);
  put(ifd, 4);
  put(static_cast<std::uint32_t>(entries.size()), 2);
  for (const Entry& e : entries) {
    put(e.tag, 2);
    put(e.type, 2);
    put(1, 4);
    const std::uint32_t value = e.tag == 273 ? pixel : e.tag == 282 ? xres : e.tag == 283 ? yres : e.value;
    // A 16-bit value occupies the first two bytes of the 4-byte field in both byte orders. Written
    // as four bytes in a big-endian file it would land in the last two and read as 0.
    if (e.type == 3) {
      put(value, 2);
      put(0, 2);
    } else {
      put(value, 4);
    }
  }
  put(0, 4);
  // Both rationals are written even without the YResolution entry, which keeps the pixel at
  // afterIfd + 16.
  put(1507, 4);
  put(10, 4);
  put(903, 4);
  put(10, 4);
  b.push_back(0x80);
  return b;
}

} // namespace

// Without YResolution both values are the truncated XResolution as it
// stands; with it both are converted from centimetres.
TEST(TiffLayouts, ResolutionWithoutYResolutionRepeatsXResolution) {
  for (const bool bigEndian : {false, true})
    for (const bool withY : {false, true}) {
      SCOPED_TRACE(std::string(bigEndian ? "MM" : "II") + (withY ? " with Y" : " without Y"));
      const Bytes file = ResolutionTiff(bigEndian, withY);
      CTIFDecoder dec;
      CByteSource src(file.data(), file.size());
      std::int32_t x = -1, y = -1;
      ASSERT_EQ(dec.ReadResolution(src, 1, x, y), 0);
      // 150.7 * 2.54 = 382.78 and 90.3 * 2.54 = 229.36 are truncated to 382 and 229; rounding
      // would give 383 for the first.
      EXPECT_EQ(x, withY ? 382 : 150);
      EXPECT_EQ(y, withY ? 229 : 150);
    }
}

}  // namespace tiff_layout_test
