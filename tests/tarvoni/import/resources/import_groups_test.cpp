// Transparency groups of imported pages and forms and the separation
// information of imported pages are engine objects: equal groups are one
// object, a separation dictionary names the document pages that share it,
// and the output keeps every attribute.
#include <gtest/gtest.h>

#include <string>

#include "../import_fixture.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"

namespace import_groups_test {

using namespace Tarvoni;
using impfont_test::BuildPdf;
using impfont_test::Stream;

namespace {

// Two pages with equal page groups (written as two objects) and one
// separation dictionary; the first page draws a knockout group form.
std::string SourceBytes() {
  return BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Group 6 0 R /SeparationInfo 8 0 R "
      "/Resources << /XObject << /F 9 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 10 0 R /Group 7 0 R /SeparationInfo 8 0 R >>",
      Stream("", "/F Do"),
      "<< /Type /Group /S /Transparency /CS /DeviceRGB /I true >>",
      "<< /S /Transparency /CS /DeviceRGB /I true >>",
      "<< /Pages [3 0 R 4 0 R] /DeviceColorant /Spot1 /ColorSpace [/Separation /Spot1 /DeviceCMYK "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] >>",
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Group << /S /Transparency /K true >>",
             "0.5 g 0 0 50 50 re f"),
      Stream("", "1 0 0 rg 10 10 20 20 re f"),
  });
}

// What the written file says about groups and separation information.
std::string Facts(const std::string& path) {
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1]); a,b=p.pages[0].obj,p.pages[1].obj\n"
      "print('shared', a.Group.objgen==b.Group.objgen)\n"
      "print('page', a.Group.S, a.Group.CS, bool(a.Group.I), '/K' in a.Group)\n"
      "x=a.Resources.XObject; f=x[list(x.keys())[0]]\n"
      "print('form', f.Group.S, bool(f.Group.K), '/I' in f.Group)\n"
      "s=a.SeparationInfo\n"
      "print('sep', s.objgen==b.SeparationInfo.objgen, s.DeviceColorant, s.ColorSpace[0], "
      "[x.objgen for x in s.Pages]==[a.objgen,b.objgen])\n";
  return import_fixture::PikepdfFacts(script, path);
}

class ImportGroups : public import_fixture::ImportDocumentTest {
 protected:
  ImportGroups() : ImportDocumentTest("import_groups_") {}
};

TEST_F(ImportGroups, GroupsAndSeparationInfoAreEngineObjects) {
  const std::string source = Source("source.pdf", SourceBytes());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("output.pdf");
  EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  // The pages hold one group object and one separation object.
  CPDFDocument& doc = static_cast<CPDF*>(pdf)->Doc();
  ASSERT_EQ(doc.Pages.Count(), 2);
  ASSERT_NE(dynamic_cast<CPDFGroup*>(doc.Pages[0]->Group()), nullptr);
  EXPECT_EQ(doc.Pages[0]->Group(), doc.Pages[1]->Group());
  ASSERT_NE(doc.Pages[0]->SeparationInfo(), nullptr);
  EXPECT_EQ(doc.Pages[0]->SeparationInfo(), doc.Pages[1]->SeparationInfo());
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(Facts(output),
            "shared True\n"
            "page /Transparency /DeviceRGB True False\n"
            "form /Transparency True False\n"
            "sep True /Spot1 /Separation True\n");
}

// A group dictionary is a transparency group whatever its /S says (or
// without one); the separation information keeps its /Type with its other
// entries.
TEST_F(ImportGroups, AGroupWithoutSubtypeIsATransparencyGroup) {
  const std::string source = Source(
      "no_subtype.pdf",
      BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Group << /I true /CS /DeviceRGB >> /SeparationInfo 5 0 R >>",
          Stream("", "1 0 0 rg 10 10 20 20 re f"),
          "<< /Type /SeparationInfo /Pages [3 0 R] /DeviceColorant /Spot1 /MyKey 7 >>",
      }));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("no_subtype_out.pdf");
  EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  CPDFDocument& doc = static_cast<CPDF*>(pdf)->Doc();
  ASSERT_EQ(doc.Pages.Count(), 1);
  EXPECT_NE(dynamic_cast<CPDFGroup*>(doc.Pages[0]->Group()), nullptr);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1]); a=p.pages[0].obj\n"
                                         "print(a.Group.S, a.Group.CS, bool(a.Group.I))\n"
                                         "s=a.SeparationInfo\n"
                                         "print(s.get('/Type'), s.DeviceColorant, int(s.MyKey))\n",
                                         output),
            "/Transparency /DeviceRGB True\n/SeparationInfo /Spot1 7\n");
}

// Equal groups with equal entries kept as read are one group; an entry of
// its own keeps a group apart.
TEST_F(ImportGroups, GroupsWithEqualExtraEntriesAreOne) {
  const std::string source = Source(
      "extra_groups.pdf",
      BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 100 100] >>",
          "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Group << /S /Transparency /I true /Foo 1 >> >>",
          "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Group << /S /Transparency /I true /Foo 1 >> >>",
          "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Group << /S /Transparency /I true /Foo 2 >> >>",
          Stream("", "1 0 0 rg 10 10 20 20 re f"),
      }));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("extra_groups_out.pdf");
  EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1]); g=[x.obj.Group for x in p.pages]\n"
                                         "print([int(x.Foo) for x in g], g[0].objgen==g[1].objgen, "
                                         "g[1].objgen==g[2].objgen)\n",
                                         output),
            "[1, 1, 2] True False\n");
}

// The second page imported alone, after a page of the document: its
// separation information names the one page that carries it, once.
TEST_F(ImportGroups, SeparationInfoOfAPageImportedAloneNamesItOnce) {
  const std::string source = Source("single_source.pdf", SourceBytes());
  const std::string output = Create("single_output.pdf");
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(EndPage(pdf), 1);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  ASSERT_EQ(Append(pdf), 1);
  EXPECT_EQ(ImportPageEx(pdf, 2, 1.0, 1.0), 0);
  EXPECT_EQ(EndPage(pdf), 1);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1]); b=p.pages[1].obj\n"
                                         "print([x.objgen==b.objgen for x in b.SeparationInfo.Pages])\n",
                                         output),
            "[True]\n");
}

// The colour space of separation information is the engine space the
// page's resources give for it: the same object for the same reference, and
// under duplicate checking for an equal space written in place.
TEST_F(ImportGroups, SeparationInfoSharesThePagesColourSpace) {
  const struct {
    const char* name;
    std::uint32_t flags2;
    const char* space;  // in the page's resources and in the separation information
  } cases[] = {
      {"reference", 0, "7 0 R"},
      {"equal", 0x10 /* if2DuplicateCheck */, "[/Separation /Spot1 /DeviceCMYK 9 0 R]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Source(std::string("sep_") + c.name + ".pdf",
                                      BuildPdf({
                                          "<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
                                          std::string("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /SeparationInfo 5 0 R "
                                                      "/Resources << /ColorSpace << /CS0 ") +
                                              c.space + " >> >> >>",
                                          Stream("", "/CS0 cs 1 scn 10 10 80 80 re f"),
                                          std::string("<< /Pages [3 0 R] /DeviceColorant /Spot1 /ColorSpace ") + c.space +
                                              " >>",
                                          "null",
                                          "[/Separation /Spot1 /DeviceCMYK 9 0 R]",
                                          "null",
                                          "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>",
                                      }));
    SetImportFlags2(pdf, c.flags2);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string("sep_") + c.name + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    CPDFDocument& doc = static_cast<CPDF*>(pdf)->Doc();
    ASSERT_EQ(doc.Pages.Count(), 1);
    ASSERT_NE(doc.Pages[0]->SeparationInfo(), nullptr);
    EXPECT_NE(doc.Pages[0]->SeparationInfo()->ColorSpace(), nullptr);
    EXPECT_EQ(doc.Pages[0]->SeparationInfo()->ColorSpace(),
              doc.Pages[0]->Resources().FindByName(DOCDRV::otColorSpace, "/CS0", 4));
    Close(output);
    CloseImportFile(pdf);
    const char* script =
        "import pikepdf,sys\n"
        "p=pikepdf.open(sys.argv[1]); a=p.pages[0].obj; s=a.SeparationInfo.ColorSpace; r=a.Resources.ColorSpace.CS0\n"
        "print(s.objgen==r.objgen and s.is_indirect, s[0], s[1], s[2], int(s[3].FunctionType))\n";
    EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "True /Separation /Spot1 /DeviceCMYK 2\n");
  }
}

} // namespace
} // namespace import_groups_test
