// The colour manager: set-up from profiles in memory and from files, its
// failures, the destination it chooses, and the conversions of colour
// spaces through it compared with lcms2 used directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <lcms2.h>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/colour/pdf_colorspace_list.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/colour/pdf_separation_colorspace.h"

namespace color_manager_test {

using namespace Tarvoni;
using engineobj_test::ReadFile;

namespace {

// Drives one colour manager through set-ups from in-memory profiles and checks its error codes,
// the destination it settles on and the colours it produces. Init resets the manager, passes the
// profiles as pointers and sizes, and returns the set-up's code. Device, ICC-based and separation
// spaces then convert through that manager, and the bytes are compared with an lcms2 transform
// made from the same profiles. The device spaces share the fixture's manager, so PrepareConversion
// is called again after each new set-up before colours are converted.
const std::string kICC = "/usr/share/color/icc/";

// Combines the file error class with a detail number, so the table of failures can list the number
// alone.
constexpr std::int32_t FileErr(std::uint32_t n) { return DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, n); }

// Owns the bytes of up to five profiles; an empty string means that the profile is not given.
// Record returns pointers into these strings, so its result is valid only while this object lives
// unchanged.
struct Profiles {
  std::string gray, rgb, cmyk, device, proof;
  TPDFColorProfilesEx Record() const {
    // An absent profile becomes a null pointer with size 0, because data() of an empty string
    // would not be null.
    auto pair = [](const std::string& s, const void*& p, std::uint32_t& n) {
      p = s.empty() ? nullptr : s.data();
      n = static_cast<std::uint32_t>(s.size());
    };
    TPDFColorProfilesEx r{};
    pair(gray, r.DefInGray, r.DefInGraySize);
    pair(rgb, r.DefInRGB, r.DefInRGBSize);
    pair(cmyk, r.DefInCMYK, r.DefInCMYKSize);
    pair(device, r.DeviceProfile, r.DeviceProfileSize);
    pair(proof, r.SoftProof, r.SoftProofSize);
    return r;
  }
};

// gtest builds a new fixture for each test, so no manager state passes from one test to the next;
// within a test it stays until the next Init.
class ColorManager : public ::testing::Test {
 protected:
  DOCDRV::CErrLog log;
  CPDFColorSpaces spaces;
  // Declared after the log and the spaces because it receives their addresses: members are built
  // in this order and destroyed in reverse, so both outlive the manager.
  CColorManager manager{&log, &spaces};
  std::string srgb = ReadFile(kICC + "sRGB.icc");
  std::string cmyk = ReadFile(kICC + "ghostscript/default_cmyk.icc");
  std::string xyz = ReadFile(kICC + "LCMSXYZI.ICM");
  std::string lab = ReadFile(kICC + "ITULab.icc");

  // Resetting first lets a test call this repeatedly, also after a failed set-up. Callers mostly
  // pass a temporary Profiles that is gone after the statement, so later conversions rely on the
  // manager not reading those buffers again.
  std::int32_t Init(const Profiles& p, std::int32_t dest, std::int32_t flags = 0) {
    manager.Reset();
    const TPDFColorProfilesEx r = p.Record();
    return manager.InitFromBuffers(&r, dest, flags);
  }
};

TEST_F(ColorManager, SetUpFailuresNameTheProfile) {
  // An unread file would leave an empty string, which counts as no profile; the cases below would
  // then test a different set-up without saying so.
  ASSERT_FALSE(srgb.empty());
  ASSERT_FALSE(cmyk.empty()) << "Ghostscript's profiles: scripts/install-deps installs ghostscript";
  // The five strings stand in the order gray, RGB, CMYK, device, soft proof. An input profile of
  // the wrong family gives the same code in the gray and the RGB slot, while damaged data gives a
  // different code for each slot tried.
  struct Case {
    const char* what;
    Profiles profiles;
    std::int32_t dest;
    std::int32_t code;
  } cases[] = {
      {"CMYK output without device profile", {}, 1, DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 474)},
      {"RGB input that is CMYK", {"", cmyk, "", "", ""}, 0, FileErr(288)},
      {"gray input that is RGB", {srgb, "", "", "", ""}, 0, FileErr(288)},
      {"damaged RGB input", {"", "not a profile", "", "", ""}, 0, FileErr(441)},
      {"damaged device profile", {"", "", "", "junk", ""}, 0, FileErr(443)},
      {"device profile of Lab data", {"", "", "", lab, ""}, 0, FileErr(465)},
      {"soft proof of XYZ data", {"", "", "", "", xyz}, 0, FileErr(458)},
      {"damaged soft proof", {"", "", "", "", "junk"}, 0, FileErr(451)},
      {"destination outside the families", {}, 5, DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 234)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Init(c.profiles, c.dest), c.code) << c.what;
    // A failure part of the way through must also release what was opened before it, so both
    // handles are checked after every case.
    EXPECT_EQ(manager.DeviceProfile(), nullptr) << c.what << ": nothing stays open";
    EXPECT_EQ(manager.ProofProfile(), nullptr) << c.what;
  }
}

TEST_F(ColorManager, TheDeviceProfileDecidesTheDestination) {
  // The requested destination is only a fallback: gray (2) is asked for, but the RGB device
  // profile makes the family 0. The next set-up shows the same with RGB asked for and a CMYK
  // profile given.
  ASSERT_EQ(Init({"", "", "", srgb, ""}, 2), 0);
  EXPECT_EQ(manager.DestinationFamily(), 0) << "an RGB device profile overrides the gray destination";
  ASSERT_EQ(Init({"", "", "", cmyk, ""}, 0), 0);
  EXPECT_EQ(manager.DestinationFamily(), 1);
  // With no device profile the requested family selects a built-in one, RGB for 0 and gray for 2.
  // CMYK has none, which is the first case of the failure test.
  ASSERT_EQ(Init({}, 0), 0);
  EXPECT_EQ(cmsGetColorSpace(manager.DeviceProfile()), cmsSigRgbData);
  ASSERT_EQ(Init({}, 2), 0);
  EXPECT_EQ(cmsGetColorSpace(manager.DeviceProfile()), cmsSigGrayData);
  EXPECT_EQ(manager.DestinationFamily(), 2);
  const void* data = nullptr;
  // An ICC header alone takes 128 bytes, so a larger size shows that the built-in profile was
  // written out with content behind its header.
  EXPECT_GT(manager.GetDeviceProfileData(&data), 128);
  EXPECT_NE(data, nullptr);
}

TEST_F(ColorManager, IntentsAndFlagsMapToLcms) {
  // The two numberings differ, so an intent cannot be passed on unchanged: 0 is absolute
  // colorimetric here but perceptual in lcms2.
  EXPECT_EQ(LcmsIntent(0), INTENT_ABSOLUTE_COLORIMETRIC);
  EXPECT_EQ(LcmsIntent(1), INTENT_PERCEPTUAL);
  EXPECT_EQ(LcmsIntent(2), INTENT_RELATIVE_COLORIMETRIC);
  EXPECT_EQ(LcmsIntent(3), INTENT_SATURATION);
  // A number outside 0 to 3 falls back to relative colorimetric.
  EXPECT_EQ(LcmsIntent(9), INTENT_RELATIVE_COLORIMETRIC);
  ASSERT_EQ(Init({}, 0, icmBPCompensation), 0);
  EXPECT_EQ(manager.TransformFlags(), static_cast<std::uint32_t>(cmsFLAGS_BLACKPOINTCOMPENSATION));
  ASSERT_EQ(Init({"", "", "", "", srgb}, 0), 0);
  EXPECT_NE(manager.ProofProfile(), nullptr);
  ASSERT_EQ(Init({}, 0), 0);
  EXPECT_EQ(manager.ProofProfile(), nullptr) << "a set-up without soft proof proofs nothing";
}

// A device transform of the manager converts like lcms2 with the same profiles.
TEST_F(ColorManager, DeviceTransformEqualsLcmsDirectly) {
  ASSERT_EQ(Init({"", srgb, "", cmyk, ""}, 1), 0);
  // The arguments are source family, target family and intent. The caller owns the returned
  // transform and deletes it below.
  cmsHTRANSFORM ours = manager.CreateDeviceTransform(0, 1, riRelativeColorimetric);
  ASSERT_NE(ours, nullptr);
  cmsHPROFILE in = cmsOpenProfileFromMem(srgb.data(), static_cast<cmsUInt32Number>(srgb.size()));
  cmsHPROFILE out = cmsOpenProfileFromMem(cmyk.data(), static_cast<cmsUInt32Number>(cmyk.size()));
  cmsHTRANSFORM direct = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  const std::uint8_t rgb[3] = {200, 100, 50};
  std::uint8_t a[4], b[4];
  cmsDoTransform(ours, rgb, a, 1);
  cmsDoTransform(direct, rgb, b, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]);
  cmsDeleteTransform(ours);
  cmsDeleteTransform(direct);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  // CMYK input without a CMYK input profile takes the device profile only
  // because the destination is CMYK; gray without one a built-in profile.
  cmsHTRANSFORM gray = manager.CreateDeviceTransform(2, 1, riRelativeColorimetric);
  EXPECT_NE(gray, nullptr);
  cmsDeleteTransform(gray);
  // With an RGB destination and no CMYK input profile there is nothing to describe CMYK input, so
  // the request gives null; so does family 7, which does not exist.
  ASSERT_EQ(Init({}, 0), 0);
  EXPECT_EQ(manager.CreateDeviceTransform(1, 0, riRelativeColorimetric), nullptr);
  EXPECT_EQ(manager.CreateDeviceTransform(7, 0, riRelativeColorimetric), nullptr);
}

// Device colours convert through the manager's input profiles once it is
// set up, and by their formulas again after a reset without profiles.
TEST_F(ColorManager, DeviceSpacesConvertThroughTheInputProfiles) {
  const std::uint8_t cmykColour[4] = {25, 128, 51, 25};
  std::uint8_t formula[3], managed[3], again[3];
  IPDFColorSpace* device = spaces.Device(1);
  ASSERT_EQ(device->PrepareConversion(riRelativeColorimetric, 0), 0);
  // Taken before the manager is set up, this is the formula result that the rest of the test
  // measures against.
  device->ConvertToRGB(cmykColour, formula);

  ASSERT_EQ(Init({"", "", cmyk, "", ""}, 0), 0);
  // The space was prepared before the set-up, so it is prepared again to pick up the new CMYK
  // input profile.
  ASSERT_EQ(device->PrepareConversion(riRelativeColorimetric, 0), 0);
  device->ConvertToRGB(cmykColour, managed);
  cmsHPROFILE in = cmsOpenProfileFromMem(cmyk.data(), static_cast<cmsUInt32Number>(cmyk.size()));
  // No device profile was given, so the manager's output is its built-in sRGB; the reference uses
  // lcms2's own sRGB profile to match.
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_CMYK_8, out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  std::uint8_t direct[3];
  cmsDoTransform(t, cmykColour, direct, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(managed[i], direct[i]);
  // Without this check the test could not tell a managed conversion from the formula if both
  // happened to give the same bytes.
  EXPECT_NE(std::string(reinterpret_cast<char*>(managed), 3), std::string(reinterpret_cast<char*>(formula), 3));

  // Gray through the built-in gamma 2.2 profile: a table, mid gray lighter than linear.
  const std::uint8_t mid = 128;
  std::uint8_t grayRGB[3];
  ASSERT_EQ(spaces.Device(2)->PrepareConversion(riRelativeColorimetric, 0), 0);
  spaces.Device(2)->ConvertToRGB(&mid, grayRGB);
  // A linear conversion would return exactly 128, so any other value shows that the gamma was
  // applied.
  EXPECT_NE(grayRGB[0], 128);

  // The same conversion through the hook spot-colour spaces use.
  const std::uint8_t* table = nullptr;
  // CMYK comes back as a transform. Gray comes back as null with the table filled in, so a null
  // result alone does not mean failure.
  EXPECT_NE(manager.PrepareDeviceConversion(1, 0, riRelativeColorimetric, &table), nullptr);
  EXPECT_EQ(manager.PrepareDeviceConversion(2, 0, riRelativeColorimetric, &table), nullptr);
  EXPECT_NE(table, nullptr) << "gray converts by its table";
  EXPECT_EQ(manager.PrepareDeviceConversion(9, 0, riRelativeColorimetric, &table), nullptr);
  // The pointer still held the gray table from the call before, so null here shows that an unknown
  // family clears it.
  EXPECT_EQ(table, nullptr);

  manager.Reset();
  ASSERT_EQ(Init({}, 0), 0);
  ASSERT_EQ(device->PrepareConversion(riRelativeColorimetric, 0), 0);
  device->ConvertToRGB(cmykColour, again);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(again[i], formula[i]) << "CMYK without input profile keeps its formula";
}

// With a CMYK soft proof, gray enters the proofing transform as black ink:
// the table equals lcms2 run over (0, 0, 0, 255 - g) with the same profiles.
TEST_F(ColorManager, GrayUnderACMYKSoftProofConvertsAsBlackInk) {
  ASSERT_EQ(Init({"", "", "", srgb, cmyk}, 0), 0);
  ASSERT_EQ(manager.ProofFamily(), 1);
  IPDFColorSpace* gray = spaces.Device(2);
  ASSERT_EQ(gray->PrepareConversion(riRelativeColorimetric, 0), 0);

  cmsHPROFILE proof = cmsOpenProfileFromMem(cmyk.data(), static_cast<cmsUInt32Number>(cmyk.size()));
  cmsHPROFILE out = cmsOpenProfileFromMem(srgb.data(), static_cast<cmsUInt32Number>(srgb.size()));
  // The CMYK profile is both the input and the proofing profile, because gray is handed over as
  // ink already in the proof's own space.
  cmsHTRANSFORM direct = cmsCreateProofingTransform(proof, TYPE_CMYK_8, out, TYPE_RGB_8, proof,
                                                    INTENT_RELATIVE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC,
                                                    cmsFLAGS_SOFTPROOFING);
  ASSERT_NE(direct, nullptr);
  for (int g : {0, 77, 128, 255}) {
    const std::uint8_t value = static_cast<std::uint8_t>(g);
    // Gray 255 becomes no ink, gray 0 full black, and gray 77 becomes K 178.
    const std::uint8_t ink[4] = {0, 0, 0, static_cast<std::uint8_t>(255 - g)};
    std::uint8_t ours[3], want[3];
    gray->ConvertToRGB(&value, ours);
    cmsDoTransform(direct, ink, want, 1);
    // The unary plus turns the bytes into int, so a failure prints numbers and not characters.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(+ours[i], +want[i]) << "gray " << g << " component " << i;
  }
  cmsDeleteTransform(direct);
  cmsCloseProfile(proof);
  cmsCloseProfile(out);
}

// An output intent whose profile data does not match its alternate's family
// gives that family no target profile: a CMYK profile would write four
// bytes where a gray colour holds one.
TEST_F(ColorManager, AnOutputIntentProfileOfAnotherLayoutIsNoTarget) {
  ASSERT_EQ(Init({"", "", "", srgb, ""}, 0), 0);
  struct Case {
    std::int32_t alternate;
    std::int32_t target;
    // The data is CMYK in every case. With a CMYK alternate it is used, with a gray one it is
    // refused, and for RGB the question does not arise because that is the destination.
    bool used;
  } cases[] = {{1, 1, true}, {2, 2, false}, {0, 0, true}};
  for (const Case& c : cases) {
    CICCProfStream intent;
    ASSERT_GE(intent.Append(cmyk.data(), static_cast<std::uint32_t>(cmyk.size())), 0);
    intent.Alternate = spaces.Device(c.alternate);
    // The count agrees with the alternate and not with the data, so a check of N against the
    // alternate alone would not notice the mismatch.
    intent.N = c.alternate == 1 ? 4 : c.alternate == 2 ? 1 : 3;
    ASSERT_EQ(manager.SetOutputIntentProfile(&intent, &log), 0);
    std::uint32_t format = 0;
    cmsHPROFILE profile = manager.GetTargetProfile(c.target, &format);
    if (c.target == manager.DestinationFamily()) {
      EXPECT_EQ(profile, manager.DeviceProfile()) << "the destination keeps the device profile";
    } else if (c.used) {
      // An accepted output intent also serves as the proof profile, so both calls return the same
      // handle.
      EXPECT_EQ(profile, manager.ProofProfile());
      EXPECT_EQ(format, kFormatCMYK8);
    } else {
      EXPECT_EQ(profile, nullptr) << "alternate family " << c.alternate;
      const std::uint8_t value = 200;
      std::uint8_t out = 0;
      // Having no target profile is not an error: preparation succeeds and the level 200 passes
      // through unchanged.
      ASSERT_EQ(spaces.Device(2)->PrepareConversion(riRelativeColorimetric, 2), 0);
      spaces.Device(2)->ConvertToGray(&value, &out);
      EXPECT_EQ(out, 200) << "gray to gray keeps its formula";
    }
    // The stream ends with this iteration, so the manager is detached from it first and the next
    // case starts without an output intent.
    ASSERT_EQ(manager.SetOutputIntentProfile(nullptr, nullptr), 0);
  }
}

// Process inks convert like CMYK device colours of the page: through its
// DefaultCMYK space when it has one, whatever their tint transform says;
// without a CMYK transform the tint transform decides.
TEST_F(ColorManager, ProcessInksConvertThroughThePageDefaultCMYK) {
  ASSERT_EQ(Init({"", "", "", srgb, ""}, 0), 0);
  CICCProfStream profile;
  profile.N = 4;
  ASSERT_GE(profile.Append(cmyk.data(), static_cast<std::uint32_t>(cmyk.size())), 0);
  CICCBasedColorSpace defaultCMYK(&manager);
  defaultCMYK.SetProfileStream(&profile);
  defaultCMYK.SetAlternate(spaces.Device(1));
  CSampledFunction red;
  // Red is deliberately wrong for these inks, so the result shows which route was taken: the tint
  // transform keeps red at 255 and lowers green to 255 - tint, which is 127 for a tint of 128.
  ASSERT_EQ(red.BuildTintTransform(0x0000FF, 3, false), 0);

  cmsHPROFILE in = cmsOpenProfileFromMem(cmyk.data(), static_cast<cmsUInt32Number>(cmyk.size()));
  cmsHPROFILE out = cmsOpenProfileFromMem(srgb.data(), static_cast<cmsUInt32Number>(srgb.size()));
  cmsHTRANSFORM direct = cmsCreateTransform(in, TYPE_CMYK_8, out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(direct, nullptr);
  // The expected CMYK puts the tint in the ink's own channel, first for Cyan and third for Yellow;
  // All puts it in all four.
  struct Case {
    const char* ink;
    std::uint8_t tint;
    std::uint8_t cmyk[4];
  } cases[] = {{"Cyan", 255, {255, 0, 0, 0}}, {"Yellow", 128, {0, 0, 128, 0}}, {"All", 200, {200, 200, 200, 200}}};
  for (const Case& c : cases) {
    CSeparationColorSpace ink(&manager);
    ink.Colorant().SetStr(c.ink, true);
    ink.SetTintTransform(&red);
    ink.SetAlternate(spaces.Device(0));
    std::uint8_t got[3], want[3];
    // Clears the default left by the previous iteration, so that each ink starts without a CMYK
    // transform.
    manager.SetDefaultSpaces(nullptr, nullptr, nullptr);
    ASSERT_EQ(ink.PrepareConversion(riRelativeColorimetric, 0), 0);
    ink.ConvertToRGB(&c.tint, got);
    EXPECT_EQ(+got[0], 255) << c.ink << ": no CMYK transform, the tint transform's red";
    EXPECT_EQ(+got[1], 255 - c.tint) << c.ink;

    manager.SetDefaultSpaces(nullptr, nullptr, &defaultCMYK);
    // Drops the conversion prepared without a default space; the preparation that follows can then
    // choose the route through DefaultCMYK.
    ink.FreeConversions();
    ASSERT_EQ(ink.PrepareConversion(riRelativeColorimetric, 0), 0);
    ink.ConvertToRGB(&c.tint, got);
    cmsDoTransform(direct, c.cmyk, want, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(+got[i], +want[i]) << c.ink << " component " << i;
  }
  // The manager belongs to the fixture and outlives the local default space, so it must not keep a
  // pointer to it.
  manager.SetDefaultSpaces(nullptr, nullptr, nullptr);
  cmsDeleteTransform(direct);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
}

} // namespace

}  // namespace color_manager_test
