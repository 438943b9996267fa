// Fill and stroke colours of imported pages in colour spaces named in their
// resources (Indexed, Separation), set with sc/scn: the engine's picture
// must agree with mutool's and show the colour the space gives, not the
// operand read as a gray level.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imported_render.h"

namespace render_imported_colors_test {

struct ColorCase {
  const char* name;
  std::string content;
  std::string resources;
  // A pixel (72 dpi, from the top left) and the colour it must have.
  int x, y;
  unsigned char rgb[3];
};

// Four entries: red, green, blue, yellow.
const std::string kRgbPalette = "/CS0 [/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF FFFF00>]";

std::vector<ColorCase> Cases() {
  return {
      {"indexed_fill", "/CS0 cs 2 sc 20 20 160 160 re f", "/ColorSpace << " + kRgbPalette + " >>", 100, 100,
       {0, 0, 255}},
      {"indexed_scn_stroke", "/CS0 CS 3 SCN 12 w 40 100 m 160 100 l S", "/ColorSpace << " + kRgbPalette + " >>", 100,
       100, {255, 255, 0}},
      // The colour space is restored with the graphics state.
      {"indexed_restored", "/CS0 cs 1 sc q 0 sc 20 110 160 70 re f Q 20 20 160 70 re f",
       "/ColorSpace << " + kRgbPalette + " >>", 100, 150, {0, 255, 0}},
      // A table of CMYK entries given as a literal string; index 1 is cyan.
      {"indexed_cmyk", "/CS1 cs 1 sc 20 20 160 160 re f",
       "/ColorSpace << /CS1 [/Indexed /DeviceCMYK 1 (\\000\\000\\000\\377\\377\\000\\000\\000)] >>", 100, 100,
       {0, 255, 255}},
      // An index beyond the table's last entry takes the last entry.
      {"indexed_beyond", "/CS0 cs 9 sc 20 20 160 160 re f", "/ColorSpace << " + kRgbPalette + " >>", 100, 100,
       {255, 255, 0}},
      // A separation through its tint transform: tint 0.5 is (0.5 0.75 1).
      {"separation_tint", "/CS2 cs 0.5 scn 20 20 160 160 re f",
       "/ColorSpace << /CS2 [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] "
       "/C1 [0 0.5 1] /N 1 >>] >>",
       100, 100, {128, 191, 255}},
  };
}

TEST(RenderImportedColors, ColoursOfNamedSpacesAgreeWithMutool) {
  for (const ColorCase& c : Cases()) {
    const std::string file = engineobj_test::TmpPath(std::string("render_colors_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content, c.resources, {}));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    const std::string tag = std::string("render_colors_") + c.name;
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, tag, 72, &log);
    ASSERT_EQ(ours.width, 200) << c.name << ": " << log;
    const rendered_page::Raster theirs = render_compare::MutoolPage(file, 1, 72);
    const double psnr = render_compare::PSNR(ours, theirs);
    std::printf("%-20s PSNR %6.2f\n", c.name, psnr);
    EXPECT_GE(psnr, 35.0) << c.name << ": " << log;
    const unsigned char* px = &ours.data[(std::size_t(c.y) * ours.width + c.x) * 3];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], c.rgb[i], 2) << c.name << " channel " << i;
  }
}

}  // namespace render_imported_colors_test
