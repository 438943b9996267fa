// Shadings converted to a device family: functions sampled into one
// sampled function of the family's components, colours at mesh vertices
// written again in the family, shadings already there or unreadable left
// as they are. Without a colour manager the device formulas convert (RGB
// red is CMYK 0 1 1 0).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_errlog.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/content/shading_conversion.h"

namespace shading_conversion_test {

namespace {

struct TSpaces {
  Tarvoni::CRGBColorSpace RGB{nullptr};
  Tarvoni::CCMYKColorSpace CMYK{nullptr};
  Tarvoni::CPDFFunctions Functions;
};

std::int32_t ToCMYK(TSpaces& spaces, Tarvoni::CPDFShading& shading) {
  return Tarvoni::ConvertShadingColors(shading, Tarvoni::esDeviceCMYK, Tarvoni::riRelativeColorimetric, spaces.CMYK,
                                       spaces.Functions, false);
}

} // namespace

TEST(ShadingConversion, FunctionsAreSampledInTheFamily) {
  TSpaces spaces;
  auto* ramp = spaces.Functions.Add(std::make_unique<Tarvoni::CExponentialFunction>());
  ramp->Domain() = {0, 1};
  ramp->C0 = {1, 0, 0};  // red to blue
  ramp->C1 = {0, 0, 1};
  Tarvoni::CPDFShading shading;
  shading.ShadingType = Tarvoni::stAxial;
  shading.ColorSpace = &spaces.RGB;
  shading.Coords = {0, 0, 100, 0};
  shading.Functions = {ramp};
  shading.Background = {0, 1, 0};
  ASSERT_EQ(ToCMYK(spaces, shading), Tarvoni::scConverted);
  EXPECT_EQ(shading.ColorSpace, &spaces.CMYK);
  ASSERT_EQ(shading.Functions.size(), 1u);
  EXPECT_EQ(shading.Functions[0]->GetFunctionType(), 0);
  ASSERT_EQ(shading.Functions[0]->Prepare(1, 4), 0);
  const struct {
    float In;
    float Want[4];
  } kSamples[] = {{0, {0, 1, 1, 0}}, {1, {1, 1, 0, 0}}};
  for (const auto& sample : kSamples) {
    float out[4] = {};
    shading.Functions[0]->Evaluate(&sample.In, 1, out, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], sample.Want[i], 0.01) << sample.In << " " << i;
  }
  const std::vector<float> green = {1, 0, 1, 0};
  EXPECT_EQ(shading.Background, green);
  DOCDRV::CErrLog log;
  EXPECT_TRUE(shading.PrepareRender(log, Tarvoni::soCMYK, nullptr));
  // In the family now: nothing more to do.
  EXPECT_EQ(ToCMYK(spaces, shading), Tarvoni::scAlreadyThere);
}

// Two vertices of a free-form mesh and a third cut off by the end of the
// data: the two are written with CMYK colours, the cut one is dropped.
TEST(ShadingConversion, MeshColoursAreWrittenAgainInTheFamily) {
  TSpaces spaces;
  Tarvoni::CPDFShading shading;
  shading.ShadingType = Tarvoni::stFreeFormMesh;
  shading.ColorSpace = &spaces.RGB;
  shading.BitsPerCoordinate = 8;
  shading.BitsPerComponent = 8;
  shading.BitsPerFlag = 8;
  shading.Domain = {0, 255, 0, 255, 0, 1, 0, 1, 0, 1};
  const std::uint8_t data[] = {0, 10, 20, 0xFF, 0, 0, 0, 30, 40, 0, 0, 0xFF, 0, 50, 60, 0xFF};
  shading.MeshData().Write(data, sizeof(data));
  ASSERT_EQ(ToCMYK(spaces, shading), Tarvoni::scConverted);
  EXPECT_EQ(shading.ColorSpace, &spaces.CMYK);
  const std::vector<float> decode = {0, 255, 0, 255, 0, 1, 0, 1, 0, 1, 0, 1};
  EXPECT_EQ(shading.Domain, decode);
  DOCDRV::CStream decoded;
  const std::int32_t n = shading.MeshData().DecompressTo(decoded, 0xFFFFFFFFu);
  ASSERT_EQ(n, 14);
  const std::vector<std::uint8_t> got(decoded.GetBuffer(0), decoded.GetBuffer(0) + n);
  const std::vector<std::uint8_t> want = {0, 10, 20, 0, 0xFF, 0xFF, 0, 0, 30, 40, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(got, want);
  DOCDRV::CErrLog log;
  EXPECT_TRUE(shading.PrepareRender(log, Tarvoni::soCMYK, nullptr));
  EXPECT_EQ(shading.Vertices().size(), 2u);
}

// A function that cannot serve the space (two outputs for RGB) leaves the
// shading as readers get it.
TEST(ShadingConversion, UnreadableShadingsStay) {
  TSpaces spaces;
  auto* ramp = spaces.Functions.Add(std::make_unique<Tarvoni::CExponentialFunction>());
  ramp->Domain() = {0, 1};
  ramp->C0 = {1, 0};
  ramp->C1 = {0, 1};
  Tarvoni::CPDFShading shading;
  shading.ShadingType = Tarvoni::stAxial;
  shading.ColorSpace = &spaces.RGB;
  shading.Coords = {0, 0, 100, 0};
  shading.Functions = {ramp};
  EXPECT_EQ(ToCMYK(spaces, shading), Tarvoni::scUnreadable);
  EXPECT_EQ(shading.ColorSpace, &spaces.RGB);
  ASSERT_EQ(shading.Functions.size(), 1u);
  EXPECT_EQ(shading.Functions[0], ramp);
}

// Shadings taken from files as they were written: a background of another
// length than the space's is none and is not carried into the family (nor
// read past its end); a function count that fits neither one function nor
// one per component leaves the shading as it is.
TEST(ShadingConversion, ValuesThatDoNotFitTheSpaceAreNotReadPastTheirEnd) {
  TSpaces spaces;
  auto* ramp = spaces.Functions.Add(std::make_unique<Tarvoni::CExponentialFunction>());
  ramp->Domain() = {0, 1};
  ramp->C0 = {1, 0, 0};
  ramp->C1 = {0, 0, 1};
  auto* gray = spaces.Functions.Add(std::make_unique<Tarvoni::CExponentialFunction>());
  gray->Domain() = {0, 1};
  gray->C0 = {0};
  gray->C1 = {1};
  const struct {
    const char* name;
    std::vector<Tarvoni::IPDFFunction*> functions;
    std::vector<float> background;
    std::int32_t result;
  } cases[] = {
      {"background of one value", {ramp}, {1}, Tarvoni::scConverted},
      {"background of five values", {ramp}, {1, 0, 0, 1, 1}, Tarvoni::scConverted},
      {"two functions for three components", {gray, gray}, {0, 1, 0}, Tarvoni::scUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tarvoni::CPDFShading shading;
    shading.ShadingType = Tarvoni::stAxial;
    shading.ColorSpace = &spaces.RGB;
    shading.Coords = {0, 0, 100, 0};
    shading.Functions = c.functions;
    shading.Background = c.background;
    EXPECT_EQ(ToCMYK(spaces, shading), c.result);
    if (c.result == Tarvoni::scConverted) {
      EXPECT_EQ(shading.ColorSpace, &spaces.CMYK);
      EXPECT_TRUE(shading.Background.empty());
    } else {
      EXPECT_EQ(shading.ColorSpace, &spaces.RGB);
      EXPECT_EQ(shading.Functions, c.functions);
    }
  }
  // A mesh whose background is short: its colours convert, the background
  // is dropped.
  Tarvoni::CPDFShading mesh;
  mesh.ShadingType = Tarvoni::stFreeFormMesh;
  mesh.ColorSpace = &spaces.RGB;
  mesh.BitsPerCoordinate = mesh.BitsPerComponent = mesh.BitsPerFlag = 8;
  mesh.Domain = {0, 255, 0, 255, 0, 1, 0, 1, 0, 1};
  mesh.Background = {1};
  const std::uint8_t data[] = {0, 10, 20, 0xFF, 0, 0};
  mesh.MeshData().Write(data, sizeof(data));
  EXPECT_EQ(ToCMYK(spaces, mesh), Tarvoni::scConverted);
  EXPECT_TRUE(mesh.Background.empty());
}

} // namespace shading_conversion_test
