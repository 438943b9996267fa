// Scanline colour converters: device formulas per target, decode arrays in
// 8-bit fixed point, colour keys, the two lookup converters, conversion
// through a colour space and through a prepared table or lcms2 transform.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "image/drv_color_conv.h"
#include "tarvoni/colour/pdf_colorspace.h"

namespace color_conv_test {

using namespace DOCDRV::CLR;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Converts count pixels into a buffer of outSize bytes, which must cover all of them, alpha
// included. The 0xEE filling makes bytes that the converter leaves unwritten show up in the
// comparison.
Bytes Convert(IColorConv& conv, const Bytes& src, int count, int outSize) {
  Bytes out(static_cast<std::size_t>(outSize), 0xEE);
  conv.ConvertRow(src.data(), out.data(), count);
  return out;
}

// One conversion by the device formulas. Components is 1 for gray, 3 for RGB and 4 for CMYK
// samples; target is 0 for RGB, 1 for CMYK and 2 for gray. The key holds a lowest and a highest
// value for each component, and its presence adds an alpha byte to every output pixel.
struct DeviceCase {
  const char* name;
  int components;
  int target;
  std::vector<float> decode;
  std::vector<std::uint16_t> key;  // empty: no colour key
  Bytes src;
  int pixels;
  Bytes expected;
};

} // namespace

// RGB to CMYK moves the common part of the inks into black: 55, 105, 155 has the complements 200,
// 150, 100, and taking out the smallest leaves 100, 50, 0 with K = 100. Key ranges include both
// ends. A masked pixel has alpha 0 and the target's white as its colour, which is 255 in each byte
// for gray and RGB but 0 for CMYK.
TEST(DeviceConverter, FormulasDecodeAndColorKeysPerTarget) {
  const std::vector<DeviceCase> cases = {
      {"gray to gray copies", 1, 2, {}, {}, {0, 77, 255}, 3, {0, 77, 255}},
      {"gray decode [1 0] to gray inverts", 1, 2, {1, 0}, {}, {0, 100, 255}, 3, {255, 155, 0}},
      {"gray decode [1 0] to CMYK puts the sample in K", 1, 1, {1, 0}, {}, {0, 100}, 2,
       {0, 0, 0, 0, 0, 0, 0, 100}},
      {"gray to RGB", 1, 0, {}, {}, {9}, 1, {9, 9, 9}},
      {"gray to CMYK", 1, 1, {}, {}, {55}, 1, {0, 0, 0, 200}},
      {"RGB red to CMYK", 3, 1, {}, {}, {255, 0, 0}, 1, {0, 255, 255, 0}},
      {"RGB red to gray", 3, 2, {}, {}, {255, 0, 0}, 1, {77}},
      {"RGB to CMYK takes black out", 3, 1, {}, {}, {55, 105, 155}, 1, {100, 50, 0, 100}},
      {"RGB copy", 3, 0, {}, {}, {1, 2, 3, 4, 5, 6}, 2, {1, 2, 3, 4, 5, 6}},
      {"CMYK black to RGB", 4, 0, {}, {}, {0, 0, 0, 255}, 1, {0, 0, 0}},
      {"CMYK to gray", 4, 2, {}, {}, {200, 100, 50, 0}, 1, {130}},
      {"CMYK to gray saturates at black", 4, 2, {}, {}, {255, 255, 255, 255}, 1, {0}},
      {"CMYK with decode [1 0 ...] to CMYK", 4, 1, {1, 0, 1, 0, 1, 0, 1, 0}, {}, {0, 255, 10, 200}, 1,
       {255, 0, 245, 55}},
      {"gray key [10 20] to gray", 1, 2, {}, {10, 20}, {15, 21, 10, 9}, 4, {255, 0, 21, 255, 255, 0, 9, 255}},
      {"gray key to RGB", 1, 0, {}, {10, 20}, {15, 30}, 2, {255, 255, 255, 0, 30, 30, 30, 255}},
      {"RGB key to CMYK gives five bytes a pixel", 3, 1, {}, {0, 5, 0, 5, 0, 5}, {1, 2, 3, 255, 0, 0}, 2,
       {0, 0, 0, 0, 0, 0, 255, 255, 0, 255}},
      {"CMYK key to CMYK", 4, 1, {}, {0, 0, 0, 0, 0, 0, 250, 255}, {0, 0, 0, 255, 0, 0, 0, 10}, 2,
       {0, 0, 0, 0, 0, 0, 0, 0, 10, 255}},
      {"key is tested on raw bytes before decoding", 1, 2, {1, 0}, {10, 20}, {15, 30}, 2, {255, 0, 225, 255}},
  };
  for (const DeviceCase& c : cases) {
    // Fills the places behind the case's own ranges with 0xFFFF, which no 8-bit sample reaches.
    // The table is passed even without a key; the flag given to Init then says that it is not in
    // use.
    std::vector<std::uint16_t> key(64, 0xFFFF);
    std::copy(c.key.begin(), c.key.end(), key.begin());
    CConvDeviceToDevice conv;
    conv.Init(c.decode.empty() ? nullptr : c.decode.data(), static_cast<std::uint32_t>(c.decode.size()),
              !c.key.empty(), key.data(), nullptr, c.components, c.target);
    EXPECT_EQ(conv.HasAlpha(), !c.key.empty()) << c.name;
    EXPECT_EQ(Convert(conv, c.src, c.pixels, static_cast<int>(c.expected.size())), c.expected) << c.name;
  }
}

// Runs all 256 sample values through each decode pair, including a reversed one, one outside 0 to
// 1 and one whose ends are equal, which must give a constant.
TEST(DeviceConverter, DecodeArraysFollowTheFloatMappingWithinOneStep) {
  const float pairs[][2] = {{0, 1}, {1, 0}, {0.2f, 0.8f}, {0.9f, 0.1f}, {0, 0.5f}, {-1, 2}, {0.5f, 0.5f}};
  for (const auto& p : pairs) {
    CConvDeviceToDevice conv;
    conv.Init(p, 2, false, nullptr, nullptr, 1, 2);
    Bytes src(256);
    for (int i = 0; i < 256; ++i) src[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const Bytes out = Convert(conv, src, 256, 256);
    // The ends are rounded to 8 bits and clamped before interpolating, so the pair -1, 2 is
    // expected to act like 0, 1. For 0.2, 0.8 they become 51 and 204, and sample 100 should give
    // 51 + 100 * 153 / 255 = 111.
    const double lo = std::min(255.0, std::max(0.0, std::trunc(p[0] * 255.0 + (p[0] > 0 ? 0.5 : -0.5))));
    const double hi = std::min(255.0, std::max(0.0, std::trunc(p[1] * 255.0 + (p[1] > 0 ? 0.5 : -0.5))));
    for (int a = 0; a < 256; ++a) {
      const double want = lo + a * (hi - lo) / 255.0;
      // One step of tolerance leaves room for the rounding of fixed-point arithmetic against this
      // floating-point value.
      EXPECT_NEAR(out[static_cast<std::size_t>(a)], want, 1.0) << p[0] << " " << p[1] << " a=" << a;
    }
  }
  // The inverting array is exact.
  const float inv[2] = {1, 0};
  CConvDeviceToDevice conv;
  conv.Init(inv, 2, false, nullptr, nullptr, 1, 2);
  Bytes src(256);
  for (int i = 0; i < 256; ++i) src[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const Bytes out = Convert(conv, src, 256, 256);
  for (int a = 0; a < 256; ++a) EXPECT_EQ(out[static_cast<std::size_t>(a)], 255 - a);
}

// An array with fewer than two values per component is dropped as a whole, not applied to the
// components it would cover. HasDecode then reports none and the pixel is copied.
TEST(DeviceConverter, ShortDecodeArrayIsIgnored) {
  const float decode[2] = {1, 0};  // an RGB image needs six values
  CConvDeviceToDevice conv;
  conv.Init(decode, 2, false, nullptr, nullptr, 3, 0);
  EXPECT_FALSE(conv.HasDecode());
  EXPECT_EQ(Convert(conv, {10, 20, 30}, 1, 3), (Bytes{10, 20, 30}));
}

TEST(OneBitLookup, BitsSelectEntriesAndPolarityExchangesThem) {
  // Reader's pair for an RGB target with alpha: entry 0 then entry 1.
  const std::uint8_t pair[8] = {10, 20, 30, 0, 10, 20, 30, 255};
  // The entries are exchanged exactly when one of the two inversions is set without the other;
  // when both are set they cancel out.
  struct Case {
    bool decodeInverted;
    std::uint8_t decoderInverted;
    bool exchanged;
  } cases[] = {{true, 0xFF, false}, {false, 0x00, false}, {true, 0x00, true}, {false, 0xFF, true}};
  for (const Case& c : cases) {
    CConv1LutToDevice conv(pair, true);
    conv.Init(nullptr, 0, false, nullptr, nullptr, 1, 0);
    conv.SetPolarity(c.decodeInverted, c.decoderInverted);
    EXPECT_TRUE(conv.IsLookupConverter());
    EXPECT_TRUE(conv.HasAlpha());
    // One source byte holds eight pixels, the highest bit first, so 0xA0 reads as 1 0 1 0 0 0 0 0
    // and yields 8 * 4 = 32 bytes.
    const Bytes out = Convert(conv, {0xA0}, 8, 32);
    const int bits[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
      const int entry = c.exchanged ? 1 - bits[i] : bits[i];
      EXPECT_EQ(out[static_cast<std::size_t>(4 * i + 3)], entry ? 255 : 0)
          << c.decodeInverted << " " << int(c.decoderInverted) << " pixel " << i;
      // Both entries share the same colour, so only the alpha byte above tells them apart; this
      // checks that the colour bytes stay in their place.
      EXPECT_EQ(out[static_cast<std::size_t>(4 * i)], 10);
    }
  }
}

// The entry size follows the target and alpha: two bytes for gray with alpha, four for CMYK
// without. The count of 3 also ends a row in the middle of a source byte, where 0x40 gives the
// entries 0, 1, 0.
TEST(OneBitLookup, GrayAndCMYKEntrySizes) {
  const std::uint8_t gray[4] = {7, 0, 7, 255};
  CConv1LutToDevice g(gray, true);
  g.Init(nullptr, 0, false, nullptr, nullptr, 1, 2);
  g.SetPolarity(false, 0);
  EXPECT_EQ(Convert(g, {0x40}, 3, 6), (Bytes{7, 0, 7, 255, 7, 0}));
  const std::uint8_t cmyk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CConv1LutToDevice c(cmyk, false);
  c.Init(nullptr, 0, false, nullptr, nullptr, 1, 1);
  c.SetPolarity(false, 0);
  EXPECT_EQ(Convert(c, {0x80}, 2, 8), (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
}

TEST(IndexLookup, IndexesTheTableWithDecodeAndAlpha) {
  // 1280 bytes are 256 entries of five bytes, the largest size used here. The RGB entries filled
  // in below take four bytes each, and only entry 2 is transparent.
  std::vector<std::uint8_t> table(1280, 0);
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(4 * i)] = static_cast<std::uint8_t>(i);
    table[static_cast<std::size_t>(4 * i + 3)] = i == 2 ? 0 : 255;
  }
  CConvLutToDevice conv(table.data(), true);
  conv.Init(nullptr, 0, false, nullptr, nullptr, 1, 0);
  EXPECT_EQ(Convert(conv, {2, 3}, 2, 8), (Bytes{2, 0, 0, 0, 3, 0, 0, 255}));
  const float decode[2] = {1, 0};
  CConvLutToDevice inverted(table.data(), true);
  inverted.Init(decode, 2, false, nullptr, nullptr, 1, 0);
  // Decoding comes before the lookup: 253 is inverted to 2 and so finds the transparent entry.
  EXPECT_EQ(Convert(inverted, {253}, 1, 4), (Bytes{2, 0, 0, 0}));
  // CMYK entries with alpha are five bytes apart.
  std::vector<std::uint8_t> cmyk(1280, 0);
  for (int b = 0; b < 5; ++b) cmyk[static_cast<std::size_t>(5 + b)] = static_cast<std::uint8_t>(50 + b);
  CConvLutToDevice c(cmyk.data(), true);
  c.Init(nullptr, 0, false, nullptr, nullptr, 1, 1);
  EXPECT_EQ(Convert(c, {1}, 1, 5), (Bytes{50, 51, 52, 53, 54}));
}

TEST(ColorSpaceConverter, ConvertsThroughTheSpaceWithKeysAndDecode) {
  Tarvoni::CRGBColorSpace rgb(nullptr);
  CConvPDFCSToDevice conv;
  // The component count of 99 is deliberately wrong: with a colour space given, its own count of
  // three is used.
  conv.Init(nullptr, 0, false, nullptr, &rgb, 99, 1);
  EXPECT_EQ(conv.Components(), 3);
  EXPECT_EQ(Convert(conv, {255, 0, 0}, 1, 4), (Bytes{0, 255, 255, 0}));

  std::vector<std::uint16_t> key(64, 0xFFFF);
  const std::uint16_t k[6] = {250, 255, 0, 5, 0, 5};
  std::copy(k, k + 6, key.begin());
  const float decode[6] = {1, 0, 1, 0, 1, 0};
  CConvPDFCSToDevice keyed;
  keyed.Init(decode, 6, true, key.data(), &rgb, 3, 0);
  EXPECT_TRUE(keyed.HasAlpha());
  // Red is masked by the key on its raw bytes; green is decoded to magenta.
  EXPECT_EQ(Convert(keyed, {255, 0, 0, 0, 255, 0}, 2, 8), (Bytes{255, 255, 255, 0, 255, 0, 255, 255}));

  Tarvoni::CCMYKColorSpace cmyk(nullptr);
  CConvPDFCSToDevice toGray;
  toGray.Init(nullptr, 0, false, nullptr, &cmyk, 4, 2);
  // The same pixel gives 130 in the device formula cases, so both routes to gray agree on it.
  EXPECT_EQ(Convert(toGray, {200, 100, 50, 0}, 1, 1), (Bytes{130}));
}

TEST(ManagedConverter, TableModeWithDecodeAndKey) {
  Tarvoni::CGrayColorSpace gray(nullptr);
  // The conversion has to be prepared before it is asked for. For this gray space the result is a
  // table and no transform, as the null return value and the filled pointer show.
  ASSERT_EQ(gray.PrepareConversion(2, 0), 0);
  const std::uint8_t* table = nullptr;
  EXPECT_EQ(gray.GetConversion(0, 2, &table), nullptr);
  ASSERT_NE(table, nullptr);

  CConvICCToDevice plain;
  plain.Init(nullptr, 0, false, nullptr, &gray, 1, 0);
  plain.PrepareOutput(nullptr, table, 4);
  EXPECT_TRUE(plain.IsLookupConverter());
  EXPECT_EQ(Convert(plain, {0, 128}, 2, 6), (Bytes{0, 0, 0, 128, 128, 128}));

  std::vector<std::uint16_t> key(64, 0xFFFF);
  key[0] = 10;
  key[1] = 20;
  const float decode[2] = {1, 0};
  CConvICCToDevice keyed;
  keyed.Init(decode, 2, true, key.data(), &gray, 1, 0);
  keyed.PrepareOutput(nullptr, table, 4);
  // Both pixels come out white and only alpha separates them: 15 lies in the key range and is
  // masked, while 0 is outside it and is decoded to an opaque 255.
  EXPECT_EQ(Convert(keyed, {15, 0}, 2, 8), (Bytes{255, 255, 255, 0, 255, 255, 255, 255}));
}

TEST(ManagedConverter, TransformModeConvertsMaskedPixelsAndClearsTheirAlpha) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // Source and destination are the same profile, so the transform should change nothing and the
  // expected values can be read straight from the input, within one step of rounding.
  cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(t, nullptr);
  Tarvoni::CRGBColorSpace rgb(nullptr);

  CConvICCToDevice whole;
  whole.Init(nullptr, 0, false, nullptr, &rgb, 3, 0);
  whole.PrepareOutput(t, nullptr, 2);
  const Bytes row = {255, 0, 0, 10, 200, 30};
  const Bytes same = Convert(whole, row, 2, 6);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(same[i], row[i], 1);

  const float decode[6] = {1, 0, 1, 0, 1, 0};
  CConvICCToDevice decoded;
  decoded.Init(decode, 6, false, nullptr, &rgb, 3, 0);
  decoded.PrepareOutput(t, nullptr, 2);
  // The decode array is applied to the samples before the transform, so 10, 200, 30 should arrive
  // as 245, 55, 225.
  const Bytes inv = Convert(decoded, row, 2, 6);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(inv[i], 255 - row[i], 1);

  std::vector<std::uint16_t> key(64, 0xFFFF);
  // Three components use the first six values. The first pixel, 255, 0, 0, lies within all three
  // ranges; the second fails already at 10, which is below 250.
  const std::uint16_t k[8] = {250, 255, 0, 5, 0, 5, 0, 0};
  std::copy(k, k + 8, key.begin());
  CConvICCToDevice keyed;
  keyed.Init(nullptr, 0, true, key.data(), &rgb, 3, 0);
  keyed.PrepareOutput(t, nullptr, 2);
  // With alpha each pixel takes four bytes although the transform itself writes RGB triples, so
  // the alpha bytes are 3 and 7 and the second pixel's green is byte 5.
  const Bytes out = Convert(keyed, row, 2, 8);
  EXPECT_NEAR(out[0], 255, 1);  // masked, still converted
  EXPECT_EQ(out[3], 0);
  EXPECT_NEAR(out[5], 200, 1);
  EXPECT_EQ(out[7], 255);

  // The test created the transform and releases it itself, after the last conversion; the
  // converters that were given it are still in scope but do not convert again.
  cmsDeleteTransform(t);
  cmsCloseProfile(srgb);
}

}  // namespace color_conv_test
