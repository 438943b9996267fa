// Documents with one patch per colour-space kind: they pass qpdf, and
// pdftoppm and mutool render each patch to the sRGB colour that lcms2's
// transicc computes for it on its own; and what converting a colour
// leaves in the written space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <lcms2.h>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_colorspace_indexed.h"
#include "tarvoni/images/pdf_image.h"
#include "test_requirements.h"

namespace colour_space_documents_test {

using namespace engineobj_test;
using Tarvoni::IPDF;

namespace {

// Ends in a slash because file names are appended to it directly. It must stay above kCMYKProfile,
// which is built from it: globals of one source file are initialised in the order they are
// defined.
const std::string kICC = "/usr/share/color/icc/";
const std::string kCMYKProfile = kICC + "ghostscript/default_cmyk.icc";
// Renderers and transicc round and interpolate differently: a patch may
// differ by this much per channel (of 255). mutool's own Lab formula (used
// when it has no ICC support) is allowed 16.
constexpr int kTolerance = 6;

// Channels run from 0 to 255 but are signed ints, so that -1 can mark a missing colour and two
// channels can be subtracted without wrapping.
struct RGB {
  int r, g, b;
};

// Pixels as a binary PPM stores them: top row first, three bytes per pixel, no padding between
// rows. A width of 0 means that the picture could not be read.
struct Raster {
  int width = 0, height = 0;
  std::string data;
  // Takes a position counted from the bottom, as PDF coordinates are, and turns it into a row
  // counted from the top: with height 100, yUp 25 is row 74. There is no range check, so callers
  // first assert that the raster has a width.
  RGB At(int x, int yUp) const {
    const int y = height - 1 - yUp;
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    // Plain char may be signed; without the cast to unsigned char a channel of 200 would come back
    // as -56.
    return {static_cast<unsigned char>(data[i]), static_cast<unsigned char>(data[i + 1]),
            static_cast<unsigned char>(data[i + 2])};
  }
};

// Gives an empty Raster for anything but a complete P6 picture, a missing file included, so
// callers need to test just the width.
Raster ReadPPM(const std::string& path) {
  Raster r;
  const std::string bytes = ReadFile(path);
  std::size_t pos = 0;
  // Skips white space, takes the characters up to the next white space and leaves pos on that
  // separator. At the end of the data it returns an empty string, which atoi turns into 0.
  auto next = [&]() {
    while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    const std::size_t start = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    return bytes.substr(start, pos - start);
  };
  if (next() != "P6") return r;
  r.width = std::atoi(next().c_str());
  r.height = std::atoi(next().c_str());
  // The fourth header field, the maximum channel value, is read past and not used.
  next();
  // Exactly one separator byte stands between the header and the pixels. Skipping all white space
  // here would also swallow leading pixel bytes that happen to be 9, 10 or 32.
  r.data = bytes.substr(pos + 1);
  // Short pixel data empties the whole raster, so a cut-off picture fails the callers' width check
  // instead of letting At index past the data.
  if (r.data.size() < static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 3) r = Raster();
  return r;
}

// At 72 dpi one pixel is one point, so the page coordinates used for drawing also serve for
// sampling. With -singlefile pdftoppm adds no page number, which makes the output name exactly
// stem plus .ppm.
Raster RenderPoppler(const std::string& pdf) {
  const std::string stem = pdf + ".poppler";
  RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "'");
  return ReadPPM(stem + ".ppm");
}

// Same scale as RenderPoppler. The -c rgb option asks for three channels per pixel, which is what
// ReadPPM needs to find a P6 header.
Raster RenderMuPDF(const std::string& pdf) {
  const std::string out = pdf + ".mupdf.pnm";
  RunTool("mutool draw -q -r 72 -c rgb -o '" + out + "' '" + pdf + "' 1");
  return ReadPPM(out);
}

// The first three numbers transicc prints for one input colour.
RGB Transicc(const std::string& input, const std::string& values) {
  // -t1 selects the relative colorimetric intent, and a name with a leading asterisk is a profile
  // built into transicc and not a file. Input values use transicc's own scales: 0 to 255 for RGB
  // and gray, percent for CMYK, plain L*a*b* numbers for Lab.
  const std::string out = RunTool("echo '" + values + "' | transicc -n -t1 -i'" + input + "' -o'*sRGB' 2>/dev/null");
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream numbers(line);
    double r, g, b;
    // A line that does not start with three numbers fails this extraction and is passed over, so
    // other text in the output does no harm.
    if (numbers >> r >> g >> b) return {static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)),
                                        static_cast<int>(std::lround(b))};
  }
  // ADD_FAILURE records the failure and carries on; the ASSERT macros cannot be used in a function
  // that returns a value.
  ADD_FAILURE() << "transicc gave no colour for " << values << ": " << out;
  return {-1, -1, -1};
}

// CalRGB of the patch as an ICC profile file for transicc.
std::string WriteCalRGBProfile(const float* white, const float* gamma, const float* matrix) {
  // Turns one XYZ triple into chromaticity and luminance, the form in which lcms2 takes white
  // points and primaries.
  auto xyY = [](const float* v) {
    cmsCIEXYZ xyz{v[0], v[1], v[2]};
    cmsCIExyY out;
    cmsXYZ2xyY(&out, &xyz);
    return out;
  };
  const cmsCIExyY wp = xyY(white);
  // The matrix holds the X, Y, Z of the red component first, then of green, then of blue, so each
  // primary is three neighbouring numbers starting at 0, 3 and 6.
  const cmsCIExyYTRIPLE primaries{xyY(matrix), xyY(matrix + 3), xyY(matrix + 6)};
  cmsToneCurve* curves[3];
  for (int i = 0; i < 3; ++i) curves[i] = cmsBuildGamma(nullptr, gamma[i]);
  cmsHPROFILE p = cmsCreateRGBProfile(&wp, &primaries, curves);
  // The profile holds its own copies of the curves, so they can be released before it is saved.
  cmsFreeToneCurveTriple(curves);
  const std::string path = TmpPath("calrgb_patch.icc");
  // transicc runs as a separate process and takes the profile by path, so it has to be on disk
  // before the path is returned.
  cmsSaveProfileToFile(p, path.c_str());
  cmsCloseProfile(p);
  return path;
}

// The gray counterpart of WriteCalRGBProfile: one white point and one gamma curve, with no
// primaries.
std::string WriteCalGrayProfile(const float* white, float gamma) {
  cmsCIEXYZ xyz{white[0], white[1], white[2]};
  cmsCIExyY wp;
  cmsXYZ2xyY(&wp, &xyz);
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsHPROFILE p = cmsCreateGrayProfile(&wp, curve);
  cmsFreeToneCurve(curve);
  const std::string path = TmpPath("calgray_patch.icc");
  cmsSaveProfileToFile(p, path.c_str());
  cmsCloseProfile(p);
  return path;
}

::testing::AssertionResult Near(const RGB& got, const RGB& want) {
  // Channels are judged one by one and the limit is inclusive: against 51, a 57 passes and a 58
  // fails.
  if (std::abs(got.r - want.r) <= kTolerance && std::abs(got.g - want.g) <= kTolerance &&
      std::abs(got.b - want.b) <= kTolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " expected "
                                       << want.r << "," << want.g << "," << want.b;
}

constexpr std::int32_t fmFill = 3;

TEST(ColourSpaceDocuments, EveryKindRendersToTheColourLcmsComputes) {
  // Reading from /dev/null gives transicc an immediate end of input, so it cannot sit waiting for
  // colours, and 2>&1 lets the search see both output streams.
  ASSERT_INSTALLED(RunTool("transicc -v0 </dev/null 2>&1").find("LittleCMS") != std::string::npos, "liblcms2-utils");
  ASSERT_INSTALLED(FileExists(kCMYKProfile), "ghostscript");
  ASSERT_INSTALLED(FileExists(kICC + "sRGB.icc"), "icc-profiles-free");
  using namespace Tarvoni;
  IPDF* pdf = NewPDF();
  ASSERT_NE(pdf, nullptr);
  const std::string path = TmpPath("colour_space_kinds.pdf");
  // The flat functions return 1 for success, while the engine's own methods, used further down,
  // return 0. The two kinds of check must not be mixed up.
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_EQ(Append(pdf), 1);

  // mutool as Debian builds it has no ICC support: it draws calibrated RGB
  // as device RGB, ICC-based spaces through their device alternate and Lab
  // by a formula of its own. Its expectation is then that device colour.
  struct Patch {
    const char* name;
    RGB expected;
    RGB withoutColourManagement;
  };
  std::vector<Patch> patches;
  // A failing ASSERT in here leaves just the lambda, so the test goes on without that patch. A
  // device colour left out means that the same colour is expected with and without colour
  // management.
  auto draw = [&](const char* name, std::int32_t handle, std::vector<float> comps, RGB expected,
                  RGB device = RGB{-1, -1, -1}) {
    ASSERT_GE(handle, 0) << name;
    ASSERT_EQ(SetExtFillColorSpace(pdf, handle), 1) << name;
    ASSERT_EQ(SetFillColorF(pdf, comps.data(), static_cast<std::int32_t>(comps.size())), 1) << name;
    // The position follows from the number of patches already stored: 80 points wide with gaps of
    // 15. Patch 2 spans 210 to 290, and the checks below sample it at 60 + 95 * 2 = 250.
    const double x = 20 + 95.0 * static_cast<double>(patches.size());
    ASSERT_EQ(Rectangle(pdf, x, 700, 80, 80, fmFill), 1) << name;
    patches.push_back({name, expected, device.r < 0 ? expected : device});
  };

  const float d50[3] = {0.9642f, 1.0f, 0.8249f};
  const float d65[3] = {0.9505f, 1.0f, 1.089f};
  const float gray22 = 2.2f;
  // transicc wants gray on the 0 to 255 scale, so the fill component 0.5 becomes 127.5.
  draw("CalGray", CreateCIEColorSpace(pdf, esCalGray, d65, nullptr, &gray22, nullptr), {0.5f},
       Transicc(WriteCalGrayProfile(d65, gray22), "127.5"));

  const float gamma[3] = {1.8f, 2.0f, 2.2f};
  const float matrix[9] = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f};
  // 0.3, 0.6 and 0.8 times 255 are 76.5, 153 and 204. The same numbers, rounded to 77, 153, 204,
  // are the device colour expected when the calibration is not applied.
  draw("CalRGB", CreateCIEColorSpace(pdf, esCalRGB, d65, nullptr, gamma, matrix), {0.3f, 0.6f, 0.8f},
       Transicc(WriteCalRGBProfile(d65, gamma, matrix), "76.5 153 204"), RGB{77, 153, 204});

  // For Lab the argument that carries gamma in the calibrated spaces carries the limits of a* and
  // b* instead, as two pairs of minimum and maximum.
  const float range[4] = {-128, 127, -128, 127};
  draw("Lab", CreateCIEColorSpace(pdf, esLab, d50, nullptr, range, nullptr), {60, 30, -20},
       Transicc("*Lab", "60 30 -20"));

  draw("ICC sRGB", CreateICCBasedColorSpaceA(pdf, (kICC + "sRGB.icc").c_str()), {0.2f, 0.6f, 0.4f},
       Transicc(kICC + "sRGB.icc", "51 153 102"));

  // transicc takes ink in percent. The device colour is 255 * (1 - ink - black) per channel: 0.8
  // gives 204, 0.4 gives 102 and 0.7 gives 178.5, rounded to 179.
  draw("ICC CMYK", CreateICCBasedColorSpaceA(pdf, kCMYKProfile.c_str()), {0.1f, 0.5f, 0.2f, 0.1f},
       Transicc(kCMYKProfile, "10 50 20 10"), RGB{204, 102, 179});

  // Indexed over DeviceRGB: index 2 of a four-colour table.
  auto& engine = *static_cast<CPDF*>(pdf);
  auto indexed = std::make_unique<CIndexedColorSpace>(nullptr);
  indexed->Base = engine.ColorSpaces().Device(esDeviceRGB);
  // HiVal is the highest index, not the number of entries: 3 means four colours, so over RGB the
  // table has 4 * 3 = 12 bytes.
  indexed->HiVal = 3;
  const std::uint8_t table[12] = {0, 0, 0, 255, 255, 255, 30, 140, 220, 200, 0, 0};
  ASSERT_EQ(indexed->SetLookupTable(table, sizeof(table)), 0);
  ASSERT_EQ(indexed->SetRandomName("CS"), 0);
  // The list takes ownership, and indexed is null after the move. Base, table and name therefore
  // have to be set before this line; from here on the space is addressed by its handle.
  const std::int32_t indexedHandle = engine.ColorSpaces().Add(std::move(indexed));
  // The index is passed on the byte scale, as 2/255. Entry 2 starts at byte 6 of the table, which
  // gives 30, 140, 220.
  draw("Indexed", indexedHandle, {2.0f / 255.0f}, RGB{30, 140, 220});

  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  // The document is closed and released before the external programs open the file.
  DeletePDF(pdf);
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;

  // Poppler tints calibrated gray by the white point; its lightness is compared.
  auto lightness = [](const RGB& c) { return (30 * c.r + 59 * c.g + 11 * c.b) / 100; };
  const Raster poppler = RenderPoppler(path);
  ASSERT_GT(poppler.width, 0);
  for (std::size_t i = 0; i < patches.size(); ++i) {
    // 740 is half way up the patches, which span 700 to 780, and 60 + 95 * i is the middle of
    // patch i, well away from antialiased edges.
    const RGB got = poppler.At(60 + static_cast<int>(95 * i), 740);
    if (std::string(patches[i].name) == "CalGray")
      EXPECT_NEAR(lightness(got), lightness(patches[i].expected), kTolerance) << "pdftoppm CalGray";
    else
      EXPECT_TRUE(Near(got, patches[i].expected)) << "pdftoppm " << patches[i].name;
  }
  // This extra run leaves out the -q used by RenderMuPDF so that mutool's notice can appear. Its
  // picture is thrown away, and the low resolution keeps it quick.
  const bool mutoolManagesColour =
      RunTool("mutool draw -r 9 -o /dev/null '" + path + "' 1").find("ICC support is not available") == std::string::npos;
  const Raster mupdf = RenderMuPDF(path);
  ASSERT_GT(mupdf.width, 0);
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const RGB got = mupdf.At(60 + static_cast<int>(95 * i), 740);
    const std::string name = patches[i].name;
    if (!mutoolManagesColour && name == "Lab")
      EXPECT_TRUE(std::abs(got.r - patches[i].expected.r) <= 16 && std::abs(got.g - patches[i].expected.g) <= 16 &&
                  std::abs(got.b - patches[i].expected.b) <= 16)
          << "mutool Lab " << got.r << "," << got.g << "," << got.b;
    else
      EXPECT_TRUE(Near(got, mutoolManagesColour ? patches[i].expected : patches[i].withoutColourManagement))
          << "mutool " << name;
  }
}

// Raw images placed under ICC-based and indexed fill colour spaces are
// stored in those spaces and render like patches of the same colours.
TEST(ColourSpaceDocuments, ImagesInICCBasedAndIndexedSpacesRenderInTheirSpace) {
  ASSERT_INSTALLED(FileExists(kCMYKProfile), "ghostscript");
  using namespace Tarvoni;
  IPDF* pdf = NewPDF();
  ASSERT_NE(pdf, nullptr);
  const std::string path = TmpPath("colour_space_images.pdf");
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_EQ(Append(pdf), 1);
  // Eight pixels cover 80 points, so an image pixel is 10 points wide on the page.
  constexpr int kSide = 8;
  const std::uint16_t byteRows = static_cast<std::uint16_t>(rifByteAligned);

  const std::int32_t rgbSpace = CreateICCBasedColorSpaceA(pdf, (kICC + "sRGB.icc").c_str());
  ASSERT_GE(rgbSpace, 0);
  ASSERT_EQ(SetExtFillColorSpace(pdf, rgbSpace), 1);
  std::string rgb;
  // 51, 153, 102 are the bytes of 0.2, 0.6, 0.4, the sRGB colour of the patch test.
  for (int i = 0; i < kSide * kSide; ++i) rgb += std::string{char(51), char(153), char(102)};
  ASSERT_GE(InsertRawImage(pdf, rgb.data(), 24, static_cast<std::uint16_t>(byteRows | rifRGBData), kSide, kSide, 20, 700, 80, 80), 0);

  const std::int32_t cmykSpace = CreateICCBasedColorSpaceA(pdf, kCMYKProfile.c_str());
  ASSERT_GE(cmykSpace, 0);
  ASSERT_EQ(SetExtFillColorSpace(pdf, cmykSpace), 1);
  // C, M, Y, K in this order (without rifRGBData raw rows are read back to front).
  std::string cmyk;
  for (int i = 0; i < kSide * kSide; ++i) cmyk += std::string{char(25), char(128), char(51), char(25)};
  ASSERT_GE(InsertRawImage(pdf, cmyk.data(), 32, static_cast<std::uint16_t>(byteRows | rifCMYKData | rifRGBData), kSide, kSide, 115, 700, 80, 80), 0);

  auto& engine = *static_cast<CPDF*>(pdf);
  auto indexed = std::make_unique<CIndexedColorSpace>(nullptr);
  indexed->Base = engine.ColorSpaces().Device(esDeviceRGB);
  indexed->HiVal = 1;
  const std::uint8_t table[6] = {250, 20, 20, 20, 20, 250};
  ASSERT_EQ(indexed->SetLookupTable(table, sizeof(table)), 0);
  ASSERT_EQ(indexed->SetRandomName("CS"), 0);
  ASSERT_EQ(SetExtFillColorSpace(pdf, engine.ColorSpaces().Add(std::move(indexed))), 1);
  // Left half index 0, right half index 1.
  std::string indexes;
  // Columns 0 to 3 hold index 0 and columns 4 to 7 index 1, which puts the border in the middle of
  // the placed image, at x = 250.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) indexes += char(x < kSide / 2 ? 0 : 1);
  ASSERT_GE(InsertRawImage(pdf, indexes.data(), 8, byteRows, kSide, kSide, 210, 700, 80, 80), 0);
  // Indexes of a depth no image can have (1, 2, 4 and 8 bits can) are
  // refused with a clear error.
  EXPECT_LT(InsertRawImage(pdf, indexes.data(), 3, byteRows, kSide, kSide, 300, 700, 80, 80), 0);

  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string qdf = path + ".qdf";
  // QDF form writes the dictionaries as uncompressed text, and switching object streams off keeps
  // them out of packed streams, so a plain text search can find them.
  RunTool("qpdf --qdf --object-streams=disable '" + path + "' '" + qdf + "'");
  const std::string text = ReadFile(qdf);
  // The device base of the indexed space does not trip this search: it stands inside the array
  // after /Indexed, not directly after /ColorSpace.
  EXPECT_EQ(text.find("/ColorSpace /DeviceRGB"), std::string::npos) << "no image falls back to a device space";
  EXPECT_NE(text.find("/Indexed"), std::string::npos);

  // The image bytes in percent: 25/255 is 9.8, 128/255 is 50.2 and 51/255 is 20.
  const RGB cmykExpected = Transicc(kCMYKProfile, "9.8 50.2 20 9.8");
  const Raster poppler = RenderPoppler(path);
  ASSERT_GT(poppler.width, 0);
  EXPECT_TRUE(Near(poppler.At(60, 740), RGB{51, 153, 102})) << "pdftoppm ICC RGB image";
  EXPECT_TRUE(Near(poppler.At(155, 740), cmykExpected)) << "pdftoppm ICC CMYK image";
  // 225 and 275 lie on either side of the border at x = 250, each at least one image pixel away
  // from it.
  EXPECT_TRUE(Near(poppler.At(225, 740), RGB{250, 20, 20})) << "pdftoppm indexed image, index 0";
  EXPECT_TRUE(Near(poppler.At(275, 740), RGB{20, 20, 250})) << "pdftoppm indexed image, index 1";
  const Raster mupdf = RenderMuPDF(path);
  ASSERT_GT(mupdf.width, 0);
  EXPECT_TRUE(Near(mupdf.At(60, 740), RGB{51, 153, 102})) << "mutool ICC RGB image";
  EXPECT_TRUE(Near(mupdf.At(225, 740), RGB{250, 20, 20})) << "mutool indexed image";
  EXPECT_TRUE(Near(mupdf.At(275, 740), RGB{20, 20, 250})) << "mutool indexed image";
}

// A Lab space without a black point that converted a colour (and so worked
// out its white balance) is written and compared as having the black point
// 0 0 0 it converted with.
TEST(ColourSpaceDocuments, AConvertedLabSpaceCarriesItsBlackPoint) {
  using namespace Tarvoni;
  IPDF* pdf = NewPDF();
  ASSERT_NE(pdf, nullptr);
  const std::string path = TmpPath("converted_lab.pdf");
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_EQ(Append(pdf), 1);
  const float d50[3] = {0.9642f, 1.0f, 0.8249f};
  const std::int32_t handle = CreateCIEColorSpace(pdf, esLab, d50, nullptr, nullptr, nullptr);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(SetExtFillColorSpace(pdf, handle), 1);
  const float white[3] = {100, 0, 0};
  ASSERT_EQ(SetFillColorF(pdf, white, 3), 1);
  ASSERT_EQ(Rectangle(pdf, 20, 700, 80, 80, fmFill), 1);

  auto* lab = static_cast<CLabColorSpace*>(static_cast<CPDF*>(pdf)->ColorSpaces().At(handle));
  // Both twins get the white point of the space under test. They differ in the black point flag
  // alone, so the comparisons below turn on that flag.
  CLabColorSpace plain(nullptr), zeroBlack(nullptr);
  for (CLabColorSpace* twin : {&plain, &zeroBlack}) std::copy(d50, d50 + 3, twin->WhitePoint);
  zeroBlack.SetFlags(CBaseCIEColorSpace::kBlackPointSet);
  // Filling and drawing with the space has not changed it; the difference appears after the
  // conversion that follows.
  EXPECT_TRUE(lab->IsEqual(plain));
  // Sets up the conversion, so it has to succeed before ConvertToRGBF is called.
  ASSERT_EQ(lab->PrepareConversion(riRelativeColorimetric, 0), 0);
  std::uint8_t rgb[3];
  lab->ConvertToRGBF(white, rgb);
  for (const std::uint8_t c : rgb) EXPECT_GE(c, 254) << "L* 100 draws white";
  EXPECT_TRUE(lab->IsEqual(zeroBlack));
  EXPECT_FALSE(lab->IsEqual(plain));

  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(CloseFile(pdf), 1);
  DeletePDF(pdf);
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  const std::string written = ReadFile(path);
  // Searches the file as written, not a qpdf rewrite, so the text must match byte for byte,
  // including numbers without a leading zero. The conversion came before CloseFile, which is why
  // its black point can show up here.
  EXPECT_NE(written.find("/Lab<</WhitePoint[.9642 1 .8249]/BlackPoint[0 0 0]>>"), std::string::npos);
}

} // namespace

}  // namespace colour_space_documents_test
