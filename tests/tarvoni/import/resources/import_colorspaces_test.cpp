// Colour spaces of imported pages become the engine's colour-space objects
// (Separation, DeviceN/NChannel with attributes, Indexed, Lab, CalRGB,
// ICC-based, Pattern) with their functions: the document counts and
// describes them, an object imported twice is one object, equal ICC
// profiles are one space, and the written file passes qpdf's check and
// draws like its source in pdftoppm.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../hand_made_files.h"
#include "../import_fixture.h"
#include "corpus_sample.h"
#include "rendered_page.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_colorspace_types.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace import_colorspaces_test {

using namespace Tarvoni;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

using import_fixture::Stream;

using import_fixture::SRGBProfile;

// One page that paints a square in each of its colour spaces: a spot colour
// (Separation), an NChannel space with colorants, process space and mixing
// hints whose tint transform is a PostScript function, an Indexed space,
// Lab, CalRGB, an ICC-based space and a device space under a name of its
// own. The spot colour is named twice (by its object and by the DeviceN
// attributes).
std::string ColourPage(const std::string& profile) {
  const std::string content =
      "/CS0 cs 1 scn 10 10 80 80 re f "
      "/CS1 cs 0.3 0.8 scn 100 10 80 80 re f "
      "/CS2 cs 1 scn 190 10 80 80 re f "
      "/CS3 cs 60 40 -30 scn 10 100 80 80 re f "
      "/CS4 cs 0.2 0.5 0.9 scn 100 100 80 80 re f "
      "/CS5 cs 0.9 0.1 0.3 scn 190 100 80 80 re f "
      "/CS6 cs 0.4 0.6 0.1 scn 10 190 80 80 re f "
      "/CS0 CS 0.5 SCN 4 w 100 190 80 80 re S";
  return MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 280 280] /Contents 4 0 R "
          "/Resources << /ColorSpace << /CS0 7 0 R /CS1 8 0 R /CS2 [/Indexed /DeviceRGB 2 <FF000000FF000000FF>] "
          "/CS3 [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] "
          "/CS4 [/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [1.8 1.8 1.8] >>] /CS5 9 0 R "
          "/CS6 [/DeviceRGB] /P0 [/Pattern] /P1 [/Pattern /DeviceRGB] >> >> >>"},
      {4, Stream("", content)},
      {5, "<< /FunctionType 2 /Domain [0 1] /Range [0 1 0 1 0 1 0 0.5] /C0 [0 0 0 0] /C1 [0.1 0.9 0.6 0.05] /N 1 >>"},
      {6, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ 0 0 }")},
      {7, "[/Separation /Spot /DeviceCMYK 5 0 R]"},
      {8, "[/DeviceN [/Cyan /Spot] /DeviceCMYK 6 0 R << /Subtype /NChannel /Colorants << /Spot 7 0 R >> "
          "/Process << /ColorSpace /DeviceCMYK /Components [/Cyan /Magenta /Yellow /Black] >> "
          "/MixingHints << /Solidities << /Spot 0.5 >> /PrintingOrder [/Cyan /Spot] >> >>]"},
      {9, "[/ICCBased 10 0 R]"},
      {10, Stream("/N 3 /Alternate /DeviceRGB", profile)},
  });
}

// The kinds of the document's colour spaces, in list order.
std::vector<std::int32_t> Kinds(IPDF* pdf) {
  std::vector<std::int32_t> kinds;
  for (std::int32_t i = 0; i < pdf->GetColorSpaceCount(); ++i) {
    TPDFColorSpaceObj record{};
    if (pdf->GetColorSpaceObj(i, &record) == 0) kinds.push_back(record.Type);
  }
  return kinds;
}

std::int32_t CountKind(IPDF* pdf, std::int32_t kind) {
  std::int32_t n = 0;
  for (std::int32_t k : Kinds(pdf)) n += k == kind;
  return n;
}

// Every page of both files at 36 dpi: at most one pixel in 10,000 may
// differ by more than one level in a channel.
void ExpectSameDrawing(const std::string& source, const std::string& output, int pages) {
  const std::vector<rendered_page::Raster> before = rendered_page::RenderPages(source, pages, 36);
  const std::vector<rendered_page::Raster> after = rendered_page::RenderPages(output, pages, 36);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t p = 0; p < before.size(); ++p) {
    ASSERT_GT(before[p].width, 0) << "page " << p + 1;
    const long different = rendered_page::DifferentPixels(before[p], after[p]);
    EXPECT_GE(different, 0) << "page " << p + 1 << " has another size";
    EXPECT_LE(different, static_cast<long>(before[p].data.size() / 3 / 10000)) << "page " << p + 1;
  }
}

class ImportColorSpaces : public import_fixture::ImportDocumentTest {
 protected:
  ImportColorSpaces() : ImportDocumentTest("import_colorspaces_") {}
};

TEST_F(ImportColorSpaces, EveryFamilyBecomesAnEngineColorSpace) {
  const std::string source = Source("families.pdf", ColourPage(SRGBProfile()));
  EXPECT_EQ(pdf->GetColorSpaceCount(), 0);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("families_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  // The device space under a name of its own is the engine's DeviceRGB,
  // which the list does not hold.
  EXPECT_EQ(pdf->GetColorSpaceCount(), 8);
  EXPECT_EQ(CountKind(pdf, esPattern), 2) << "with and without a base space";
  EXPECT_EQ(CountKind(pdf, esSeparation), 1) << "the spot colour named twice is one space";
  EXPECT_EQ(CountKind(pdf, esNChannel), 1);
  EXPECT_EQ(CountKind(pdf, esIndexed), 1);
  EXPECT_EQ(CountKind(pdf, esLab), 1);
  EXPECT_EQ(CountKind(pdf, esCalRGB), 1);
  EXPECT_EQ(CountKind(pdf, esICCBased), 1);
  // The NChannel space keeps its colorants, attributes and tint transform;
  // one pattern space paints uncoloured patterns in RGB.
  std::int32_t rgbPatterns = 0;
  for (std::int32_t i = 0; i < pdf->GetColorSpaceCount(); ++i) {
    TPDFColorSpaceObj record{};
    ASSERT_EQ(pdf->GetColorSpaceObj(i, &record), 0);
    if (record.Type == esPattern) rgbPatterns += record.Alternate != nullptr && record.NumInComponents == 3;
    if (record.Type == esNChannel) {
      ASSERT_EQ(record.ColorantsCount, 2u);
      EXPECT_STREQ(record.Colorants[0], "Cyan");
      EXPECT_STREQ(record.Colorants[1], "Spot");
      EXPECT_EQ(record.AlternateType, esDeviceCMYK);
      EXPECT_NE(record.DeviceNAttributes, nullptr);
    }
    if (record.Type == esIndexed) {
      EXPECT_EQ(record.NumColors, 3u);
    }
    if (record.Type == esICCBased) {
      EXPECT_EQ(record.NumInComponents, 3u);
    }
  }
  EXPECT_EQ(rgbPatterns, 1);
  Close(output);
  CloseImportFile(pdf);
  ExpectSameDrawing(source, output, 1);
  // What the output says of its spaces, read back with qpdf.
  const std::string qdf = engineobj_test::RunTool("qpdf --qdf --object-streams=disable '" + output + "' - 2>/dev/null");
  for (const char* key : {"/Separation", "/NChannel", "/Colorants", "/Process", "/MixingHints", "/Solidities",
                          "/PrintingOrder", "/FunctionType 4", "/FunctionType 2", "/ICCBased", "/Indexed", "/Lab",
                          "/CalRGB", "/Pattern"})
    EXPECT_NE(qdf.find(key), std::string::npos) << key;
  // The exponential function keeps its range.
  const std::size_t exponential = qdf.find("/FunctionType 2");
  ASSERT_NE(exponential, std::string::npos);
  const std::size_t start = qdf.rfind(" obj", exponential);
  const std::size_t end = qdf.find("endobj", exponential);
  EXPECT_NE(qdf.substr(start, end - start).find("/Range"), std::string::npos);
}

TEST_F(ImportColorSpaces, AnObjectImportedTwiceIsOneSpace) {
  const std::string source = Source("twice.pdf", ColourPage(SRGBProfile()));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("twice_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  // The same page again: the spaces it names by reference are the ones
  // imported before; of those written in place, the calibrated ones equal
  // the first ones, the others are new ones (as without duplicate checking
  // any value written twice is).
  EXPECT_GT(ImportPDFFile(pdf, 2, 1.0, 1.0), 0);
  EXPECT_EQ(CountKind(pdf, esSeparation), 1);
  EXPECT_EQ(CountKind(pdf, esNChannel), 1);
  EXPECT_EQ(CountKind(pdf, esICCBased), 1);
  EXPECT_EQ(CountKind(pdf, esLab), 1);
  EXPECT_EQ(CountKind(pdf, esCalRGB), 1);
  EXPECT_EQ(CountKind(pdf, esIndexed), 2);
  Close(output);
  CloseImportFile(pdf);
  const std::string qdf = engineobj_test::RunTool("qpdf --qdf --object-streams=disable '" + output + "' - 2>/dev/null");
  std::size_t separations = 0;
  for (std::size_t at = qdf.find("[\n  /Separation"); at != std::string::npos; at = qdf.find("[\n  /Separation", at + 1))
    ++separations;
  EXPECT_EQ(separations, 1u) << "written once";
}

// Under duplicate checking two separations of one colorant are one space
// (one plate), and one shown otherwise on screen is reported with its
// object; without it they stay two.
TEST_F(ImportColorSpaces, SeparationsOfOneColorantAreOneSpaceUnderDuplicateChecking) {
  const std::string source =
      Source("colorant.pdf",
             MakePdf({
                 {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                     "/Resources << /ColorSpace << /A 5 0 R /B 6 0 R >> >> >>"},
                 {4, Stream("", "/A cs 1 scn 10 10 40 40 re f /B cs 1 scn 50 50 40 40 re f")},
                 {5, "[/Separation /Spot /DeviceCMYK 7 0 R]"},
                 {6, "[/Separation /Spot /DeviceRGB 8 0 R]"},
                 {7, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>"},
                 {8, "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>"},
             }));
  for (const bool duplicateCheck : {false, true}) {
    SCOPED_TRACE(duplicateCheck);
    SetImportFlags2(pdf, duplicateCheck ? 0x10 /* if2DuplicateCheck */ : 0);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(duplicateCheck ? "colorant_checked_out.pdf" : "colorant_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    std::vector<std::int32_t> reported;
    for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
      TErrLogRecord record{};
      record.StructSize = sizeof(record);
      if (GetErrLogMessage(pdf, i, &record) && record.Message &&
          std::string(record.Message) == "Different representations of the colorant Spot found!")
        reported.push_back(record.ObjNum);
    }
    EXPECT_EQ(reported, duplicateCheck ? std::vector<std::int32_t>{6} : std::vector<std::int32_t>{});
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1]); c=p.pages[0].Resources.ColorSpace\n"
                                           "print(c.A.objgen==c.B.objgen, c.A[2], c.B[2])\n",
                                           output),
              duplicateCheck ? "True /DeviceCMYK /DeviceCMYK\n" : "False /DeviceCMYK /DeviceRGB\n");
    TearDown();  // a fresh document (and error log) for the next case
    SetUp();
  }
}

// Equal profiles of two files are one space, whatever the flags.
TEST_F(ImportColorSpaces, EqualProfilesOfTwoFilesAreOneSpaceWhateverTheFlags) {
  const std::string profile = SRGBProfile();
  const std::string first = Source("profile_a.pdf", ColourPage(profile));
  const std::string second = Source("profile_b.pdf", ColourPage(profile));
  for (const bool duplicateCheck : {false, true}) {
    SCOPED_TRACE(duplicateCheck);
    SetImportFlags2(pdf, duplicateCheck ? 0x10 /* if2DuplicateCheck */ : 0);
    const std::string output = Create(duplicateCheck ? "profiles_checked_out.pdf" : "profiles_out.pdf");
    for (const std::string& source : {first, second}) {
      ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
      EXPECT_GT(ImportPDFFile(pdf, pdf->GetPageCount() + 1, 1.0, 1.0), 0);
      CloseImportFile(pdf);
    }
    const std::size_t expected = 1;
    EXPECT_EQ(CountKind(pdf, esICCBased), static_cast<std::int32_t>(expected));
    Close(output);
    const std::string qdf =
        engineobj_test::RunTool("qpdf --qdf --object-streams=disable '" + output + "' - 2>/dev/null");
    std::size_t profiles = 0;
    for (std::size_t at = qdf.find("/ICCBased"); at != std::string::npos; at = qdf.find("/ICCBased", at + 1))
      ++profiles;
    EXPECT_EQ(profiles, expected);
    TearDown();
    SetUp();
  }
}

// A profile stream is one space however many arrays name it; another
// stream that writes the same (its alternate DeviceRGB by default) is that
// space too, one that writes otherwise is another. The stream's alternate is
// kept whatever its component count, and a profile of five components
// with an alternate comes in too.
TEST_F(ImportColorSpaces, EachProfileStreamIsOneSpaceWithItsAlternate) {
  const std::string profile = SRGBProfile();
  const std::string source = Source(
      "profile_streams.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R /Resources << /ColorSpace << "
              "/CS0 [/ICCBased 5 0 R] /CS1 [/ICCBased 5 0 R] /CS2 [/ICCBased 6 0 R] /CS3 [/ICCBased 7 0 R] "
              "/CS4 [/ICCBased 8 0 R] >> >> >>"},
          {4, Stream("", "/CS0 cs 0.2 0.5 0.9 sc 10 10 30 30 re f /CS1 cs 0.9 0.5 0.2 sc 50 10 30 30 re f "
                         "/CS2 cs 0.4 0.4 0.4 sc 90 10 30 30 re f /CS3 cs 0 0 0 1 sc 130 10 30 30 re f "
                         "/CS4 cs 0 0 0 0 1 sc 170 10 20 20 re f")},
          {5, Stream("/N 3 /Alternate /DeviceRGB", profile)},
          {6, Stream("/N 3", profile)},
          {7, Stream("/N 4 /Alternate /DeviceRGB", profile)},
          {8, Stream("/N 5 /Alternate /DeviceCMYK", profile)},
      }));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("profile_streams_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  std::vector<std::string> spaces;
  for (std::int32_t i = 0; i < pdf->GetColorSpaceCount(); ++i) {
    TPDFColorSpaceObj record{};
    if (pdf->GetColorSpaceObj(i, &record) == 0 && record.Type == esICCBased)
      spaces.push_back(std::to_string(record.NumInComponents) + "/" + std::to_string(record.AlternateType));
  }
  const std::string rgb = std::to_string(esDeviceRGB), cmyk = std::to_string(esDeviceCMYK);
  EXPECT_EQ(spaces, (std::vector<std::string>{"3/" + rgb, "4/" + rgb, "5/" + cmyk}));
  // Colours of a space whose alternate takes other components convert
  // without reading past them.
  EXPECT_EQ(RenderPageToImage(pdf, 1, Path("profile_streams.png").c_str(), 36, 0, 0, 0, 2, 0, 2), 1);
  Close(output);
  CloseImportFile(pdf);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "cs=p.pages[0].Resources.ColorSpace\n"
      "for k in sorted(cs.keys()):\n"
      "  s=cs[k][1]\n"
      "  print(k,s.objgen==cs.CS0[1].objgen,int(s.N),s.get('/Alternate'))\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output),
            "/CS0 True 3 None\n"
            "/CS1 True 3 None\n"
            "/CS2 True 3 None\n"
            "/CS3 False 4 /DeviceRGB\n"
            "/CS4 False 5 /DeviceCMYK\n");
}

// Under duplicate checking, profile streams of equal data are one space
// only when their dictionaries are equal too: a stream with a /Range or a key of its own keeps it, and
// one without takes none over.
TEST_F(ImportColorSpaces, EqualProfilesWithOtherDictionariesStayApart) {
  SetImportFlags2(pdf, 0x10);  // if2DuplicateCheck
  const std::string profile = SRGBProfile();
  const std::string source = Source(
      "profile_dicts.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R /Resources << /ColorSpace << "
              "/CS0 [/ICCBased 5 0 R] /CS1 [/ICCBased 6 0 R] /CS2 [/ICCBased 7 0 R] /CS3 [/ICCBased 8 0 R] >> >> >>"},
          {4, Stream("", "/CS0 cs 0.2 0.5 0.9 sc 10 10 30 30 re f /CS1 cs 0.9 0.5 0.2 sc 50 10 30 30 re f "
                         "/CS2 cs 0.4 0.4 0.4 sc 90 10 30 30 re f /CS3 cs 0.6 0.1 0.1 sc 130 10 30 30 re f")},
          {5, Stream("/N 3", profile)},
          {6, Stream("/N 3 /Range [0 1 0 0.5 0 1] /Own /Key", profile)},
          {7, Stream("/N 3", profile)},
          {8, Stream("/N 3 /Range [0 1 0 0.5 0 1]", profile)},
      }));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("profile_dicts_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(CountKind(pdf, esICCBased), 3);
  Close(output);
  CloseImportFile(pdf);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "cs=p.pages[0].Resources.ColorSpace\n"
      "for k in sorted(cs.keys()):\n"
      "  s=cs[k][1]\n"
      "  print(k,s.objgen==cs.CS0[1].objgen,[float(x) for x in s.get('/Range',[])],s.get('/Own'))\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output),
            "/CS0 True [] None\n"
            "/CS1 False [0.0, 1.0, 0.0, 0.5, 0.0, 1.0] /Key\n"
            "/CS2 True [] None\n"
            "/CS3 False [0.0, 1.0, 0.0, 0.5, 0.0, 1.0] None\n");
}

// Two profile streams of a file are one space when they hold one profile:
// a /Range that writes the default range out changes nothing; data that is
// no profile is not known to be one, and another profile under the same
// description draws other colours, so both stay two spaces.
TEST_F(ImportColorSpaces, ProfileStreamsAreOneSpaceOnlyForOneProfile) {
  const std::string profile = SRGBProfile();
  std::string redated = profile;
  redated.replace(24, 12, "\x07\xd0\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00", 12);  // creation date
  const std::string notAProfile(264, 'x');
  struct TCase {
    const char* Name;
    std::string First, Second;
    const char* SecondKeys;
    std::int32_t Spaces;
  };
  const TCase cases[] = {
      {"default_range", profile, profile, "/N 3 /Range [0 1 0 1 0 1]", 1},
      {"not_a_profile", notAProfile, notAProfile, "/N 3", 2},
      {"same_description", profile, redated, "/N 3", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source = Source(
        std::string(c.Name) + ".pdf",
        MakePdf({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 4 0 R /Resources << /ColorSpace << "
                "/CS0 [/ICCBased 5 0 R] /CS1 [/ICCBased 6 0 R] >> >> >>"},
            {4, Stream("", "/CS0 cs 0.2 0.5 0.9 sc 10 10 30 30 re f /CS1 cs 0.9 0.5 0.2 sc 50 10 30 30 re f")},
            {5, Stream("/N 3", c.First)},
            {6, Stream(c.SecondKeys, c.Second)},
        }));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string(c.Name) + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    EXPECT_EQ(CountKind(pdf, esICCBased), c.Spaces);
    Close(output);
    CloseImportFile(pdf);
    const char* script =
        "import pikepdf,sys\n"
        "p=pikepdf.open(sys.argv[1])\n"
        "cs=p.pages[0].Resources.ColorSpace\n"
        "print(len({cs[k][1].objgen for k in cs.keys()}))\n";
    EXPECT_EQ(import_fixture::PikepdfFacts(script, output), std::to_string(c.Spaces) + "\n");
    TearDown();
    SetUp();
  }
}

// A profile the engine made itself is the space of an imported stream of
// the same profile: the import adds no space.
TEST_F(ImportColorSpaces, AnImportedCopyOfAnEngineProfileIsThatSpace) {
  const std::string profilePath = Path("engine_srgb.icc");
  {
    std::ofstream out(profilePath, std::ios::binary);
    out << SRGBProfile();
  }
  const std::string source = Source(
      "engine_profile.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 4 0 R /Resources << /ColorSpace << "
              "/CS0 [/ICCBased 5 0 R] >> >> >>"},
          {4, Stream("", "/CS0 cs 0.2 0.5 0.9 sc 10 10 30 30 re f")},
          {5, Stream("/N 3", SRGBProfile())},
      }));
  const std::string output = Create("engine_profile_out.pdf");
  ASSERT_GE(CreateICCBasedColorSpaceA(pdf, profilePath.c_str()), 0);
  const std::int32_t before = pdf->GetColorSpaceCount();
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(pdf->GetColorSpaceCount(), before);
  EXPECT_EQ(CountKind(pdf, esICCBased), 1);
  Close(output);
  CloseImportFile(pdf);
}

// A separation whose colorant name is the slash alone comes in, with one
// warning of the resource import (no object, no offset).
TEST_F(ImportColorSpaces, AMissingColorantNameIsLoggedByTheResourceImport) {
  const std::string source =
      Source("no_colorant.pdf",
             MakePdf({
                 {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                     "/Resources << /ColorSpace << /A [/Separation / /DeviceCMYK 5 0 R] >> >> >>"},
                 {4, Stream("", "/A cs 1 scn 10 10 40 40 re f")},
                 {5, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>"},
             }));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("no_colorant_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(CountKind(pdf, esSeparation), 1);
  std::vector<std::string> entries;
  for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
    TErrLogRecord record{};
    record.StructSize = sizeof(record);
    if (GetErrLogMessage(pdf, i, &record) && record.Message &&
        std::string(record.Message) == "Missing spot colorant name!")
      entries.push_back(std::string(record.Message) + "|" + std::to_string(record.ObjNum) + "|" +
                        std::to_string(record.Offset) + "|" + (record.SrcFile ? record.SrcFile : ""));
  }
  EXPECT_EQ(entries, std::vector<std::string>{"Missing spot colorant name!|-1|-1|source/tarvoni/pdf_file2"});
  Close(output);
  CloseImportFile(pdf);
}

// A calibrated space with a key of its own is no other space's: each of
// two otherwise equal spaces writes what it had.
TEST_F(ImportColorSpaces, CalibratedSpacesWithOtherKeysStayApart) {
  const std::string plain = "[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] >>]";
  const std::string source = Source(
      "calibrated_keys.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R /Resources << /ColorSpace << "
              "/CS0 [/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] /Foo 7 >>] /CS1 " + plain +
              " /CS2 " + plain + " >> >> >>"},
          {4, Stream("", "/CS0 cs 0.2 0.5 0.9 sc 10 10 30 30 re f /CS1 cs 0.9 0.5 0.2 sc 50 10 30 30 re f "
                         "/CS2 cs 0.4 0.4 0.4 sc 90 10 30 30 re f")},
      }));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("calibrated_keys_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(CountKind(pdf, esCalRGB), 2);
  Close(output);
  CloseImportFile(pdf);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "cs=p.pages[0].Resources.ColorSpace\n"
      "for k in sorted(cs.keys()): print(k,cs[k].objgen==cs.CS1.objgen,cs[k][1].get('/Foo'))\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "/CS0 False 7\n/CS1 True None\n/CS2 True None\n");
}

TEST_F(ImportColorSpaces, EqualSpacesAreSharedWhenDuplicatesAreChecked) {
  SetImportFlags2(pdf, 0x10);  // if2DuplicateCheck
  const std::string page = ColourPage(SRGBProfile());
  const std::string first = Source("dup_a.pdf", page);
  const std::string second = Source("dup_b.pdf", page);
  const std::string output = Create("dup_out.pdf");
  for (const std::string& source : {first, second}) {
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    EXPECT_GT(ImportPDFFile(pdf, pdf->GetPageCount() + 1, 1.0, 1.0), 0);
    CloseImportFile(pdf);
  }
  // The tint transforms are equal functions, so the spot colours and the
  // NChannel spaces are equal too; so are the pattern spaces of one base.
  EXPECT_EQ(pdf->GetColorSpaceCount(), 8);
  Close(output);
  ExpectSameDrawing(first, output, 1);
}

TEST_F(ImportColorSpaces, AColourSpaceTheEngineCannotReadStaysAsTheFileHasIt) {
  // A tint transform of another input count and a dictionary where a space
  // belongs: the spaces are kept as written, and the page draws as before.
  const std::string page = MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
          "/Resources << /ColorSpace << /Bad [/Separation /Spot /DeviceRGB 5 0 R] /Dict << /N 3 >> >> >> >>"},
      {4, Stream("", "/Bad cs 1 scn 10 10 80 80 re f")},
      {5, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ pop }")},
  });
  const std::string source = Source("unreadable.pdf", page);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("unreadable_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(pdf->GetColorSpaceCount(), 0) << "nothing half-read stays in the list";
  EXPECT_TRUE(Logged("A resource cannot be read as an engine object, it is kept as it is!"));
  EXPECT_TRUE(Logged("A color space must be defined as name or array object!"));
  Close(output);
  CloseImportFile(pdf);
  ExpectSameDrawing(source, output, 1);
}

// /CalCMYK is DeviceCMYK to the engine, and so it is written wherever the
// file names it: as a named resource (by name or as an array), as the space
// of an image and of a transparency group. Readers know no /CalCMYK.
TEST_F(ImportColorSpaces, CalCMYKIsWrittenAsDeviceCMYK) {
  const std::string page = MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
          "/Group << /S /Transparency /CS /CalCMYK >> "
          "/Resources << /ColorSpace << /C /CalCMYK /D [/CalCMYK << /WhitePoint [1 1 1] >>] /E 6 0 R >> "
          "/XObject << /Im 5 0 R >> >> >>"},
      {4, Stream("", "/C cs 0 1 0 0 sc 0 0 50 50 re f /D cs 1 0 0 0 sc 50 0 50 50 re f "
                     "/E cs 0 0 1 0 sc 0 50 50 50 re f q 50 0 0 50 50 50 cm /Im Do Q")},
      {5, Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /CalCMYK",
                 std::string("\x00\x00\xff\x00", 4))},
      {6, "/CalCMYK"},
  });
  const std::string output = ImportWhole(Source("calcmyk.pdf", page), "calcmyk_out.pdf");
  EXPECT_EQ(hand_made_files::Pike(output, "[str(pdf.pages[0].Resources.ColorSpace[k]) for k in ('/C', '/D', '/E')] + "
                                          "[str(pdf.pages[0].Resources.XObject.Im.ColorSpace), "
                                          "str(pdf.pages[0].Group.CS)]"),
            "['/DeviceCMYK', '/DeviceCMYK', '/DeviceCMYK', '/DeviceCMYK', '/DeviceCMYK']\n");
  const std::vector<rendered_page::Raster> drawn = rendered_page::RenderPages(output, 1, 72);
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(drawn[0].width, 100);
  // (x, y up): magenta at the lower left, cyan at the lower right, yellow
  // above them; the image at the upper right.
  const rendered_page::Rgb magenta = drawn[0].At(25, 25), cyan = drawn[0].At(75, 25);
  const rendered_page::Rgb yellow = drawn[0].At(25, 75), image = drawn[0].At(75, 75);
  EXPECT_TRUE(magenta.r > 150 && magenta.g < 100) << int(magenta.r) << " " << int(magenta.g);
  EXPECT_TRUE(cyan.r < 100 && cyan.b > 150) << int(cyan.r) << " " << int(cyan.b);
  EXPECT_TRUE(yellow.b < 100 && yellow.g > 150) << int(yellow.g) << " " << int(yellow.b);
  EXPECT_TRUE(image.b < 100 && image.g > 150) << int(image.g) << " " << int(image.b);
}

// An Indexed lookup table shorter than its highest index asks for gives as
// many colours as it holds whole entries, and the import says so; one
// without a whole entry gets one entry of zeros. A highest index below 0
// or above 255 is taken as 255. A full table is taken silently. The page's
// resource is written so.
TEST_F(ImportColorSpaces, AShortIndexedTableLowersItsHighestIndexWithAWarning) {
  const struct {
    const char* name;
    const char* hival;
    std::string table;  // the lookup element of [/Indexed /DeviceRGB hival ...]
    std::string object5;
    bool warned;
    std::uint32_t colors;
    const char* held;  // the engine space's lookup bytes, in hex
  } cases[] = {
      {"string", "2", "<FF0000>", "null", true, 1, "ff0000"},
      {"stream", "2", "5 0 R", Stream("", std::string("\x00\xff\x00\x00\x00", 5)), true, 1, "00ff000000"},
      {"no_entry", "2", "<FF00>", "null", true, 1, "ff00000000"},
      {"negative", "-1", "<0A0B0C>", "null", true, 1, "0a0b0c"},
      {"above_a_byte", "300", "<FF000000FF00>", "null", true, 2, "ff000000ff00"},
      {"full", "2", "<FF000000FF000000FF>", "null", false, 3, "ff000000ff000000ff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Source(std::string("indexed_") + c.name + ".pdf",
                                      MakePdf({
                                          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                                              "/Resources << /ColorSpace << /CS0 [/Indexed /DeviceRGB " +
                                                  std::string(c.hival) + " " + c.table + "] >> >> >>"},
                                          {4, Stream("", "/CS0 cs 1 sc 10 10 80 80 re f")},
                                          {5, c.object5},
                                      }));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string("indexed_") + c.name + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    EXPECT_EQ(Logged("Color table of indexed color space is smaller than expected!"), c.warned);
    ASSERT_EQ(pdf->GetColorSpaceCount(), 1);
    TPDFColorSpaceObj record{};
    ASSERT_EQ(pdf->GetColorSpaceObj(0, &record), 0);
    EXPECT_EQ(record.Type, esIndexed);
    EXPECT_EQ(record.NumColors, c.colors);
    std::string hex;
    for (std::uint32_t i = 0; record.Buffer && i < record.BufferSize; ++i) {
      static const char kDigits[] = "0123456789abcdef";
      hex += kDigits[record.Buffer[i] >> 4];
      hex += kDigits[record.Buffer[i] & 15];
    }
    EXPECT_EQ(hex, c.held);
    Close(output);
    CloseImportFile(pdf);
    // The page's resource is written as the import read it.
    EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                           "p=pikepdf.open(sys.argv[1])\n"
                                           "cs=p.pages[0].Resources.ColorSpace.CS0\n"
                                           "t=cs[3]\n"
                                           "print(str(cs[0]), str(cs[1]), int(cs[2]),"
                                           " (t.read_bytes() if isinstance(t, pikepdf.Stream) else bytes(t)).hex())\n",
                                           output),
              "/Indexed /DeviceRGB " + std::to_string(c.colors - 1) + " " + c.held + "\n");
    // Readers draw a short table each their own way; a whole one alike.
    if (!c.warned) ExpectSameDrawing(source, output, 1);
    TearDown();  // a fresh document (and error log) for the next case
    SetUp();
  }
}

// Calibrated spaces hold what readers take from their dictionaries: the
// white point with Y 1, the gamma when it is positive, and the keys that
// are no calibration parameter; equal ones are one space without
// duplicate checking.
TEST_F(ImportColorSpaces, CalibratedSpacesKeepTheirParametersAndAreShared) {
  const std::string rgb = "[/CalRGB << /WhitePoint [0.9505 0.5 1.089] /Gamma [2.2 2.2 2.2] /Foo 7 >>]";
  const std::string source = Source(
      "calibrated.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R /Resources << /ColorSpace << "
              "/CS0 " + rgb + " /CS1 " + rgb +
              " /CS2 [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 0.8 /Matrix [1 0 0 0 1 0 0 0 1] >>]"
              " /CS3 [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma -1 >>] >> >> >>"},
          {4, Stream("", "/CS0 cs 0.2 0.5 0.9 sc 10 10 30 30 re f /CS1 cs 0.9 0.5 0.2 sc 50 10 30 30 re f "
                         "/CS2 cs 0.4 sc 90 10 30 30 re f /CS3 cs 0.6 sc 130 10 30 30 re f")},
      }));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("calibrated_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(CountKind(pdf, esCalRGB), 1);
  EXPECT_EQ(CountKind(pdf, esCalGray), 2);
  for (std::int32_t i = 0; i < pdf->GetColorSpaceCount(); ++i) {
    TPDFColorSpaceObj record{};
    ASSERT_EQ(pdf->GetColorSpaceObj(i, &record), 0);
    ASSERT_NE(record.WhitePoint, nullptr);
    EXPECT_EQ(record.WhitePoint[1], 1.0f) << i;
  }
  Close(output);
  CloseImportFile(pdf);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "cs=p.pages[0].Resources.ColorSpace\n"
      "for k in sorted(cs.keys()):\n"
      "  a=cs[k]\n"
      "  d=a[1]\n"
      "  v=lambda n:len(d[n]) if isinstance(d[n],pikepdf.Array) else round(float(d[n]),4)\n"
      "  print(k,a[0],a.objgen==cs.CS0.objgen,[round(float(x),4) for x in d.WhitePoint],"
      "[(str(n),v(n)) for n in sorted(d.keys()) if n!='/WhitePoint'])\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output),
            "/CS0 /CalRGB True [0.9505, 1.0, 1.089] [('/Foo', 7.0), ('/Gamma', 3)]\n"
            "/CS1 /CalRGB True [0.9505, 1.0, 1.089] [('/Foo', 7.0), ('/Gamma', 3)]\n"
            "/CS2 /CalGray False [0.9505, 1.0, 1.089] [('/Gamma', 0.8)]\n"
            "/CS3 /CalGray False [0.9505, 1.0, 1.089] []\n");
}

// Corpus files whose pages use colour spaces other than the device ones.
TEST_F(ImportColorSpaces, CorpusFilesKeepTheirSpacesAndTheirLook) {
  NEED_CORPUS(std::filesystem::exists(std::string(TARVONI_CORPUS_DIR) + "/README.md"));
  const std::map<std::string, std::int32_t> files = {
      {"pdf/valid/pdfjs-IndexedCS_negative_and_high.pdf", 1},
      {"pdf/valid/pdfjs-type4psfunc.pdf", 1},
      {"pdf/valid/pdfjs-smaskdim.pdf", 1},
  };
  for (const auto& [rel, spaces] : files) {
    SCOPED_TRACE(rel);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, import_fixture::kImportAll);
    const std::string source = std::string(TARVONI_CORPUS_DIR) + "/" + rel;
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::int32_t pages = GetInPageCount(pdf);
    const std::string output = Create(std::filesystem::path(rel).stem().string() + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), pages);
    EXPECT_GE(pdf->GetColorSpaceCount(), spaces);
    Close(output);
    CloseImportFile(pdf);
    ExpectSameDrawing(source, output, pages);
  }
}

}  // namespace

}  // namespace import_colorspaces_test
