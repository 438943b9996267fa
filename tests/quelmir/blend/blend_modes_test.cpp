#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "quelmir/blend/qlm_blend_modes.h"

namespace blend_modes_test {

namespace {

using namespace ras;

int Channel(int mode, int b, int s) { return BlendFunctionTable[mode].channel(b, s); }

TEST(BlendModes, ExactValuesAtTheEdges) {
  struct Case {
    int mode, b, s, expected;
  };
  const Case cases[] = {
      {bmMultiply, 200, 255, 200}, {bmMultiply, 128, 128, 64},   {bmMultiply, 77, 0, 0},
      {bmScreen, 93, 0, 93},       {bmExclusion, 255, 255, 0},   {bmExclusion, 128, 128, 127},
      {bmColorBurn, 255, 0, 0},    {bmColorBurn, 255, 1, 255},   {bmColorBurn, 128, 128, 2},
      {bmColorDodge, 0, 255, 255}, {bmColorDodge, 100, 100, 164}, {bmSoftLight, 128, 0, 65},
      {bmSoftLight, 128, 255, 180}, {bmSoftLight, 0, 255, 0},     {bmSoftLight, 255, 0, 255},
      {bmNormal, 10, 20, 20},      {bmNotSet, 10, 20, 20},        {bmDifference, 10, 200, 190},
  };
  for (const Case& c : cases) EXPECT_EQ(Channel(c.mode, c.b, c.s), c.expected) << c.mode << " " << c.b << " " << c.s;
  EXPECT_EQ(MulByte(255, 255), 255);
  for (int b = 0; b < 256; b += 5)
    for (int s = 0; s < 256; s += 3) EXPECT_EQ(Channel(bmOverlay, b, s), Channel(bmHardLight, s, b));
}

// The blend formulas of PDF on 0..1, computed in floating point.
double PdfSeparable(int mode, double b, double s) {
  switch (mode) {
    case bmNormal: return s;
    case bmMultiply: return b * s;
    case bmScreen: return b + s - b * s;
    case bmOverlay: return b <= 0.5 ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
    case bmHardLight: return s <= 0.5 ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
    case bmDarken: return std::min(b, s);
    case bmLighten: return std::max(b, s);
    case bmColorDodge: return b == 0 ? 0 : s >= 1 ? 1 : std::min(1.0, b / (1 - s));
    case bmColorBurn: return b >= 1 ? 1 : s <= 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
    case bmSoftLight:
      return s <= 0.5 ? b - (1 - 2 * s) * b * (1 - b) : b + (2 * s - 1) * (std::sqrt(b) - b);
    case bmDifference: return std::fabs(b - s);
    case bmExclusion: return b + s - 2 * b * s;
  }
  return -1;
}

TEST(BlendModes, SeparableModesFollowThePdfFormulas) {
  const int modes[] = {bmNormal, bmMultiply, bmScreen, bmOverlay, bmHardLight, bmDarken,
                       bmLighten, bmColorDodge, bmColorBurn, bmSoftLight, bmDifference, bmExclusion};
  for (int mode : modes) {
    for (int b = 0; b < 256; ++b) {
      for (int s = 0; s < 256; ++s) {
        // Where the integer forms decide an edge their own way (PDF's
        // soft light uses a polynomial below a quarter; dodge of black
        // by white and burn of white by black are taken as 255 and 0).
        if (mode == bmColorDodge && b == 0 && s == 255) continue;
        if (mode == bmColorBurn && b == 255 && s == 0) continue;
        if (mode == bmSoftLight && b <= 63 && s > 128) continue;
        const double expected = 255 * PdfSeparable(mode, b / 255.0, s / 255.0);
        const int got = Channel(mode, b, s);
        ASSERT_GE(got, 0);
        ASSERT_LE(got, 255);
        // Integer rounding: divisions truncate, mul rounds; dodge and burn
        // divide by small numbers, so a unit step of s is allowed there.
        double tolerance = 1.0;
        if (mode == bmColorDodge || mode == bmColorBurn)
          tolerance = 1.0 + std::fabs(255 * PdfSeparable(mode, b / 255.0, std::min(s + 1, 255) / 255.0) - expected);
        if (mode == bmSoftLight) tolerance = 2.0;  // square root truncated as well
        ASSERT_NEAR(got, expected, tolerance) << "mode " << mode << " b " << b << " s " << s;
        int r, g, bl;
        BlendFunctionTable[mode].triplet(b, 0, 255 - b, s, 255, 255 - s, &r, &g, &bl);
        ASSERT_EQ(r, got);
        ASSERT_EQ(g, Channel(mode, 0, 255));
        ASSERT_EQ(bl, Channel(mode, 255 - b, 255 - s));
      }
    }
  }
}

struct Rgb {
  double r, g, b;
};
// PDF's Lum with the luminance weights of the 8-bit arithmetic (77, 151 and
// 28 of 256 in place of 0.3, 0.59 and 0.11).
double PdfLum(Rgb c) { return (77 * c.r + 151 * c.g + 28 * c.b) / 256; }
Rgb ClipColor(Rgb c) {
  const double l = PdfLum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  auto f = [&](double v) {
    if (n < 0) v = l + (v - l) * l / (l - n);
    if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    return v;
  };
  return {f(c.r), f(c.g), f(c.b)};
}
Rgb SetLum(Rgb c, double l) {
  const double d = l - PdfLum(c);
  return ClipColor({c.r + d, c.g + d, c.b + d});
}
double Sat(Rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
Rgb SetSat(Rgb c, double s) {
  const double n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  if (x == n) return {0, 0, 0};
  auto f = [&](double v) { return (v - n) * s / (x - n); };
  return {f(c.r), f(c.g), f(c.b)};
}
Rgb PdfNonSeparable(int mode, Rgb b, Rgb s) {
  switch (mode) {
    case bmColor: return SetLum(s, PdfLum(b));
    case bmLuminosity: return SetLum(b, PdfLum(s));
    case bmSaturation: return SetLum(SetSat(b, Sat(s)), PdfLum(b));
    default: return SetLum(SetSat(s, Sat(b)), PdfLum(b));  // hue
  }
}

TEST(BlendModes, NonSeparableModesStayInRangeAndNearThePdfFormulas) {
  std::mt19937 rng(30);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int mode : {bmColor, bmLuminosity, bmSaturation, bmHue}) {
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
      const int b[3] = {byte(rng), byte(rng), byte(rng)}, s[3] = {byte(rng), byte(rng), byte(rng)};
      int out[3];
      BlendFunctionTable[mode].triplet(b[0], b[1], b[2], s[0], s[1], s[2], &out[0], &out[1], &out[2]);
      for (int c : out) {
        ASSERT_GE(c, 0) << mode;
        ASSERT_LE(c, 255) << mode;
      }
      const double sat_b = Sat({double(b[0]), double(b[1]), double(b[2])});
      const double sat_s = Sat({double(s[0]), double(s[1]), double(s[2])});
      // The hue and saturation of a gray colour are undefined in PDF's
      // formulas: compare where both colours carry some saturation.
      if (sat_b < 8 || sat_s < 8) continue;
      const Rgb e = PdfNonSeparable(mode, {b[0] / 255.0, b[1] / 255.0, b[2] / 255.0},
                                    {s[0] / 255.0, s[1] / 255.0, s[2] / 255.0});
      // Integer luminosity is off by up to half a level; scaling a colour's
      // saturation by a ratio scales that rounding with it.
      double ratio = 1;
      if (mode == bmSaturation) ratio = sat_s / sat_b;
      if (mode == bmHue) ratio = sat_b / sat_s;
      // Near-gray colours pushed to a far higher saturation magnify the
      // rounding beyond comparison; they are only checked for range.
      if (ratio > 4) continue;
      const double tolerance = 3 + 1.5 * std::max(1.0, ratio);
      const double err = std::max({std::fabs(out[0] - 255 * e.r), std::fabs(out[1] - 255 * e.g),
                                   std::fabs(out[2] - 255 * e.b)});
      EXPECT_LE(err, tolerance) << "mode " << mode << " b " << b[0] << " " << b[1] << " " << b[2]
                                << " s " << s[0] << " " << s[1] << " " << s[2] << " -> " << out[0]
                                << " " << out[1] << " " << out[2];
      worst = std::max(worst, err - tolerance);
    }
    EXPECT_LT(worst, 6.0) << "mode " << mode;
  }
  // Saturation with a gray backdrop returns the backdrop; hue with a gray
  // source gives that gray at the backdrop's luminosity.
  int r, g, b;
  BlendFunctionTable[bmSaturation].triplet(90, 90, 90, 255, 0, 30, &r, &g, &b);
  EXPECT_EQ(r, 90);
  EXPECT_EQ(g, 90);
  EXPECT_EQ(b, 90);
  BlendFunctionTable[bmHue].triplet(200, 40, 10, 77, 77, 77, &r, &g, &b);
  EXPECT_EQ(r, g);
  EXPECT_EQ(g, b);
  EXPECT_NEAR(r, Lum(200, 40, 10), 1);
}

TEST(BlendModes, TableKinds) {
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    const bool non_separable = mode == bmColor || mode == bmHue || mode == bmSaturation || mode == bmLuminosity;
    EXPECT_EQ((BlendFunctionTable[mode].kind & 1) != 0, non_separable) << mode;
    EXPECT_EQ(BlendFunctionTable[mode].channel == nullptr, non_separable) << mode;
    EXPECT_NE(BlendFunctionTable[mode].triplet, nullptr);
  }
  EXPECT_EQ(BlendFunctionTable[bmLuminosity].kind, 3);
  EXPECT_EQ(BlendFunctionTable[bmNotSet].channel, &BlendNormal);
  EXPECT_EQ(BlendFunctionTable[bmNormal].channel, &BlendNormal);
}

} // namespace

}  // namespace blend_modes_test
