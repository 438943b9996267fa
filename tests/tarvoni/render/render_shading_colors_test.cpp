// Shading colours reach the output through the conversions of their colour
// spaces, as sampled colours do: a constant DeviceCMYK shading on an RGB
// page and a constant DeviceRGB shading on a gray page.
#include <gtest/gtest.h>

#include <string>

#include "imported_render.h"

namespace render_shading_colors_test {

using imported_render::Stream;

// Page 1 of a file, imported and rendered at 72 dpi in a pixel format
// (1 gray, 2 RGB) to PNG; the picture as RGB.
render_compare::Picture Render(const std::string& file, const std::string& tag, std::int32_t pixFmt) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr), 0);
  Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
  const std::string png = engineobj_test::TmpPath(tag + ".png");
  EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, pixFmt, 0, 2), 1)
      << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  return render_compare::ReadPNG(png);
}

TEST(RenderShadingColors, ConstantShadingsTakeTheirSpacesConversion) {
  const struct {
    const char* name;
    const char* space;
    const char* color;
    std::int32_t pixFmt;
    int rgb[3];
  } cases[] = {
      // The CMYK to RGB conversion of the space: 255 (1 - c) (1 - k) and alike.
      {"cmyk_on_rgb", "/DeviceCMYK", "0.2 0.4 0.6 0.1", 2, {185, 135, 89}},
      // The RGB to gray conversion of the space: 77, 151, 28 parts of the bytes.
      {"rgb_on_gray", "/DeviceRGB", "0.2 0.6 1", 1, {133, 133, 133}},
  };
  for (const auto& c : cases) {
    const std::string file = engineobj_test::TmpPath(std::string("render_shading_colors_") + c.name + ".pdf");
    const std::string shading = std::string("<< /ShadingType 2 /ColorSpace ") + c.space +
                                " /Coords [0 0 200 0] /Extend [true true] /Function << /FunctionType 2 "
                                "/Domain [0 1] /C0 [" + c.color + "] /C1 [" + c.color + "] /N 1 >> >>";
    engineobj_test::WriteFile(file, imported_render::OnePageFile("/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
                                                                 {{5, shading}}));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    const render_compare::Picture page = Render(file, std::string("render_shading_colors_") + c.name, c.pixFmt);
    ASSERT_EQ(page.width, 200) << c.name;
    const std::size_t at = (static_cast<std::size_t>(100) * page.width + 100) * page.channels;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(page.data[at + k], c.rgb[k]) << c.name << " channel " << k;
  }
}

}  // namespace render_shading_colors_test
