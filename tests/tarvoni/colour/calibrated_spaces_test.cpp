// CalGray, CalRGB, Lab, ICC-based and indexed colour spaces on their own:
// built-in conversions, conversions through the colour manager, equality
// and what the ICC-based space does with a profile it cannot use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <lcms2.h>

#include "foundation/drv_color.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/colour/pdf_colorspace_indexed.h"
#include "tarvoni/colour/pdf_colorspace_list.h"

namespace calibrated_spaces_test {

using namespace Tarvoni;

namespace {

// Checks single colour spaces without a document. The usual path is to construct a space with a
// null or an initialised colour manager, set its parameters, call PrepareConversion for an intent
// and a target family (0 RGB, 1 CMYK, 2 gray) and then convert. Expected colours are literals, a
// second conversion that must agree, or lcms2 run on an equivalent profile. Results are compared
// as comma-separated text such as "0,0,0,255", so a failure prints the whole colour instead of one
// differing byte.
std::string Bytes(const std::uint8_t* p, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(p[i]) + (i + 1 < n ? "," : "");
  return s;
}

// Black ink is the complement of the gray level, so 0 gives K 255 and 255 gives no ink, while RGB
// repeats the level three times.
TEST(CalibratedSpaces, CalGrayWithoutColourManagerUsesDeviceFormulas) {
  CCalGrayColorSpace gray(nullptr);
  std::uint8_t out[4];
  const std::uint8_t black = 0, white = 255, mid = 100;
  for (int target : {0, 1, 2}) {
    ASSERT_EQ(gray.PrepareConversion(riRelativeColorimetric, target), 0);
  }
  gray.ConvertToCMYK(&black, out);
  EXPECT_EQ(Bytes(out, 4), "0,0,0,255");
  gray.ConvertToCMYK(&white, out);
  EXPECT_EQ(Bytes(out, 4), "0,0,0,0");
  gray.ConvertToRGB(&mid, out);
  EXPECT_EQ(Bytes(out, 3), "100,100,100");
  gray.ConvertToGray(&mid, out);
  EXPECT_EQ(out[0], 100);
  // Only 0, 1 and 2 name a target family; another number has to come back as an error code, not as
  // a silent fallback.
  EXPECT_EQ(gray.PrepareConversion(riRelativeColorimetric, 7), DOCDRV::E_UNKNOWN_ERROR);
}

TEST(CalibratedSpaces, LabBuiltInConversionClampsLightnessAndRange) {
  CLabColorSpace lab(nullptr);
  std::uint8_t a[3], b[3];
  const float black[3] = {0, 0, 0};
  lab.ConvertToRGBF(black, a);
  EXPECT_EQ(Bytes(a, 3), "0,0,0");
  // Each pair holds a colour outside the limits and the same colour already clamped. Only
  // agreement between the two is asserted, so the test does not depend on the exact RGB the Lab
  // formulas give.
  struct Pair {
    float x[3], y[3];
  } same[] = {
      {{-20, 10, 10}, {0, 10, 10}},      // L* below 0 behaves as 0
      {{150, 10, 10}, {100, 10, 10}},    // above 100 as 100
      {{50, 400, 0}, {50, 100, 0}},      // a* beyond the default range
      {{50, 0, -300}, {50, 0, -100}},    // b* too
  };
  for (const Pair& p : same) {
    lab.ConvertToRGBF(p.x, a);
    lab.ConvertToRGBF(p.y, b);
    EXPECT_EQ(Bytes(a, 3), Bytes(b, 3)) << p.x[0] << " " << p.x[1] << " " << p.x[2];
  }
}

// Components that are not numbers (a tint transform dividing by zero) or
// far out of range give defined colours: a NaN component is no ink, and
// the sanitizer build would report a conversion of NaN to an integer.
TEST(CalibratedSpaces, ComponentsThatAreNoNumbersGiveDefinedColours) {
  const float nan = std::nanf("");
  const struct {
    float cmyk[4];
    float sameAs[4];
  } inks[] = {
      {{nan, 0, 0, 0}, {0, 0, 0, 0}},
      {{0, 0, 0, nan}, {0, 0, 0, 0}},
      {{0.5f, nan, 0.25f, nan}, {0.5f, 0, 0.25f, 0}},
      {{-1e12f, 0, 0, 0}, {0, 0, 0, 0}},  // less than no ink is none
  };
  for (const auto& ink : inks) {
    // The two results start out different, so a conversion that returned without writing its
    // output would fail the comparison.
    std::uint8_t gray = 1, expectedGray = 2;
    ColorConv::CMYKFToGray(nullptr, nullptr, ink.cmyk, &gray);
    ColorConv::CMYKFToGray(nullptr, nullptr, ink.sameAs, &expectedGray);
    EXPECT_EQ(gray, expectedGray) << ink.cmyk[0] << " " << ink.cmyk[3];
    EXPECT_EQ(DOCDRV::CMYKToRGB(ink.cmyk[0], ink.cmyk[1], ink.cmyk[2], ink.cmyk[3]),
              DOCDRV::CMYKToRGB(ink.sameAs[0], ink.sameAs[1], ink.sameAs[2], ink.sameAs[3]))
        << ink.cmyk[0] << " " << ink.cmyk[3];
  }
  CLabColorSpace lab(nullptr);
  std::uint8_t rgb[3] = {1, 2, 3};
  // With all three components NaN the result is the black that L* 0, a* 0, b* 0 gives; the preset
  // 1, 2, 3 shows that the bytes were really written.
  const float lost[3] = {nan, nan, nan};
  lab.ConvertToRGBF(lost, rgb);
  EXPECT_EQ(Bytes(rgb, 3), "0,0,0");
}

TEST(CalibratedSpaces, EqualityComparesEveryGivenParameter) {
  CCalRGBColorSpace a(nullptr), b(nullptr);
  // The flag marks Gamma as given. Both spaces carry it before any value changes, so the later
  // inequality comes from the value and not from the flags.
  a.SetFlags(CBaseCIEColorSpace::kGammaSet);
  b.SetFlags(CBaseCIEColorSpace::kGammaSet);
  EXPECT_TRUE(a.IsEqual(b));
  // The last of the three components is changed, which a comparison stopping after the first would
  // miss.
  b.Gamma[2] = 2.2f;
  EXPECT_FALSE(a.IsEqual(b));
  CLabColorSpace c(nullptr), d(nullptr);
  c.SetFlags(CBaseCIEColorSpace::kRangeSet);
  d.SetFlags(CBaseCIEColorSpace::kRangeSet);
  EXPECT_TRUE(c.IsEqual(d));
  // Index 3 is the upper bound of b*, again the last element of its array.
  d.Range[3] = 90;
  EXPECT_FALSE(c.IsEqual(d));
  CCalGrayColorSpace e(nullptr);
  EXPECT_FALSE(e.IsEqual(c));
  // A NaN never compares equal.
  CCalGrayColorSpace f(nullptr), g(nullptr);
  // Both spaces hold the same NaN in the same place. A bytewise comparison would call them equal;
  // comparing as floating-point numbers does not.
  f.WhitePoint[0] = g.WhitePoint[0] = std::nanf("");
  EXPECT_FALSE(f.IsEqual(g));
}

// Through the colour manager a CalRGB space converts like lcms2 with a
// profile made from the same parameters, and builds one transform per
// target and intent.
TEST(CalibratedSpaces, CalRGBThroughColourManagerMatchesLcms) {
  DOCDRV::CErrLog log;
  CPDFColorSpaces spaces;
  CColorManager manager(&log, &spaces);
  TPDFColorProfilesEx none{};
  ASSERT_EQ(manager.InitFromBuffers(&none, 0, 0), 0);  // sRGB output
  CCalRGBColorSpace cal(&manager);
  const float white[3] = {0.9505f, 1.0f, 1.089f};
  std::memcpy(cal.WhitePoint, white, sizeof(white));
  const float gamma[3] = {1.8f, 1.8f, 1.8f};
  std::memcpy(cal.Gamma, gamma, sizeof(gamma));
  cal.SetFlags(CBaseCIEColorSpace::kGammaSet);
  // The values run X, Y, Z for red, then green, then blue. Their sums reproduce the white point: X
  // is 0.4124 + 0.3576 + 0.1805 = 0.9505, Y adds up to 1 and Z to 1.089.
  const float matrix[9] = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f};
  std::memcpy(cal.Matrix, matrix, sizeof(matrix));
  cal.SetFlags(CBaseCIEColorSpace::kMatrixSet);
  ASSERT_EQ(cal.PrepareConversion(riRelativeColorimetric, 0), 0);
  // The second call repeats target and intent, so it must find the transform of the first; the
  // count below stays at 1.
  ASSERT_EQ(cal.PrepareConversion(riRelativeColorimetric, 0), 0);
  EXPECT_EQ(cal.TransformsBuilt(), 1);
  const float rgb[3] = {0.2f, 0.5f, 0.8f};
  std::uint8_t ours[3];
  cal.ConvertToRGBF(rgb, ours);

  // lcms2 takes white point and primaries as xyY chromaticities, whereas the colour space stores
  // XYZ, hence the conversions before the reference profile can be built.
  cmsCIExyY wp;
  cmsCIEXYZ wxyz{white[0], white[1], white[2]};
  cmsXYZ2xyY(&wp, &wxyz);
  cmsToneCurve* c = cmsBuildGamma(nullptr, 1.8);
  // One curve serves all three channels because the gammas are equal. It is therefore a single
  // allocation and is freed once.
  cmsToneCurve* curves[3] = {c, c, c};
  auto xyY = [](const float* v) {
    cmsCIEXYZ xyz{v[0], v[1], v[2]};
    cmsCIExyY r;
    cmsXYZ2xyY(&r, &xyz);
    return r;
  };
  // Offsets 0, 3 and 6 pick the XYZ triples of red, green and blue out of the matrix.
  const cmsCIExyYTRIPLE primaries{xyY(matrix), xyY(matrix + 3), xyY(matrix + 6)};
  cmsHPROFILE in = cmsCreateRGBProfile(&wp, &primaries, curves);
  cmsFreeToneCurve(c);
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  // The reference transform takes bytes while the space was given floats. Going through ColorByte
  // keeps rounding out of the comparison: 0.5 lies at 127.5, where two rounding rules would give
  // different input.
  const std::uint8_t bytes[3] = {ColorByte(0.2f), ColorByte(0.5f), ColorByte(0.8f)};
  std::uint8_t direct[3];
  cmsDoTransform(t, bytes, direct, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  EXPECT_EQ(Bytes(ours, 3), Bytes(direct, 3));
  // Without a Matrix the components are XYZ: mid gray of XYZ (0.5, 0.5, 0.5)
  // under its own white is still a usable profile, and pure Y is greenish.
  CCalRGBColorSpace plain(&manager);
  ASSERT_EQ(plain.PrepareConversion(riRelativeColorimetric, 0), 0);
  EXPECT_NE(plain.GetConversion(0, riRelativeColorimetric, nullptr), nullptr);
  const float y[3] = {0, 1, 0};
  plain.ConvertToRGBF(y, ours);
  // Only the order of the components is asserted. In linear sRGB, Y adds to green and subtracts
  // from red and blue, so green has to be the largest.
  EXPECT_GT(ours[1], ours[0]);
  EXPECT_GT(ours[1], ours[2]);
  // Gray through its lookup table.
  CCalGrayColorSpace gray(&manager);
  ASSERT_EQ(gray.PrepareConversion(riRelativeColorimetric, 0), 0);
  const std::uint8_t* table = nullptr;
  // The returned transform is ignored here; for gray the conversion is handed back through the
  // table argument.
  gray.GetConversion(0, riRelativeColorimetric, &table);
  EXPECT_NE(table, nullptr);
}

// Runs the same space twice, first with no manager and then with one that tries to load the junk
// profile. Both times preparation succeeds and the colours are those of the alternate space.
TEST(ICCBasedSpaces, WithoutManagerOrWithUnusableProfileTheAlternateConverts) {
  DOCDRV::CErrLog log;
  CPDFColorSpaces spaces;
  CICCProfStream stream;
  stream.N = 3;
  const char junk[] = "this is not an ICC profile";
  ASSERT_GE(stream.Append(junk, sizeof(junk)), 0);
  CICCBasedColorSpace icc(nullptr);
  icc.SetProfileStream(&stream);
  icc.SetAlternate(spaces.Device(0));
  const std::uint8_t rgb[3] = {10, 200, 30};
  std::uint8_t a[4], b[4];
  ASSERT_EQ(icc.PrepareConversion(riRelativeColorimetric, 1), 0);
  icc.ConvertToCMYK(rgb, a);
  spaces.Device(0)->ConvertToCMYK(rgb, b);
  EXPECT_EQ(Bytes(a, 4), Bytes(b, 4));
  EXPECT_TRUE(icc.IsAdditive());

  CColorManager manager(&log, &spaces);
  TPDFColorProfilesEx none{};
  ASSERT_EQ(manager.InitFromBuffers(&none, 0, 0), 0);
  // From here on the space has a manager, so the next preparation does attempt to load the
  // profile.
  icc.ResetColorManager(&manager);
  EXPECT_EQ(icc.PrepareConversion(riRelativeColorimetric, 0), 0);
  // Another intent would need another transform. The failed load must be remembered across
  // intents, or the log would hold two entries.
  EXPECT_EQ(icc.PrepareConversion(riPerceptual, 0), 0);
  ASSERT_EQ(log.Count(), 1) << "the damaged profile is reported once";
  EXPECT_STREQ(log.Entry(0)->Message, "Error loading ICC profile!");
  icc.ConvertToRGB(rgb, a);
  EXPECT_EQ(Bytes(a, 3), "10,200,30");
  // The count is changed on the stream after the space was attached to it, so IsAdditive has to
  // follow the stream's current value: three components are additive, four are not.
  stream.N = 4;
  EXPECT_FALSE(icc.IsAdditive());
}

// A profile whose component count differs from /N never gets a transform:
// the colour's one byte would be read as three.
TEST(ICCBasedSpaces, AProfileThatDisagreesWithNConvertsThroughTheAlternate) {
  DOCDRV::CErrLog log;
  CPDFColorSpaces spaces;
  CColorManager manager(&log, &spaces);
  TPDFColorProfilesEx none{};
  ASSERT_EQ(manager.InitFromBuffers(&none, 0, 0), 0);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // With a null buffer lcms2 only reports the size needed; the second call fills a string of that
  // size.
  ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &size));
  std::string data(size, '\0');
  ASSERT_TRUE(cmsSaveProfileToMem(srgb, data.data(), &size));
  cmsCloseProfile(srgb);
  CICCProfStream stream;
  // The sRGB data has three channels, so a count of 1 contradicts it although the profile itself
  // is valid.
  stream.N = 1;
  ASSERT_GE(stream.Append(data.data(), static_cast<std::uint32_t>(data.size())), 0);
  CICCBasedColorSpace icc(&manager);
  icc.SetProfileStream(&stream);
  icc.SetAlternate(spaces.Device(2));
  // The mismatch is not a preparation failure: the call returns 0, no transform exists, and one
  // message is logged.
  ASSERT_EQ(icc.PrepareConversion(riRelativeColorimetric, 0), 0);
  EXPECT_EQ(icc.GetConversion(0, riRelativeColorimetric, nullptr), nullptr);
  ASSERT_EQ(log.Count(), 1);
  EXPECT_STREQ(log.Entry(0)->Message, "Error loading ICC profile!");
  const std::uint8_t gray = 200;
  std::uint8_t rgb[3];
  icc.ConvertToRGB(&gray, rgb);
  std::uint8_t viaAlternate[3];
  spaces.Device(2)->ConvertToRGB(&gray, viaAlternate);
  EXPECT_EQ(Bytes(rgb, 3), Bytes(viaAlternate, 3));
  // The same profile under /N 3 is used.
  stream.N = 3;
  // The space has already rejected this profile. ProfileReplaced has to come between the change of
  // the count and the next preparation so that the profile is judged again.
  icc.ProfileReplaced();
  ASSERT_EQ(icc.PrepareConversion(riRelativeColorimetric, 0), 0);
  EXPECT_NE(icc.GetConversion(0, riRelativeColorimetric, nullptr), nullptr);
}

// The stream carries a component count but no profile data, so the Lab alternate does the
// conversion.
TEST(ICCBasedSpaces, LabDataIsEncodedAsEightBitLab) {
  CICCProfStream stream;
  stream.N = 3;
  CLabColorSpace lab(nullptr);
  CICCBasedColorSpace icc(nullptr);
  icc.SetProfileStream(&stream);
  icc.SetAlternate(&lab);
  ASSERT_EQ(icc.PrepareConversion(riRelativeColorimetric, 0), 0);
  const float value[3] = {40, 20, -20};
  std::uint8_t viaICC[3], viaBytes[3];
  icc.ConvertToRGBF(value, viaICC);
  // L* is scaled from 0..100 to a byte, 40 * 255 / 100 = 102; a* and b* are shifted by 128, so 20
  // becomes 148 and -20 becomes 108.
  const std::uint8_t encoded[3] = {102, 148, 108};
  lab.ConvertToRGB(encoded, viaBytes);
  EXPECT_EQ(Bytes(viaICC, 3), Bytes(viaBytes, 3));
}

TEST(IndexedSpaces, IndexesConvertThroughTheTable) {
  CPDFColorSpaces spaces;
  CIndexedColorSpace indexed(nullptr);
  std::uint8_t out[4];
  const std::uint8_t zero = 0;
  indexed.ConvertToCMYK(&zero, out);
  EXPECT_EQ(Bytes(out, 4), "0,0,0,255") << "before any preparation an index is a gray level";
  indexed.Base = spaces.Device(0);
  indexed.HiVal = 3;
  // Four RGB entries of three bytes, matching a highest index of 3. Index 1 reads bytes 3 to 5,
  // which are 0, 255, 0.
  const std::uint8_t table[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7};
  ASSERT_EQ(indexed.SetLookupTable(table, sizeof(table)), 0);
  ASSERT_EQ(indexed.PrepareConversion(riRelativeColorimetric, 0), 0);
  const std::uint8_t i1 = 1, i200 = 200;
  indexed.ConvertToRGB(&i1, out);
  EXPECT_EQ(Bytes(out, 3), "0,255,0");
  indexed.ConvertToRGB(&i200, out);
  EXPECT_EQ(Bytes(out, 3), "9,8,7") << "indexes above hival take the last colour";
  // Floats are scaled to the byte range before the lookup: 0.999 lands near 255, far above 3, and
  // takes the last entry. Read as a plain index it would give entry 0 or 1. A negative value takes
  // entry 0.
  const float f[] = {0.999f, 0.997f, -0.2f};
  const char* expect[] = {"9,8,7", "9,8,7", "255,0,0"};
  for (int i = 0; i < 3; ++i) {
    indexed.ConvertToRGBF(&f[i], out);
    EXPECT_EQ(Bytes(out, 3), expect[i]) << f[i];
  }
  // A table shorter than hival + 1 entries reads nothing beyond its data.
  CIndexedColorSpace shortTable(nullptr);
  shortTable.Base = spaces.Device(0);
  shortTable.HiVal = 255;
  // Four bytes hold entry 0 and one byte of entry 1, while 256 entries would need 768. Index 200
  // would start at byte 600, so it must give black.
  ASSERT_EQ(shortTable.SetLookupTable(table, 4), 0);
  ASSERT_EQ(shortTable.PrepareConversion(riRelativeColorimetric, 0), 0);
  shortTable.ConvertToRGB(&i200, out);
  EXPECT_EQ(Bytes(out, 3), "0,0,0");

  CIndexedColorSpace same(nullptr), other(nullptr);
  // Both copies start identical to the first space, so each comparison below rests on the one
  // thing changed after this loop.
  for (CIndexedColorSpace* s : {&same, &other}) {
    s->Base = spaces.Device(0);
    s->HiVal = 3;
    ASSERT_EQ(s->SetLookupTable(table, sizeof(table)), 0);
  }
  ASSERT_EQ(same.SetRandomName("CS"), 0);
  EXPECT_TRUE(indexed.IsEqual(same)) << "names play no part";
  other.HiVal = 2;
  EXPECT_FALSE(indexed.IsEqual(other));
}

} // namespace

}  // namespace calibrated_spaces_test
