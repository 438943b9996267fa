// A table of images (gray, RGB, CMYK, 1-bit, stencil masks, soft masks,
// fill alpha; straight, rotated, skewed and flipped matrices) painted into
// every pixel format and compared with the same page drawn by mutool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "image_source.h"
#include "quelmir/raster/raster_target.h"
#include "quelmir/reference_page.h"
#include "test_requirements.h"
#include "test_build.h"

namespace image_reference_test {

namespace {

using namespace ras;
using image_test::MemoryImage;
using raster_test::Target;

constexpr int kPageW = 120, kPageH = 90;  // points

enum Kind { kGray, kRGB, kCMYK, kBits, kStencil };

struct ImageCase {
  const char* name;
  Kind kind;
  int width, height;
  bool soft_mask;
  double fill_alpha;
  double m[6];  // image matrix in page space (points, y up)
};

const ImageCase kCases[] = {
    {"gray straight", kGray, 12, 9, false, 1, {96, 0, 0, 72, 12, 9}},
    {"gray rotated 90", kGray, 12, 9, false, 1, {0, 60, -80, 0, 100, 15}},
    {"rgb straight", kRGB, 10, 8, false, 1, {100, 0, 0, 70, 10, 10}},
    {"rgb rotated 30", kRGB, 10, 8, false, 1, {60.62, 35, -20, 45, 40, 5}},
    {"rgb skewed", kRGB, 10, 8, false, 1, {80, 0, 25, 60, 8, 15}},
    {"rgb flipped", kRGB, 10, 8, false, 1, {100, 0, 0, -70, 10, 80}},
    {"rgb soft mask", kRGB, 10, 8, true, 1, {100, 0, 0, 70, 10, 10}},
    {"rgb fill alpha", kRGB, 10, 8, false, 0.5, {100, 0, 0, 70, 10, 10}},
    {"cmyk straight", kCMYK, 8, 6, false, 1, {96, 0, 0, 72, 12, 9}},
    {"cmyk rotated 90", kCMYK, 8, 6, false, 1, {0, 60, -80, 0, 100, 15}},
    {"1-bit", kBits, 16, 12, false, 1, {96, 0, 0, 72, 12, 9}},
    {"stencil mask", kStencil, 16, 12, false, 1, {96, 0, 0, 72, 12, 9}},
    {"stencil mask skewed", kStencil, 16, 12, false, 1, {80, 0, 25, 60, 8, 15}},
};

int Channels(Kind k) { return k == kRGB ? 3 : k == kCMYK ? 4 : 1; }

// Smooth enough that a sampling position off by part of a pixel picks a
// close value, varied enough that a wrong pixel shows.
std::uint8_t Sample(int x, int y, int k) {
  return std::uint8_t((x * 23 + y * 31 + k * 80 + (x * y) % 7 * 5) % 256);
}

bool Bit(int x, int y) { return ((x / 2 + y / 3) % 3) == 0 || x == y; }

std::uint8_t MaskValue(int x, int y) { return std::uint8_t(255 - (x * 25 + y * 3) % 256); }

// Stencil colour per family, packed and as a PDF fill operator.
struct Paint {
  std::uint32_t packed;
  std::string pdf;
};
Paint PaintOf(int family) {
  if (family == FAMILY_RGB) return {200u | 40u << 8 | 90u << 16, "0.784314 0.156863 0.352941 rg"};
  if (family == FAMILY_CMYK)
    return {10u << 24 | 200u << 16 | 40u << 8 | 30u, "0.039216 0.784314 0.156863 0.117647 k"};
  return {40, "0.156863 g"};
}

std::string StreamSamples(const ImageCase& c) {
  std::string data;
  if (c.kind == kBits || c.kind == kStencil) {
    for (int y = 0; y < c.height; ++y)
      for (int bx = 0; bx < (c.width + 7) / 8; ++bx) {
        unsigned byte = 0;
        for (int i = 0; i < 8; ++i) {
          const int x = bx * 8 + i;
          // 1-bit gray: set bits are white; stencil: clear bits paint.
          const bool set = x < c.width && (c.kind == kBits ? Bit(x, y) : !Bit(x, y));
          byte |= unsigned(set) << (7 - i);
        }
        data += char(byte);
      }
    return data;
  }
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      for (int k = 0; k < Channels(c.kind); ++k) data += char(Sample(x, y, k));
  return data;
}

std::string Page(const ImageCase& c, int family, std::vector<std::string>& objects) {
  std::ostringstream dict;
  dict << "/Type /XObject /Subtype /Image /Width " << c.width << " /Height " << c.height;
  if (c.kind == kStencil) {
    dict << " /ImageMask true /BitsPerComponent 1";
  } else {
    dict << " /BitsPerComponent " << (c.kind == kBits ? 1 : 8) << " /ColorSpace "
         << (c.kind == kRGB ? "/DeviceRGB" : c.kind == kCMYK ? "/DeviceCMYK" : "/DeviceGray");
  }
  if (c.soft_mask) dict << " /SMask 6 0 R";
  objects.push_back(reference_page::StreamObject(dict.str(), StreamSamples(c)));
  if (c.soft_mask) {
    std::string mask;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) mask += char(MaskValue(x, y));
    objects.push_back(reference_page::StreamObject(
        "/Type /XObject /Subtype /Image /Width " + std::to_string(c.width) + " /Height " +
            std::to_string(c.height) + " /BitsPerComponent 8 /ColorSpace /DeviceGray",
        mask));
  }
  std::ostringstream content;
  content << "q /GS0 gs " << PaintOf(family).pdf << " ";
  for (double v : c.m) content << v << " ";
  content << "cm /Im0 Do Q";
  return content.str();
}

// The image as the renderer's decoder hands it to a target of a family.
MemoryImage Decoded(const ImageCase& c, int family) {
  const int w = c.width, h = c.height;
  std::vector<std::uint8_t> px, mask;
  if (c.kind == kStencil) {
    const TSolidColor paint = UnpackColor(family, PaintOf(family).packed, 255);
    const int n = family == FAMILY_GRAY ? 1 : family == FAMILY_RGB ? 3 : 4;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        for (int k = 0; k < n; ++k) px.push_back(paint.c[k]);
        px.push_back(Bit(x, y) ? 255 : 0);  // clear stream bits paint
      }
    return MemoryImage(w, h, n, true, px, {}, 1);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (c.kind == kBits)
        px.push_back(Bit(x, y) ? 255 : 0);
      else
        for (int k = 0; k < Channels(c.kind); ++k) px.push_back(Sample(x, y, k));
      if (c.soft_mask) mask.push_back(MaskValue(x, y));
    }
  return MemoryImage(w, h, Channels(c.kind), false, px, mask,
                     c.kind == kBits ? 1u : 8u * std::uint32_t(Channels(c.kind)));
}

void Draw(Target& t, const ImageCase& c, double scale) {
  const int family = ColorFamilyOf(t.format);
  const float clip[4] = {0, 0, float(t.out.Width()), float(t.out.Height())};
  t.r->SetClipRect(clip);
  t.r->SetFillColorAlpha(PaintOf(family).packed, std::uint8_t(c.fill_alpha * 255 + 0.5));
  MemoryImage image = Decoded(c, family);
  // Page space (y up, points) to device pixels (y down).
  const double m[6] = {scale * c.m[0], -scale * c.m[1], scale * c.m[2],
                       -scale * c.m[3], scale * c.m[4], scale * (kPageH - c.m[5])};
  EXPECT_EQ(t.r->RenderImage(image, m, scale), 0);
}

std::vector<int> Families(const ImageCase& c) {
  switch (c.kind) {
    case kGray:
    case kBits:
      return {FAMILY_GRAY};
    case kRGB:
      return {FAMILY_RGB};
    case kCMYK:
      return {FAMILY_CMYK};
    default:
      return {FAMILY_GRAY, FAMILY_RGB, FAMILY_CMYK};
  }
}

class ImageReference : public ::testing::TestWithParam<int> {};

TEST_P(ImageReference, ImagesMatchMutoolInEveryPixelFormat) {
  const std::string dir = test_build::OutputRoot();
  const int dpi = GetParam();
  for (const ImageCase& c : kCases) {
    for (int family : Families(c)) {
      const std::string base = dir + "/image_ref_" + std::to_string(&c - kCases) + "_" +
                               std::to_string(family) + "_" + std::to_string(dpi);
      std::vector<std::string> objects;
      const std::string content = Page(c, family, objects);
      std::ostringstream alpha;
      alpha << c.fill_alpha;
      reference_page::WritePagePdf(
          content, kPageW, kPageH, base + ".pdf",
          "<< /XObject << /Im0 5 0 R >> /ExtGState << /GS0 << /ca " + alpha.str() + " >> >> >>",
          objects);
      ASSERT_INSTALLED(std::system(("qpdf --check " + base + ".pdf > /dev/null").c_str()) == 0,
                       "qpdf");
      const char* space = family == FAMILY_RGB ? "rgb" : family == FAMILY_CMYK ? "cmyk" : "gray";
      ASSERT_INSTALLED(std::system(("mutool draw -q -A 8 -c " + std::string(space) + " -r " +
                                    std::to_string(dpi) + " -o " + base + ".pam " + base +
                                    ".pdf 2>/dev/null")
                                       .c_str()) == 0,
                       "mutool");
      const reference_page::Image ref = reference_page::ReadNetpbm(base + ".pam");
      ASSERT_FALSE(ref.pixels.empty()) << c.name;
      for (int f = 0; f < kPixelFormatCount; ++f) {
        if (ColorFamilyOf(f) != family) continue;
        const bool alpha_format = f == pxfGrayA || f == pxfCMYKA || (f >= pxfRGBA && f <= pxfABGR);
        Target t(f, ref.width, ref.height, alpha_format || family == FAMILY_CMYK ? 0x00 : 0xFF);
        Draw(t, c, dpi / 72.0);
        std::vector<int> ours = raster_test::Flatten(t);
        std::vector<int> theirs(ref.pixels.begin(), ref.pixels.end());
        ASSERT_EQ(ours.size(), theirs.size()) << c.name;
        const bool one_bit = f == pxf1Bit;
        // The 1-bit format dithers: compared as means of 8 x 8 blocks.
        if (one_bit) {
          ours = raster_test::BlockMeans(ours, ref.width, ref.height);
          theirs = raster_test::BlockMeans(theirs, ref.width, ref.height);
        }
        // Image pixels are large on the page: only their borders may
        // differ. mutool widens axis-aligned images to whole device pixels
        // where we sample the exact outline, so at 150 dpi a column or row
        // of device pixels along some image pixel borders takes the
        // neighbouring image pixel (about 1% of the samples, PSNR 23 dB).
        const raster_test::TDifference d = raster_test::Compare(ours, theirs, 64);
        if (std::getenv("RASTER_REF_VERBOSE"))
          std::printf("%-22s fmt %2d %3d dpi: PSNR %5.1f dB, %zu far off of %zu\n", c.name, f, dpi,
                      d.psnr, d.far_off, ours.size());
        EXPECT_GE(d.psnr, one_bit ? 28.0 : 22.0) << c.name << ", format " << f << ", " << dpi << " dpi";
        EXPECT_LE(d.far_off, ours.size() / (one_bit ? 10 : 25))
            << c.name << ", format " << f << ", " << dpi << " dpi";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ImageReference, ::testing::Values(72, 150));

}  // namespace

}  // namespace image_reference_test
