// Separation and DeviceN spaces whose tint transforms, read from a file,
// compute numbers that are no colour components.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/colour/pdf_colorspace_list.h"
#include "tarvoni/colour/pdf_devicen_colorspace.h"
#include "tarvoni/colour/pdf_postscript_function.h"
#include "tarvoni/colour/pdf_separation_colorspace.h"

namespace tint_transform_outputs_test {

using namespace Tarvoni;

namespace {

// "1 sub ln" is ln(tint - 1): NaN for every tint above 0, minus infinity at
// 0; the validating run (all inputs 0) accepts it.
TEST(TintTransformOutputs, NaNAndInfinitiesConvertAsNoInk) {
  CPDFColorSpaces spaces;
  struct Case {
    const char* what;
    bool deviceN;
    std::int32_t target;
    std::vector<int> expected;  // the colour of tints 128 (and 128)
  };
  // The first output of the program becomes the cyan value and the literal zeros the other three,
  // so a NaN taken as no ink leaves blank paper: 255 in gray and RGB, 0 in CMYK.
  const Case cases[] = {
      {"separation to gray", false, 2, {255}},
      {"separation to RGB", false, 0, {255, 255, 255}},
      {"DeviceN through its tables", true, 1, {0, 0, 0, 0}},
      {"DeviceN to gray", true, 2, {255}},
  };
  for (const Case& c : cases) {
    CPostScriptFunction program;
    // A tint of 128 is 128/255, about 0.502, and ln(0.502 - 1) has no real value. With two
    // colorants the second tint lies on top of the stack, so pop drops it and the first is used.
    const std::string text = c.deviceN ? "{ pop 1 sub ln 0 0 0 }" : "{ 1 sub ln 0 0 0 }";
    program.Write(text.data(), static_cast<std::uint32_t>(text.size()));
    program.Domain().clear();
    // The domain takes one 0 to 1 pair for each input, the range below one pair for each of the
    // four CMYK outputs. Both are filled before Prepare.
    for (int i = 0; i < (c.deviceN ? 2 : 1); ++i) program.Domain().insert(program.Domain().end(), {0.0f, 1.0f});
    program.ResetRange() = {0, 1, 0, 1, 0, 1, 0, 1};
    ASSERT_EQ(program.Prepare(c.deviceN ? 2 : 1, 4), 0) << c.what;
    // The buffer starts at 1, which no case expects, so bytes the conversion leaves untouched
    // cannot pass.
    std::uint8_t out[4] = {1, 1, 1, 1};
    const std::uint8_t tints[2] = {128, 128};
    if (c.deviceN) {
      CDeviceNColorSpace space(nullptr);
      ASSERT_EQ(space.AddColorant("A", true), 0);
      ASSERT_EQ(space.AddColorant("B", true), 0);
      space.SetTintTransform(&program);
      space.SetAlternate(spaces.Device(esDeviceCMYK));
      ASSERT_EQ(space.PrepareConversionEx(riRelativeColorimetric, c.target, 8), 0) << c.what;
      if (c.target == 1) space.ConvertToCMYK(tints, out);
      else space.ConvertToGray(tints, out);
    } else {
      CSeparationColorSpace space(nullptr);
      space.Colorant().SetStr("Spot", true);
      space.SetTintTransform(&program);
      space.SetAlternate(spaces.Device(esDeviceCMYK));
      ASSERT_EQ(space.PrepareConversion(riRelativeColorimetric, c.target), 0) << c.what;
      if (c.target == 0) space.ConvertToRGB(tints, out);
      else space.ConvertToGray(tints, out);
    }
    EXPECT_EQ(std::vector<int>(out, out + c.expected.size()), c.expected) << c.what;
  }
}

} // namespace

}  // namespace tint_transform_outputs_test
