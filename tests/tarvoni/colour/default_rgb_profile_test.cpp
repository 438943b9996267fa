// The sRGB profile the engine builds for /DefaultRGB: pure red, green and
// blue filled in its ICC-based space draw in pdftoppm as the same fills in
// DeviceRGB do, and the profile's primaries, white point and curves are
// those of lcms2's own sRGB profile.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <lcms2.h>

#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"

namespace default_rgb_profile_test {

using namespace engineobj_test;

constexpr std::int32_t fmFill = 0;

// A handle is the position in the engine's list. GetDefaultRGB hands back a pointer while
// SetExtFillColorSpace wants a handle, so the list is searched for the same object; -1 means that
// it is not there.
std::int32_t HandleOf(Tarvoni::CPDF& pdf, const Tarvoni::IPDFColorSpace* space) {
  for (std::int32_t i = 0; i < pdf.GetColorSpaceCount(); ++i)
    if (pdf.ColorSpaces().At(i) == space) return i;
  return -1;
}

TEST(DefaultRGBProfile, PrimariesDrawAsInDeviceRGB) {
  const std::string path = TmpPath("default_rgb_profile.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  // 150 by 100 points make three columns and two rows of 50-point squares, and at 72 dpi the
  // picture is 150 pixels wide.
  ASSERT_EQ(pdf.SetPageWidth(150), 0);
  ASSERT_EQ(pdf.SetPageHeight(100), 0);
  ASSERT_EQ(pdf.Append(), 0);
  Tarvoni::IPDFColorSpace* space = nullptr;
  ASSERT_EQ(pdf.GetDefaultRGB(nullptr, nullptr, space), 0);
  ASSERT_NE(space, nullptr);
  const std::int32_t handle = HandleOf(pdf, space);
  ASSERT_GE(handle, 0);
  // Colorants, white point, chromatic adaptation and curves as in lcms2's sRGB.
  auto* ours = static_cast<cmsHPROFILE>(space->GetICCProfile());
  ASSERT_NE(ours, nullptr);
  cmsHPROFILE reference = cmsCreate_sRGBProfile();
  for (cmsTagSignature tag : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag,
                              cmsSigMediaWhitePointTag}) {
    // cmsReadTag returns memory that belongs to the profile, so the reference must stay open until
    // the last curve has been compared.
    const auto* a = static_cast<const cmsCIEXYZ*>(cmsReadTag(ours, tag));
    const auto* b = static_cast<const cmsCIEXYZ*>(cmsReadTag(reference, tag));
    ASSERT_TRUE(a && b) << std::hex << tag;
    EXPECT_NEAR(a->X, b->X, 1e-4);
    EXPECT_NEAR(a->Y, b->Y, 1e-4);
    EXPECT_NEAR(a->Z, b->Z, 1e-4);
  }
  const auto* chad = static_cast<const double*>(cmsReadTag(ours, cmsSigChromaticAdaptationTag));
  const auto* chadReference = static_cast<const double*>(cmsReadTag(reference, cmsSigChromaticAdaptationTag));
  ASSERT_TRUE(chad && chadReference);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(chad[i], chadReference[i], 1e-4);
  for (cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
    const auto* a = static_cast<const cmsToneCurve*>(cmsReadTag(ours, tag));
    const auto* b = static_cast<const cmsToneCurve*>(cmsReadTag(reference, tag));
    ASSERT_TRUE(a && b);
    // Compares what the curves yield instead of how they are stored. 0.02 falls in the straight
    // part of the sRGB curve near black, the other values in its power part or at its end.
    for (float v : {0.02f, 0.2f, 0.5f, 0.8f, 1.0f}) EXPECT_NEAR(cmsEvalToneCurveFloat(a, v), cmsEvalToneCurveFloat(b, v), 1e-4);
  }
  cmsCloseProfile(reference);
  // Upper row in the ICC-based space, lower row in DeviceRGB.
  const std::uint8_t primaries[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(pdf.SetExtFillColorSpace(handle), 0);
    ASSERT_EQ(pdf.SetFillColorEx(primaries[i], 3), 0);
    ASSERT_EQ(pdf.Rectangle(i * 50.0, 50, 50, 50, fmFill), 0);
    // The fill space stays in force until it is changed, so each round has to switch to DeviceRGB
    // here and back to the ICC-based space at its start.
    ASSERT_EQ(pdf.SetFillColorSpace(0), 0);
    ASSERT_EQ(pdf.SetFillColorEx(primaries[i], 3), 0);
    ASSERT_EQ(pdf.Rectangle(i * 50.0, 0, 50, 50, fmFill), 0);
  }
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  ASSERT_TRUE(QpdfCheck(path));
  RunTool("pdftoppm -r 72 -singlefile '" + path + "' '" + path + "'");
  const rendered_page::Raster r = rendered_page::ReadPPM(path + ".ppm");
  ASSERT_EQ(r.width, 150);
  for (int i = 0; i < 3; ++i) {
    // Samples the middle of each square: 75 from the bottom is in the upper row, 25 in the lower
    // one.
    const auto icc = r.At(i * 50 + 25, 75), device = r.At(i * 50 + 25, 25);
    const int a[3] = {icc.r, icc.g, icc.b}, b[3] = {device.r, device.g, device.b};
    for (int c = 0; c < 3; ++c) {
      // Checked against the pure primary as well as the other row, since two rows that were wrong
      // in the same way would still agree with each other.
      EXPECT_NEAR(a[c], primaries[i][c], 3) << "ICC-based patch " << i << " channel " << c;
      EXPECT_NEAR(a[c], b[c], 3) << "patch " << i << " channel " << c;
    }
  }
}

}  // namespace default_rgb_profile_test
