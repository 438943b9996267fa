// Colour management with profiles from files, process inks converted
// through the colour manager, and ICC profiles replaced in ICC-based spaces
// and as alternates of spot colours. Conversions are compared with lcms2
// transforms made here from the same profiles; written files are checked
// with qpdf and rendered with pdftoppm.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdint>
#include <string>

#include "tarvoni/colour/drv_color_management.h"
#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/pdf_colorspace_list.h"

namespace colour_management_test {

using namespace engineobj_test;
using namespace rendered_page;
using Tarvoni::CPDF;
using Tarvoni::IPDF;
using Tarvoni::TPDFColorProfiles;

namespace {

const std::string kICC = "/usr/share/color/icc/";
const std::string kSRGB = kICC + "sRGB.icc";
const std::string kAdobeRGB = kICC + "ghostscript/a98.icc";
const std::string kCMYK = kICC + "ghostscript/default_cmyk.icc";

constexpr std::int32_t csRGB = 0, csCMYK = 1;
constexpr std::int32_t esDeviceCMYK = 1, esSeparation = 9;
constexpr std::int32_t fmFill = 3;
std::int32_t Code(int category, int number) { return -static_cast<std::int32_t>(category | number); }
constexpr int kSyntax = 0x04000000, kValue = 0x08000000, kFile = 0x40000000;

// Device colour bytes (CMYK, or RGB with rgbIn) through lcms2 from one
// profile to another, into RGB.
Rgb Lcms(const std::string& from, const std::string& to, const std::uint8_t* in8, std::uint32_t intent,
         bool rgbIn = false) {
  cmsHPROFILE in = cmsOpenProfileFromFile(from.c_str(), "r");
  cmsHPROFILE out = cmsOpenProfileFromFile(to.c_str(), "r");
  std::uint8_t rgb[3] = {};
  if (in && out) {
    cmsHTRANSFORM t = cmsCreateTransform(in, rgbIn ? TYPE_RGB_8 : TYPE_CMYK_8, out, TYPE_RGB_8, intent, 0);
    if (t) {
      cmsDoTransform(t, in8, rgb, 1);
      cmsDeleteTransform(t);
    }
  }
  if (in) cmsCloseProfile(in);
  if (out) cmsCloseProfile(out);
  return {rgb[0], rgb[1], rgb[2]};
}

Rgb Unpack(std::uint32_t packed) {
  return {static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
          static_cast<int>((packed >> 16) & 0xFF)};
}

class ColourManagement : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    ASSERT_NE(pdf, nullptr);
    engine = static_cast<CPDF*>(pdf);
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }
  // The colour of a space's full tint (or of the given components) as RGB.
  Rgb Convert(std::int32_t handle, std::initializer_list<double> components) {
    Tarvoni::IPDFColorSpace* space = engine->ColorSpaces().At(handle);
    return Unpack(pdf->ConvColor(components.begin(), static_cast<std::int32_t>(components.size()), -1, space, csRGB));
  }
  IPDF* pdf = nullptr;
  CPDF* engine = nullptr;
};

TEST_F(ColourManagement, ProfilesFromFilesSwitchManagementOnAndOff) {
  ASSERT_EQ(pdf->CreateNewPDFA(nullptr), 0);
  // Off without a manager: nothing to do.
  EXPECT_EQ(engine->InitColorManagement(nullptr, csRGB, 0), 0);
  EXPECT_EQ(engine->ColorManager(), nullptr);
  TPDFColorProfiles profiles{};
  // CMYK output needs the device's profile; the failed first call leaves no manager.
  EXPECT_EQ(engine->InitColorManagement(&profiles, csCMYK, 0), Code(kSyntax, 474));
  EXPECT_EQ(engine->ColorManager(), nullptr);
  const std::string missing = TmpPath("no_such_profile.icc");
  profiles.DefInRGBA = missing.c_str();
  EXPECT_EQ(engine->InitColorManagement(&profiles, csRGB, 0), Code(kFile, 441));
  EXPECT_EQ(engine->ColorManager(), nullptr);

  // A cyan process ink: through the CMYK input profile to the sRGB device.
  const std::int32_t cyan = pdf->CreateSeparationCS("Cyan", esDeviceCMYK, -1, 0xFF000000u);
  ASSERT_GE(cyan, 0);
  // Without colour management the ink converts through its alternate with
  // the engine's built-in CMYK formula.
  const Rgb formula = Convert(cyan, {1.0});
  ASSERT_GE(formula.r, 0);
  profiles = TPDFColorProfiles{};
  profiles.DefInCMYKA = kCMYK.c_str();
  profiles.DeviceProfileA = kSRGB.c_str();
  ASSERT_EQ(engine->InitColorManagement(&profiles, csRGB, Tarvoni::icmDefault), 0);
  ASSERT_NE(engine->ColorManager(), nullptr);
  const std::uint8_t ink[4] = {255, 0, 0, 0};
  const Rgb want = Lcms(kCMYK, kSRGB, ink, INTENT_ABSOLUTE_COLORIMETRIC);
  const Rgb managed = Convert(cyan, {1.0});
  EXPECT_TRUE(Near(managed, want, 1)) << Str(managed) << " lcms2 " << Str(want);
  EXPECT_FALSE(Near(managed, formula, 8)) << "a managed cyan is not the formula's pure cyan";
  // A half tint converts its own ink, not a scaled full tint.
  const std::uint8_t half[4] = {128, 0, 0, 0};
  EXPECT_TRUE(Near(Convert(cyan, {128.0 / 255.0}), Lcms(kCMYK, kSRGB, half, INTENT_ABSOLUTE_COLORIMETRIC), 1));

  // A failed re-initialisation keeps the manager, without profiles: a CMYK
  // profile is no RGB input profile.
  profiles = TPDFColorProfiles{};
  profiles.DefInRGBA = kCMYK.c_str();
  EXPECT_EQ(engine->InitColorManagement(&profiles, csRGB, 0), Code(kFile, 288));
  EXPECT_NE(engine->ColorManager(), nullptr);
  EXPECT_TRUE(Near(Convert(cyan, {1.0}), formula, 1)) << "no profiles: the formula again";

  // Off: every space converts with its formula again.
  ASSERT_EQ(engine->InitColorManagement(&profiles, csRGB, 0), Code(kFile, 288));
  profiles = TPDFColorProfiles{};
  profiles.DefInCMYKA = kCMYK.c_str();
  ASSERT_EQ(engine->InitColorManagement(&profiles, csRGB, 0), 0);
  EXPECT_TRUE(Near(Convert(cyan, {1.0}), want, 1));
  ASSERT_EQ(engine->InitColorManagement(nullptr, csRGB, 0), 0);
  EXPECT_EQ(engine->ColorManager(), nullptr);
  EXPECT_TRUE(Near(Convert(cyan, {1.0}), formula, 1));
  // The flat entry answers with a success flag.
  EXPECT_EQ(Tarvoni::InitColorManagement(pdf, &profiles, csRGB, 0), 1);
  EXPECT_EQ(Tarvoni::InitColorManagement(nullptr, &profiles, csRGB, 0), 0);
}

TEST_F(ColourManagement, ReplacedProfilesGoIntoTheSpaceOrBecomeTheSpotColoursAlternate) {
  const std::string path = TmpPath("replaced_profiles.pdf");
  ASSERT_EQ(pdf->CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf->SetCompressionLevel(0), 0);
  ASSERT_EQ(pdf->Append(), 0);
  const std::int32_t rgb = pdf->CreateICCBasedColorSpaceA(kSRGB.c_str());
  ASSERT_GE(rgb, 0);
  EXPECT_EQ(pdf->ReplaceICCProfileA(rgb, kCMYK.c_str()), Code(kSyntax, 328)) << "four components for three";
  EXPECT_EQ(pdf->ReplaceICCProfileA(rgb, TmpPath("missing.icc").c_str()), Code(kFile, 106));
  EXPECT_EQ(pdf->ReplaceICCProfileA(99, kAdobeRGB.c_str()), Code(kValue, 140));
  EXPECT_EQ(pdf->ReplaceICCProfileA(rgb, nullptr), Code(kValue, 232));
  ASSERT_EQ(pdf->ReplaceICCProfileA(rgb, kAdobeRGB.c_str()), 0);
  ASSERT_EQ(pdf->SetExtFillColorSpace(rgb), 0);
  const float green[3] = {0, 1, 0};
  ASSERT_EQ(pdf->SetFillColorF(green, 3), 0);
  ASSERT_EQ(pdf->Rectangle(50, 700, 60, 60, fmFill), 0);

  // A spot colour over DeviceCMYK gets an ICC-based CMYK alternate; an RGB
  // profile does not fit its tint transform.
  const std::int32_t spot = pdf->CreateSeparationCS("Leuchtrot", esDeviceCMYK, -1, 0x00FFFF00u);
  ASSERT_GE(spot, 0);
  EXPECT_EQ(pdf->ReplaceICCProfileA(spot, kSRGB.c_str()), Code(kSyntax, 328));
  const std::uint16_t wide[] = {'/', 'u', 's', 'r', '/', 's', 'h', 'a', 'r', 'e', '/', 'c', 'o', 'l', 'o', 'r', '/',
                                'i', 'c', 'c', '/', 'g', 'h', 'o', 's', 't', 's', 'c', 'r', 'i', 'p', 't', '/',
                                'd', 'e', 'f', 'a', 'u', 'l', 't', '_', 'c', 'm', 'y', 'k', '.', 'i', 'c', 'c', 0};
  ASSERT_EQ(pdf->ReplaceICCProfileW(spot, wide), 0);
  EXPECT_EQ(engine->ColorSpaces().At(spot)->GetAlternate()->GetColorSpaceType(), 6);
  ASSERT_EQ(pdf->SetExtFillColorSpace(spot), 0);
  const float full[1] = {1};
  ASSERT_EQ(pdf->SetFillColorF(full, 1), 0);
  ASSERT_EQ(pdf->Rectangle(150, 700, 60, 60, fmFill), 0);
  ASSERT_EQ(pdf->EndPage(), 0);
  ASSERT_EQ(pdf->CloseFile(), 0);
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;

  // The ICC stream now holds the Adobe RGB profile byte for byte, and the
  // spot colour's alternate is an ICC-based space, not the device space.
  const std::string qdf = path + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + path + "' '" + qdf + "'");
  const std::string plain = ReadFile(qdf);
  EXPECT_NE(plain.find(ReadFile(kAdobeRGB)), std::string::npos) << "the Adobe RGB profile is embedded";
  EXPECT_EQ(plain.find(ReadFile(kSRGB).substr(0, 400)), std::string::npos) << "the sRGB profile is gone";
  const std::string raw = ReadFile(path);
  EXPECT_NE(raw.find("[/Separation/Leuchtrot "), std::string::npos);
  EXPECT_EQ(raw.find("[/Separation/Leuchtrot/DeviceCMYK"), std::string::npos);

  for (auto& [tool, r] : RenderFirstPageInBoth(path)) {
    ASSERT_GT(r.width, 0) << tool;
    const Rgb g = r.At(80, 730), red = r.At(180, 730);
    EXPECT_LT(g.r, 100) << tool << Str(g);
    EXPECT_GT(g.g, 150) << tool << Str(g);
    EXPECT_GT(red.r, 150) << tool << Str(red);
    EXPECT_LT(red.g, 100) << tool << Str(red);
  }
}

TEST_F(ColourManagement, AReplacedProfileIsTheOneConversionsUse) {
  ASSERT_EQ(pdf->CreateNewPDFA(nullptr), 0);
  TPDFColorProfiles profiles{};
  profiles.DeviceProfileA = kSRGB.c_str();
  ASSERT_EQ(engine->InitColorManagement(&profiles, csRGB, 0), 0);
  const std::int32_t rgb = pdf->CreateICCBasedColorSpaceA(kSRGB.c_str());
  ASSERT_GE(rgb, 0);
  const std::uint8_t colour[3] = {51, 153, 77};
  const Rgb before = Convert(rgb, {0.2, 0.6, 0.3});
  EXPECT_TRUE(Near(before, Lcms(kSRGB, kSRGB, colour, INTENT_ABSOLUTE_COLORIMETRIC, true), 2)) << Str(before);
  ASSERT_EQ(pdf->ReplaceICCProfileA(rgb, kAdobeRGB.c_str()), 0);
  const Rgb want = Lcms(kAdobeRGB, kSRGB, colour, INTENT_ABSOLUTE_COLORIMETRIC, true);
  const Rgb after = Convert(rgb, {0.2, 0.6, 0.3});
  EXPECT_TRUE(Near(after, want, 2)) << Str(after) << " lcms2 " << Str(want);
  EXPECT_FALSE(Near(after, before, 6)) << "the old profile is not used any more";
}

TEST_F(ColourManagement, AnEmptyProfilePathIsAProfileThatCannotBeOpened) {
  ASSERT_EQ(pdf->CreateNewPDFA(nullptr), 0);
  struct Case {
    const char* TPDFColorProfiles::*path;
    std::int32_t destSpace;
    std::int32_t code;
  };
  const Case cases[] = {
      {&TPDFColorProfiles::DefInGrayA, csRGB, Code(kFile, 440)},
      {&TPDFColorProfiles::DefInRGBA, csRGB, Code(kFile, 441)},
      {&TPDFColorProfiles::DefInCMYKA, csRGB, Code(kFile, 442)},
      {&TPDFColorProfiles::DeviceProfileA, csRGB, Code(kFile, 443)},
      {&TPDFColorProfiles::SoftProofA, csRGB, Code(kFile, 451)},
      // For CMYK output an empty path names no device profile at all.
      {&TPDFColorProfiles::DeviceProfileA, csCMYK, Code(kSyntax, 474)},
  };
  for (const Case& c : cases) {
    TPDFColorProfiles profiles{};
    profiles.*c.path = "";
    EXPECT_EQ(engine->InitColorManagement(&profiles, c.destSpace, 0), c.code) << c.code;
    EXPECT_EQ(engine->ColorManager(), nullptr) << c.code;
  }
}

// A request for CMYK output without a device profile fails before anything
// is touched: a working manager keeps its profiles, from files or memory.
TEST_F(ColourManagement, CMYKOutputWithoutDeviceProfileKeepsAWorkingManager) {
  ASSERT_EQ(pdf->CreateNewPDFA(nullptr), 0);
  const std::int32_t cyan = pdf->CreateSeparationCS("Cyan", esDeviceCMYK, -1, 0xFF000000u);
  ASSERT_GE(cyan, 0);
  TPDFColorProfiles profiles{};
  profiles.DefInCMYKA = kCMYK.c_str();
  profiles.DeviceProfileA = kSRGB.c_str();
  ASSERT_EQ(engine->InitColorManagement(&profiles, csRGB, 0), 0);
  Tarvoni::CColorManager* manager = engine->ColorManager();
  ASSERT_NE(manager, nullptr);
  const std::uint8_t ink[4] = {255, 0, 0, 0};
  const Rgb want = Lcms(kCMYK, kSRGB, ink, INTENT_ABSOLUTE_COLORIMETRIC);
  ASSERT_TRUE(Near(Convert(cyan, {1.0}), want, 1));

  TPDFColorProfiles noDevice{};
  noDevice.DefInCMYKA = kCMYK.c_str();
  EXPECT_EQ(engine->InitColorManagement(&noDevice, csCMYK, 0), Code(kSyntax, 474));
  Tarvoni::TPDFColorProfilesEx noDeviceEx{};
  EXPECT_EQ(engine->InitColorManagementEx(&noDeviceEx, csCMYK, 0), Code(kSyntax, 474));
  ASSERT_EQ(engine->ColorManager(), manager);
  EXPECT_EQ(manager->DestinationFamily(), csRGB);
  EXPECT_NE(manager->DeviceProfile(), nullptr);
  EXPECT_TRUE(Near(Convert(cyan, {1.0}), want, 1)) << "the CMYK input profile still converts";
}

TEST_F(ColourManagement, AProcessInkMadeUnderColourManagementConvertsThroughTheManager) {
  ASSERT_EQ(pdf->CreateNewPDFA(nullptr), 0);
  // Cyan with a red alternate: the ink, not the alternate, decides its colour.
  const std::int32_t before = pdf->CreateSeparationCS("Cyan", Tarvoni::esDeviceRGB, -1, 0x0000FFu);
  ASSERT_GE(before, 0);
  TPDFColorProfiles profiles{};
  profiles.DefInCMYKA = kCMYK.c_str();
  profiles.DeviceProfileA = kSRGB.c_str();
  ASSERT_EQ(engine->InitColorManagement(&profiles, csRGB, 0), 0);
  const std::int32_t after = pdf->CreateSeparationCS("Cyan", Tarvoni::esDeviceRGB, -1, 0x0000FFu);
  ASSERT_GE(after, 0);
  const std::uint8_t ink[4] = {255, 0, 0, 0};
  const Rgb want = Lcms(kCMYK, kSRGB, ink, INTENT_ABSOLUTE_COLORIMETRIC);
  for (const std::int32_t handle : {before, after}) {
    const Rgb got = Convert(handle, {1.0});
    EXPECT_TRUE(Near(got, want, 1)) << handle << ": " << Str(got) << " lcms2 " << Str(want);
  }
}

} // namespace

}  // namespace colour_management_test
