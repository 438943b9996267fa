// Inline images of imported pages in every kind of colour space an inline
// image may name (indexed spaces in place, with a device or a resource
// base, and resources: Indexed, ICC-based, Lab, CalRGB, Separation,
// DeviceN), one page each, rendered by the engine and by poppler (mutool
// for CalRGB, which poppler converts and the engine does not): the
// pictures must agree, and a pixel must show the colour its space gives,
// not its samples read as gray or device RGB.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imported_render.h"

namespace render_inline_images_test {

using ReaderTest::TObject;
using imported_render::Bytes;
using imported_render::Ramp;
using imported_render::Stream;

// Page content drawing one inline image over the whole page.
std::string Inline(const std::string& dict, const std::string& data) {
  return "q 200 0 0 200 0 0 cm BI " + dict + " ID " + data + " EI Q";
}

// Four 2-bit indices over a 4 x 2 image: 0 1 2 3 / 3 2 1 0.
const std::string kIndices = Bytes({0x1B, 0xE4});
// Red, green, blue, yellow.
const std::string kPalette = "<FF0000 00FF00 0000FF FFFF00>";

struct InlineCase {
  const char* name;
  std::string content;
  std::string resources;
  std::vector<TObject> others;
  // A pixel (72 dpi, from the top left) and the colour it must have.
  int x, y;
  unsigned char rgb[3];
  // mutool draws CalRGB as device RGB, as the engine does; poppler
  // converts it.
  bool mutool = false;
};

std::vector<InlineCase> Cases() {
  const std::string box = "/W 8 /H 8 /BPC 8 ";
  const std::string indexed = "/W 4 /H 2 /BPC 2 ";
  const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0.5 1] /N 1 >>";
  return {
      // Top row: red, green, blue, yellow from the left.
      {"indexed_in_place", Inline(indexed + "/CS [/I /RGB 3 " + kPalette + "]", kIndices), "", {}, 125, 50,
       {0, 0, 255}},
      {"indexed_in_place_long_names", Inline(indexed + "/ColorSpace [/Indexed /DeviceRGB 3 " + kPalette + "]", kIndices),
       "", {}, 25, 150, {255, 255, 0}},
      // A Decode array turns the indices round: the top row reads 3 2 1 0.
      {"indexed_decode", Inline(indexed + "/CS [/I /RGB 3 " + kPalette + "] /D [3 0]", kIndices), "", {}, 25, 50,
       {255, 255, 0}},
      {"indexed_resource", Inline(indexed + "/CS /P0", kIndices),
       "/ColorSpace << /P0 [/Indexed /DeviceRGB 3 " + kPalette + "] >>", {}, 75, 50, {0, 255, 0}},
      {"icc_resource", Inline(box + "/CS /I0", Ramp(8, 8, 3)), "/ColorSpace << /I0 [/ICCBased 5 0 R] >>",
       {{5, Stream("/N 3 /Alternate /DeviceRGB", "not a profile")}}, 12, 12, {0, 60, 120}},
      {"lab_resource", Inline(box + "/CS /L0", Ramp(8, 8, 3)),
       "/ColorSpace << /L0 [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] >>", {}, 187, 187,
       {66, 255, 255}},
      {"cal_rgb_resource", Inline(box + "/CS /C0", Ramp(8, 8, 3)),
       "/ColorSpace << /C0 [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >>", {}, 187, 187, {255, 59, 119}, true},
      // Tint 1 at the right edge: (0 0.5 1).
      {"separation_resource", Inline(box + "/CS /S0", Ramp(8, 8, 1)),
       "/ColorSpace << /S0 [/Separation /Spot /DeviceRGB " + tint + "] >>", {}, 187, 100, {0, 128, 255}},
      {"separation_decode", Inline(box + "/CS /S0 /D [1 0]", Ramp(8, 8, 1)),
       "/ColorSpace << /S0 [/Separation /Spot /DeviceRGB " + tint + "] >>", {}, 12, 100, {0, 128, 255}},
      // Two inks into RGB through a PostScript tint transform: (a, b / 2, 1 - b).
      {"devicen_resource", Inline(box + "/CS /N0", Ramp(8, 8, 2)),
       "/ColorSpace << /N0 [/DeviceN [/A /B] /DeviceRGB 5 0 R] >>",
       {{5, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ dup 0.5 mul exch 1 exch sub }")}},
       187, 187, {255, 29, 196}},
  };
}

// Writes the case's page (checked by qpdf), renders it through import and
// checks the case's pixel; the written file, empty when nothing rendered.
std::string RenderAndCheckPixel(const InlineCase& c, render_compare::Picture& ours, std::string& log) {
  const std::string file = engineobj_test::TmpPath(std::string("render_inline_") + c.name + ".pdf");
  engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content, c.resources, c.others));
  EXPECT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
  ours = imported_render::RenderImported(file, std::string("render_inline_") + c.name, 72, &log);
  EXPECT_EQ(ours.width, 200) << c.name << ": " << log;
  if (ours.width != 200 || ours.height != 200) return "";
  const unsigned char* px = &ours.data[(std::size_t(c.y) * ours.width + c.x) * 3];
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], c.rgb[i], 3) << c.name << " channel " << i << ": " << log;
  return file;
}

TEST(RenderInlineImages, EachColourSpaceAgreesWithPoppler) {
  for (const InlineCase& c : Cases()) {
    render_compare::Picture ours;
    std::string log;
    const std::string reference = RenderAndCheckPixel(c, ours, log);
    if (reference.empty()) continue;
    const rendered_page::Raster theirs =
        c.mutool ? render_compare::MutoolPage(reference, 1, 72) : imported_render::PopplerPage(reference, 72);
    const double psnr = render_compare::PSNR(ours, theirs);
    std::printf("%-28s PSNR %6.2f\n", c.name, psnr);
    EXPECT_GE(psnr, 30.0) << c.name << ": " << log;
  }
}

// Inline images whose data or lookup table is shorter than the image needs:
// the missing part reads as zeros, inside the data's bounds.
TEST(RenderInlineImages, ShortDataAndTablesReadAsZeros) {
  const InlineCase cases[] = {
      // One pixel's two bytes for 8 x 8 pixels of two inks: the rest are
      // tints (0, 0), which the transform (a, b / 2, 1 - b) makes blue.
      {"short_devicen", Inline("/W 8 /H 8 /BPC 8 /CS /N0 /F /AHx", "FFFF>"),
       "/ColorSpace << /N0 [/DeviceN [/A /B] /DeviceRGB 5 0 R] >>",
       {{5, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ dup 0.5 mul exch 1 exch sub }")}},
       100, 100, {0, 0, 255}},
      // A table of one entry for four indices: index 3 (top right) is black.
      {"short_table", Inline("/W 4 /H 2 /BPC 2 /CS [/I /RGB 3 <FF0000>]", kIndices), "", {}, 175, 50, {0, 0, 0}},
  };
  for (const InlineCase& c : cases) {
    render_compare::Picture ours;
    std::string log;
    RenderAndCheckPixel(c, ours, log);
  }
}

// An image drawn smaller than its samples averages them, whatever reads
// its colours: 64 columns alternating between black and white, drawn 16
// points wide, are a mid gray at 72 dpi, as poppler paints them; samples
// the renderer converts itself (a decode array over RGB, two inks) as well
// as those the image reader converts (gray).
TEST(RenderInlineImages, ShrunkImagesAverageTheirSamples) {
  // Each sample of a column: 0 or 255 in every component.
  const auto stripes = [](int n) {
    std::string s;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) s += std::string(static_cast<std::size_t>(n), x % 2 ? '\xFF' : '\x00');
    return s;
  };
  const std::string head = "/W 64 /H 64 /BPC 8 ";
  const struct {
    const char* Name;
    std::string Dict;
    int Components;
    std::string Resources;
    std::vector<TObject> Others;
  } kCases[] = {
      {"shrunk_gray", head + "/CS /G", 1, "", {}},
      {"shrunk_rgb_decode", head + "/CS /RGB /D [1 0 1 0 1 0]", 3, "", {}},
      {"shrunk_devicen", head + "/CS /N0", 2, "/ColorSpace << /N0 [/DeviceN [/A /B] /DeviceRGB 5 0 R] >>",
       {{5, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 1 exch sub exch 1 exch sub dup }")}}},
  };
  for (const auto& c : kCases) {
    const std::string content = "q 16 0 0 16 92 92 cm BI " + c.Dict + " ID " + stripes(c.Components) + " EI Q";
    const std::string file = engineobj_test::TmpPath(std::string(c.Name) + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(content, c.Resources, c.Others));
    EXPECT_TRUE(engineobj_test::QpdfCheck(file)) << c.Name;
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, c.Name, 72, &log);
    const rendered_page::Raster theirs = imported_render::PopplerPage(file, 72);
    ASSERT_EQ(ours.width, 200) << c.Name << ": " << log;
    ASSERT_EQ(theirs.width, 200) << c.Name;
    // The mean of each channel over the image's inner 12 x 12 pixels.
    for (int ch = 0; ch < 3; ++ch) {
      double mine = 0, poppler = 0;
      for (int y = 94; y < 106; ++y)
        for (int x = 94; x < 106; ++x) {
          mine += ours.data[(static_cast<std::size_t>(y) * 200 + static_cast<std::size_t>(x)) * 3 + static_cast<std::size_t>(ch)];
          poppler += static_cast<unsigned char>(theirs.data[(static_cast<std::size_t>(y) * 200 + static_cast<std::size_t>(x)) * 3 + static_cast<std::size_t>(ch)]);
        }
      EXPECT_NEAR(mine / 144, poppler / 144, 16) << c.Name << " channel " << ch;
      EXPECT_NEAR(mine / 144, 128, 40) << c.Name << " channel " << ch;
    }
  }
}

}  // namespace render_inline_images_test
