#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "foundation/drv_color.h"

namespace color_test {

using namespace DOCDRV;

namespace {
// The two layouts run in opposite directions: cyan sits in the top byte and black in the lowest,
// while red sits in the lowest byte and blue in the third.
std::uint32_t CMYK(std::uint32_t c, std::uint32_t m, std::uint32_t y, std::uint32_t k) { return c << 24 | m << 16 | y << 8 | k; }
std::uint32_t RGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; }

// Records the format and the numbers a colour writer hands to the stream.
struct RecordingStream {
  std::string format;
  std::string key;
  std::vector<double> values;
  // Arguments are read by walking the format, so this works only for formats that begin with one
  // %s and otherwise take plain %f operands.
  void Printf(const char* fmt, ...) {
    format = fmt;
    va_list ap;
    va_start(ap, fmt);
    key = va_arg(ap, const char*);
    for (const char* p = fmt; *p; ++p)
      if (p[0] == '%' && p[1] == 'f') values.push_back(va_arg(ap, double));
    va_end(ap);
  }
};
} // namespace

TEST(PackedColorTest, ConvertsBetweenDeviceModels) {
  struct Case {
    std::int32_t from, to;
    std::uint32_t in, out;
  } cases[] = {
      {csDeviceRGB, csDeviceCMYK, RGB(255, 0, 0), CMYK(0, 255, 255, 0)},
      {csDeviceRGB, csDeviceCMYK, RGB(255, 255, 255), 0},
      {csDeviceRGB, csDeviceCMYK, RGB(10, 20, 30), CMYK(20, 10, 0, 225)},
      {csDeviceGray, csDeviceCMYK, 0, 255},
      {csDeviceGray, csDeviceCMYK, 255, 0},
      {csDeviceGray, csDeviceCMYK, 256, 0},
      {csDeviceCMYK, csDeviceRGB, CMYK(0, 0, 0, 255), 0},
      {csDeviceCMYK, csDeviceRGB, CMYK(255, 0, 0, 0), RGB(0, 173, 239)},
      {csDeviceCMYK, csDeviceRGB, 0, RGB(255, 255, 255)},
      {csDeviceRGB, csDeviceGray, RGB(255, 255, 255), 255},
      {csDeviceRGB, csDeviceGray, RGB(255, 0, 0), 77},
      {csDeviceCMYK, csDeviceGray, CMYK(0, 0, 0, 255), 0},
      {csDeviceGray, csDeviceRGB, 0x80, RGB(0x80, 0x80, 0x80)},
      {csDeviceRGB, csDeviceRGB, 0x123456, 0x123456},
      {csDeviceRGB, 7, 0x123456, 0x123456},
      {9, csDeviceCMYK, 0x123456, 0x123456},
  };
  // RGB (10, 20, 30) shows the black extraction: black is 255 - 30 = 225, and each ink is what
  // remains, 20, 10 and 0. An unknown model on either side returns the value unchanged, and gray
  // 256 acts like 255.
  for (const auto& c : cases)
    EXPECT_EQ(ConvertPackedColor(c.from, c.to, c.in), c.out) << c.from << "->" << c.to << " " << std::hex << c.in;
  EXPECT_EQ(CMYKToRGB(0, 0, 0, 0.5f), RGB(128, 128, 128));  // 255 - (127.5 + 0.01 truncated)
  EXPECT_EQ(CMYKToRGB(0, 0, 0, -1.0f), 0xFFFFFFu);
  EXPECT_EQ(CMYKToRGB(1, 1, 1, 1), 0u);
}

TEST(PackedColorTest, RecordsConvertAndWrite) {
  EXPECT_EQ(PackedRGBToGrayOrCMYK(RGB(255, 255, 255), csDeviceGray), 255u);
  EXPECT_EQ(PackedRGBToGrayOrCMYK(RGB(255, 0, 0), csDeviceCMYK), CMYK(0, 255, 255, 0));
  EXPECT_EQ(PackedRGBToGrayOrCMYK(0, csDeviceCMYK), CMYK(0, 0, 0, 255));
  EXPECT_EQ(PackedRGBToGrayOrCMYK(0x123456, 5), 0x123456u);
  TPackedColor gray{0x80, csDeviceGray};
  PackedColorToRGB(gray);
  EXPECT_EQ(gray.Value, 0x808080u);
  // Only Value is rewritten. Model still names the old colour space, so a caller must not use it
  // to interpret the converted value.
  EXPECT_EQ(gray.Model, csDeviceGray);
  TPackedColor cmyk{CMYK(255, 0, 0, 0), csDeviceCMYK};
  PackedColorToRGB(cmyk);
  EXPECT_EQ(cmyk.Value, RGB(0, 173, 239));

  RecordingStream s;
  WritePackedColor(TPackedColor{0x0000FF, csDeviceRGB}, "/C", s);
  EXPECT_EQ(s.format, "%s[%f %f %f]");
  EXPECT_EQ(s.key, "/C");
  EXPECT_EQ(s.values, (std::vector<double>{1.0, 0.0, 0.0}));
  RecordingStream s2;
  WritePackedColor(TPackedColor{CMYK(255, 0, 51, 0), csDeviceCMYK}, "/IC", s2);
  EXPECT_EQ(s2.format, "%s[%f %f %f %f]");
  EXPECT_EQ(s2.values, (std::vector<double>{1.0, 0.0, 0.2, 0.0}));
  RecordingStream s3;
  // An unknown model is written as a single gray component, 0x33 / 255 = 0.2.
  WritePackedColor(TPackedColor{0x33, 99}, "/C", s3);
  EXPECT_EQ(s3.format, "%s[%f]");
  EXPECT_EQ(s3.values, (std::vector<double>{0.2}));
}

}  // namespace color_test
