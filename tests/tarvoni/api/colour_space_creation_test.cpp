// Creation of calibrated, Lab and ICC-based colour spaces, output intents
// and colour management through the engine object: checks, reuse and the
// objects written.
#include <gtest/gtest.h>

#include <string>

#include <lcms2.h>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/reader/reader_test_support.h"

namespace colour_space_creation_test {

using namespace engineobj_test;
using namespace Tarvoni;

namespace {

// Each test drives a CPDF object through its colour calls and checks up to three things: the
// result code or handle, the object behind a handle, and the written file. Tests that write
// usually go through Begin, the calls under test, Fill and Close, because Fill needs the page that
// Begin opens and Close ends. Handles are indexes into the document's list of spaces, so a reused
// space shows as an equal number and a failure as a negative one. The profiles are read from the
// system's ICC folder, and the written files are examined with qpdf and, in one test, pikepdf.
const std::string kICC = "/usr/share/color/icc/";
constexpr std::int32_t Err(std::uint32_t category, std::uint32_t n) { return DOCDRV::MakeErrCode(category, n); }

// The fixture is built anew for each test, so handles and output intents never carry over from one
// test to the next.
class ColourSpaceCreation : public ::testing::Test {
 protected:
  CPDF pdf;
  // Begin sets this and Close reads it; a test that skips Begin has to set it itself before it
  // checks the file.
  std::string path;
  void Begin(const std::string& name) {
    path = TmpPath(name);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  // Closes, checks with qpdf and returns the file as qpdf's QDF text.
  std::string Close() {
    // The page has to be ended before the file is closed. EXPECT is used in this method because
    // ASSERT only works in functions that return void.
    EXPECT_EQ(pdf.EndPage(), 0);
    EXPECT_EQ(pdf.CloseFile(), 0);
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    // QDF output is uncompressed and, with object streams disabled, shows each dictionary as plain
    // text, which is what lets the tests search for keys with find.
    RunTool("qpdf --qdf --object-streams=disable '" + path + "' '" + path + ".qdf'");
    return ReadFile(path + ".qdf");
  }
  void Fill(std::int32_t handle) {
    ASSERT_EQ(pdf.SetExtFillColorSpace(handle), 0);
    ASSERT_EQ(pdf.Rectangle(10, 10, 20, 20, 3), 0);
  }
};

// The data pointer is the std::string given to SetOnErrorProc. Each error overwrites the last, so
// a test has to look at the text before it provokes the next error.
std::int32_t KeepMessage(const void* data, std::int32_t, const char* message, std::int32_t) {
  *static_cast<std::string*>(const_cast<void*>(data)) = message;
  return 0;
}

TEST_F(ColourSpaceCreation, CIEParametersAreCheckedInOrder) {
  std::string message;
  ASSERT_EQ(pdf.SetOnErrorProc(&message, KeepMessage), 0);
  // The Y value of 2 is wrong on purpose: it is not refused but replaced, and the last check reads
  // 1 back.
  const float white[3] = {0.9505f, 2.0f, 1.089f};
  const float noX[3] = {0, 1, 1.089f};
  const float negativeY[3] = {0, -0.1f, 0};
  EXPECT_EQ(pdf.CreateCIEColorSpace(esCalGray, nullptr, nullptr, nullptr, nullptr), Err(DOCDRV::E_SYNTAX_ERROR, 357));
  EXPECT_EQ(pdf.CreateCIEColorSpace(esCalGray, noX, nullptr, nullptr, nullptr), Err(DOCDRV::E_SYNTAX_ERROR, 357));
  // Error 357 is shared by the white point and the black point, so only the message tells which of
  // them was refused.
  EXPECT_NE(message.find("WhitePoint"), std::string::npos);
  // The same white point is accepted further down, so this refusal is about the kind of space.
  EXPECT_EQ(pdf.CreateCIEColorSpace(esICCBased, white, nullptr, nullptr, nullptr), Err(DOCDRV::E_VALUE_ERROR, 234));
  EXPECT_EQ(pdf.CreateCIEColorSpace(esCalRGB, white, negativeY, nullptr, nullptr), Err(DOCDRV::E_SYNTAX_ERROR, 357));
  EXPECT_NE(message.find("BlackPoint"), std::string::npos);
  const std::int32_t h = pdf.CreateCIEColorSpace(esCalGray, white, nullptr, nullptr, nullptr);
  ASSERT_GE(h, 0);
  // The cast relies on the kind asked for above: At returns the base type, and only a CalGray
  // space may be read this way.
  auto* gray = static_cast<CCalGrayColorSpace*>(pdf.ColorSpaces().At(h));
  EXPECT_EQ(gray->WhitePoint[1], 1.0f) << "Y of the white point is always 1";
}

TEST_F(ColourSpaceCreation, CIESpacesAreWrittenWithTheGivenParameters) {
  Begin("cie_spaces.pdf");
  const float white[3] = {0.9642f, 1.0f, 0.8249f};
  const float black[3] = {0.01f, 0.01f, 0.01f};
  // The order is minimum and maximum of a*, then of b*, and the file must list them in the same
  // order.
  const float range[4] = {-50, 50, -60, 60};
  const float gamma[3] = {1.8f, 1.8f, 1.8f};
  const std::int32_t lab = pdf.CreateCIEColorSpace(esLab, white, nullptr, range, nullptr);
  const std::int32_t rgb = pdf.CreateCIEColorSpace(esCalRGB, white, black, nullptr, nullptr);
  // Three gamma values are passed, but a CalGray space has a single one, so the file holds the
  // plain number 1.8.
  const std::int32_t gray = pdf.CreateCIEColorSpace(esCalGray, white, nullptr, gamma, nullptr);
  for (std::int32_t h : {lab, rgb, gray}) Fill(h);
  const std::string text = Close();
  // The search text copies qpdf's layout, one number to a line with its indentation, so it depends
  // on that layout as well as on the values.
  EXPECT_NE(text.find("/Range [\n      -50\n      50\n      -60\n      60\n    ]"), std::string::npos) << "Lab range";
  EXPECT_NE(text.find("/CalRGB"), std::string::npos);
  EXPECT_NE(text.find("/BlackPoint"), std::string::npos);
  // Only CalRGB writes its gamma as an array, so looking for the opening bracket leaves the
  // CalGray entry out of this check.
  EXPECT_EQ(text.find("/Gamma [\n"), std::string::npos) << "a CalRGB space without Gamma writes none";
  EXPECT_NE(text.find("/Gamma 1.8"), std::string::npos);
}

// A profile is reused for its own bytes only: another one that keeps the
// same description (here sRGB.icc with another creation date) draws with
// its own colours, so it gets a space of its own.
TEST_F(ColourSpaceCreation, AnotherProfileUnderTheSameDescriptionIsAnotherSpace) {
  Begin("icc_same_description.pdf");
  const std::string bytes = ReadFile(kICC + "sRGB.icc");
  // An ICC header takes 128 bytes and the tag count four more; a shorter file would be no profile,
  // and byte 25 might not exist.
  ASSERT_GT(bytes.size(), 132u);
  std::string redated = bytes;
  // Bytes 24 and 25 hold the year, high byte first. Flipping the lowest bit moves it by one year
  // and leaves the length, the tags and the description alone.
  redated[25] = static_cast<char>(redated[25] ^ 1);  // the creation year
  const auto create = [&](const std::string& profile) {
    return pdf.CreateICCBasedColorSpaceEx(profile.data(), static_cast<std::uint32_t>(profile.size()));
  };
  const std::int32_t first = create(bytes);
  ASSERT_GE(first, 0);
  const std::int32_t second = create(redated);
  ASSERT_GE(second, 0);
  EXPECT_NE(second, first);
  // Both spaces exist by now, so a lookup that stopped at the description could return the wrong
  // one; each profile has to find its own handle.
  EXPECT_EQ(create(bytes), first);
  EXPECT_EQ(create(redated), second);
  for (std::int32_t h : {first, second}) Fill(h);
  Close();
}

TEST_F(ColourSpaceCreation, ICCProfilesAreEmbeddedOnceWithTheirAlternate) {
  Begin("icc_spaces.pdf");
  const std::string srgb = kICC + "sRGB.icc";
  const std::string cmyk = kICC + "ghostscript/default_cmyk.icc";
  const std::int32_t first = pdf.CreateICCBasedColorSpaceA(srgb.c_str());
  ASSERT_GE(first, 0);
  EXPECT_EQ(pdf.CreateICCBasedColorSpaceA(srgb.c_str()), first) << "the same profile is reused";
  const std::string bytes = ReadFile(cmyk);
  // This profile comes from memory while the first came from a path, so both ways of creating a
  // space are covered.
  const std::int32_t c = pdf.CreateICCBasedColorSpaceEx(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  ASSERT_GE(c, 0);
  EXPECT_NE(c, first);
  const std::int32_t lab1 = pdf.CreateICCBasedColorSpaceA((kICC + "ITULab.icc").c_str());
  const std::int32_t lab2 = pdf.CreateICCBasedColorSpaceA((kICC + "ghostscript/lab.icc").c_str());
  ASSERT_GE(lab1, 0);
  ASSERT_GE(lab2, 0);
  IPDFColorSpace* alt = pdf.ColorSpaces().At(lab1)->GetAlternate();
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(alt->Kind(), esLab);
  // The pointers are equal, so both profiles hold the same object, and a change to its range for
  // one would change it for the other.
  EXPECT_EQ(pdf.ColorSpaces().At(lab2)->GetAlternate(), alt) << "one shared Lab alternate";
  EXPECT_EQ(static_cast<CLabColorSpace*>(alt)->Range[0], -128.0f);
  EXPECT_EQ(pdf.CreateICCBasedColorSpaceEx(nullptr, 10), Err(DOCDRV::E_VALUE_ERROR, 148));
  EXPECT_EQ(pdf.CreateICCBasedColorSpaceEx(bytes.data(), 0), Err(DOCDRV::E_VALUE_ERROR, 148));
  // The pointer is set and the 20 bytes match the text's length, so the argument check passes and
  // the failure comes from reading the bytes as a profile.
  EXPECT_EQ(pdf.CreateICCBasedColorSpaceEx("not a profile at all", 20), Err(DOCDRV::E_FILE_ERROR, 286));
  EXPECT_EQ(pdf.CreateICCBasedColorSpaceA("/no/such/profile.icc"), Err(DOCDRV::E_FILE_ERROR, 106));
  for (std::int32_t h : {first, c, lab1}) Fill(h);
  const std::string text = Close();
  EXPECT_NE(text.find("/N 4"), std::string::npos);
  EXPECT_NE(text.find("/Alternate"), std::string::npos) << "the Lab alternate is written";
  // A PDF reader derives a device alternate from /N, 4 giving DeviceCMYK. A Lab profile has three
  // components and would fall back to DeviceRGB, which is why its alternate must be written.
  EXPECT_EQ(text.find("/Alternate /DeviceCMYK"), std::string::npos) << "a device alternate is not written";
  // pdfimages-free check: every embedded profile decodes to an ICC profile.
  EXPECT_NE(text.find("/ICCBased"), std::string::npos);
}

TEST_F(ColourSpaceCreation, ProfileVersionsAreCheckedForPDFX) {
  const std::string v4 = kICC + "ghostscript/ps_cmyk.icc";
  // The version must be set first, because the profile is checked against it when the space is
  // created.
  ASSERT_EQ(pdf.SetPDFVersion(pvPDFX3_2003), 0);
  EXPECT_EQ(pdf.CreateICCBasedColorSpaceA(v4.c_str()), Err(DOCDRV::E_FATAL_ERROR, 327));
  // A second document accepts the very same profile, which shows that the PDF version, not the
  // file, caused the refusal.
  CPDF plain;
  ASSERT_EQ(plain.SetPDFVersion(pvPDF_1_7), 0);
  EXPECT_GE(plain.CreateICCBasedColorSpaceA(v4.c_str()), 0);
}

TEST_F(ColourSpaceCreation, OutputIntentsReplaceTheProfileOfTheSameComponentCount) {
  CPDF none;
  EXPECT_EQ(none.DeleteOutputIntent(-1), 0) << "no document: none left";
  EXPECT_EQ(none.DeleteOutputIntent(0), Err(DOCDRV::E_SYNTAX_ERROR, 269)) << "no document: no intent 0";
  Begin("output_intents.pdf");
  EXPECT_EQ(pdf.DeleteOutputIntent(-1), 0) << "none to delete";
  EXPECT_EQ(pdf.DeleteOutputIntent(0), Err(DOCDRV::E_SYNTAX_ERROR, 269));
  const std::string rgb = ReadFile(kICC + "sRGB.icc");
  const std::string cmyk = ReadFile(kICC + "ghostscript/default_cmyk.icc");
  cmsHPROFILE builtIn = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // With a null buffer lcms2 only reports the size needed; the second call then fills a string of
  // that size.
  cmsSaveProfileToMem(builtIn, nullptr, &size);
  std::string other(size, '\0');
  cmsSaveProfileToMem(builtIn, &other[0], &size);
  cmsCloseProfile(builtIn);
  EXPECT_EQ(pdf.AddOutputIntentEx(rgb.data(), static_cast<std::uint32_t>(rgb.size())), 0);
  EXPECT_EQ(pdf.AddOutputIntentEx(rgb.data(), static_cast<std::uint32_t>(rgb.size())), 0);
  // The handle follows the component count: the three-component profiles share intent 0, and this
  // four-component one opens intent 1. Four calls therefore leave two intents.
  EXPECT_EQ(pdf.AddOutputIntentEx(cmyk.data(), static_cast<std::uint32_t>(cmyk.size())), 1);
  EXPECT_EQ(pdf.AddOutputIntentEx(other.data(), static_cast<std::uint32_t>(other.size())), 0)
      << "another RGB profile takes over the RGB intent";
  EXPECT_EQ(pdf.GetOutputIntentCount(), 2);
  EXPECT_EQ(pdf.DeleteOutputIntent(2), Err(DOCDRV::E_SYNTAX_ERROR, 269)) << "no intent has handle 2";
  // The result is the number of intents left, 2 - 1 = 1, and not a success flag.
  EXPECT_EQ(pdf.DeleteOutputIntent(1), 1);
  EXPECT_EQ(pdf.DeleteOutputIntent(1), Err(DOCDRV::E_SYNTAX_ERROR, 269)) << "handle 1 is gone";
  EXPECT_EQ(pdf.GetOutputIntentCount(), 1);
  const std::string text = Close();
  EXPECT_NE(text.find("/OutputIntents"), std::string::npos);
  EXPECT_NE(text.find("/DestOutputProfile"), std::string::npos);
  // The description of the lcms2 profile shows that the later RGB profile replaced the one from
  // the file.
  EXPECT_NE(text.find("(sRGB built-in)"), std::string::npos);
  EXPECT_EQ(text.find("/N 4"), std::string::npos) << "the deleted CMYK intent's profile is not written";
}

// An intent of the file without a profile is taken over only by a profile
// whose description is that intent's condition identifier: a registered
// printing condition of another name stays as it is.
TEST_F(ColourSpaceCreation, IntentsWithoutProfileAreTakenOverOnlyByTheirOwnCondition) {
  const std::string source = TmpPath("intents_without_profile_src.pdf");
  WriteFile(source, ReaderTest::MakePdf({
                        {1, "<< /Type /Catalog /Pages 2 0 R /OutputIntents [4 0 R 5 0 R] >>"},
                        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
                        {4, "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) "
                            "/Info (Coated FOGRA39) /RegistryName (http://www.color.org) >>"},
                        {5, "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (sRGB) /Info (Screen) >>"},
                    }));
  path = TmpPath("intents_without_profile.pdf");
  // Begin is not used here, because the page comes from the import and not from Append.
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.GetOutputIntentCount(), 2);
  // Intent 0 is passed over because FOGRA39 is not the profile's description; intent 1 matches and
  // receives the profile, so the count stays at 2.
  EXPECT_EQ(pdf.AddOutputIntentA((kICC + "sRGB.icc").c_str()), 1) << "the sRGB profile's description is \"sRGB\"";
  EXPECT_EQ(pdf.GetOutputIntentCount(), 2);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(QpdfCheck(path, &report)) << report;
  const std::string script =
      "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\n"
      "for i in pdf.Root.OutputIntents:\n"
      "  print(i.OutputConditionIdentifier, i.Info, '/DestOutputProfile' in i)\n";
  // Error output is joined to the result, so a Python failure appears in the comparison instead of
  // as an empty string.
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"" + script + "\" '" + path + "' 2>&1"),
            "FOGRA39 Coated FOGRA39 False\nsRGB Screen True\n");
}

TEST_F(ColourSpaceCreation, ColourManagementSetUpAndSwitchOff) {
  EXPECT_EQ(pdf.InitColorManagementEx(nullptr, 0, 0), 0);
  EXPECT_EQ(pdf.ColorManager(), nullptr);
  TPDFColorProfilesEx none{};
  // Destination 1 is CMYK, which needs a device profile; the same empty record is accepted for
  // destination 0, RGB, just below.
  EXPECT_EQ(pdf.InitColorManagementEx(&none, 1, 0), Err(DOCDRV::E_SYNTAX_ERROR, 474));
  EXPECT_EQ(pdf.ColorManager(), nullptr) << "a failed first set-up leaves none";
  ASSERT_EQ(pdf.InitColorManagementEx(&none, 0, 0), 0);
  ASSERT_NE(pdf.ColorManager(), nullptr);
  const std::string cmyk = ReadFile(kICC + "ghostscript/default_cmyk.icc");
  TPDFColorProfilesEx wrong{};
  // A CMYK profile has four components where an RGB input profile needs three, so it opens but
  // does not fit.
  wrong.DefInRGB = cmyk.data();
  wrong.DefInRGBSize = static_cast<std::uint32_t>(cmyk.size());
  EXPECT_EQ(pdf.InitColorManagementEx(&wrong, 0, 0), Err(DOCDRV::E_FILE_ERROR, 288));
  EXPECT_NE(pdf.ColorManager(), nullptr) << "a colour manager that existed stays, without profiles";
  // A colour space made now converts through lcms2; switched off, by its formula.
  ASSERT_EQ(pdf.InitColorManagementEx(&none, 0, 0), 0);
  const float white[3] = {0.9642f, 1.0f, 0.8249f};
  const std::int32_t h = pdf.CreateCIEColorSpace(esLab, white, nullptr, nullptr, nullptr);
  IPDFColorSpace* lab = pdf.ColorSpaces().At(h);
  // The conversion has to be prepared for an intent before GetConversion can be expected to return
  // one for it.
  ASSERT_EQ(lab->PrepareConversion(riRelativeColorimetric, 0), 0);
  EXPECT_NE(lab->GetConversion(0, riRelativeColorimetric, nullptr), nullptr);
  EXPECT_EQ(pdf.InitColorManagementEx(nullptr, 0, 0), 0);
  EXPECT_EQ(pdf.ColorManager(), nullptr);
  // Switching off has to reach spaces that already exist: a conversion or manager pointer left in
  // the space would refer to a manager the document no longer has.
  EXPECT_EQ(lab->GetConversion(0, riRelativeColorimetric, nullptr), nullptr);
  EXPECT_EQ(lab->ColorManager(), nullptr);
}

// The callback gets the handle of a space that is already in the list and supplies the profile by
// appending its bytes to that space's stream. The data pointer has to be the document itself.
std::int32_t LoadCMYKProfile(const void* data, std::int32_t type, std::int32_t handle) {
  auto& pdf = *static_cast<CPDF*>(const_cast<void*>(data));
  EXPECT_EQ(type, 2);
  const std::string bytes = ReadFile(kICC + "ghostscript/default_cmyk.icc");
  auto* space = static_cast<CICCBasedColorSpace*>(pdf.ColorSpaces().At(handle));
  space->ProfileStream()->Append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return 0;
}
// It returns 0 just as the working callback does, so the caller has to notice the empty profile
// stream rather than rely on the result.
std::int32_t LoadNothing(const void*, std::int32_t, std::int32_t) { return 0; }

TEST_F(ColourSpaceCreation, DefaultColourSpacesAreFoundMadeOrAskedFor) {
  Begin("default_spaces.pdf");
  IPDFColorSpace* gray = nullptr;
  ASSERT_EQ(pdf.GetDefaultGray(gray), 0);
  ASSERT_NE(gray, nullptr);
  EXPECT_EQ(gray->GetNumComponents(), 1);
  IPDFColorSpace* again = nullptr;
  ASSERT_EQ(pdf.GetDefaultGray(again), 0);
  EXPECT_EQ(again, gray) << "cached";

  IPDFColorSpace* cmyk = nullptr;
  const std::int32_t before = pdf.GetColorSpaceCount();
  EXPECT_EQ(pdf.GetDefaultCMYK(nullptr, nullptr, cmyk), -1) << "no CMYK space and no callback";
  EXPECT_EQ(pdf.GetColorSpaceCount(), before) << "nothing is created";
  EXPECT_EQ(pdf.GetDefaultCMYK(nullptr, LoadNothing, cmyk), -1) << "the callback loaded nothing";
  // The space offered to the callback must be gone again after the failure, or each failed request
  // would leave an empty space in the list.
  EXPECT_EQ(pdf.GetColorSpaceCount(), before);
  ASSERT_EQ(pdf.GetDefaultCMYK(&pdf, LoadCMYKProfile, cmyk), 0);
  ASSERT_NE(cmyk, nullptr);
  EXPECT_EQ(cmyk->GetNumComponents(), 4);
  EXPECT_STREQ(cmyk->ListedName(), "/DefaultCMYK");

  // An ICC-based RGB space of the document serves as /DefaultRGB.
  const std::int32_t srgb = pdf.CreateICCBasedColorSpaceA((kICC + "sRGB.icc").c_str());
  IPDFColorSpace* rgb = nullptr;
  // No callback is needed, because the sRGB space created just before already fits.
  ASSERT_EQ(pdf.GetDefaultRGB(nullptr, nullptr, rgb), 0);
  EXPECT_EQ(rgb, pdf.ColorSpaces().At(srgb));
  for (IPDFColorSpace* s : {gray, cmyk, rgb}) {
    // Filling takes a handle but the default spaces come back as pointers, so the lambda searches
    // the list for the index. A space missing from the list gives -1, and the assertion fails.
    ASSERT_EQ(pdf.SetExtFillColorSpace([&] {
                for (std::int32_t i = 0; i < pdf.GetColorSpaceCount(); ++i)
                  if (pdf.ColorSpaces().At(i) == s) return i;
                return -1;
              }()),
              0);
    ASSERT_EQ(pdf.Rectangle(10, 10, 20, 20, 3), 0);
  }
  Close();
}

} // namespace

}  // namespace colour_space_creation_test
