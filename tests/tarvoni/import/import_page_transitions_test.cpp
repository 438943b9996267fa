// Page transitions and navigation nodes of imported pages are engine
// objects: the transition's entries and the nodes with their actions and
// their links both ways are written again.
#include <gtest/gtest.h>

#include <string>

#include "import_fixture.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"
#include "tarvoni/navigation/pdf_pres_steps.h"
#include "tarvoni/navigation/pdf_transition.h"

namespace import_page_transitions_test {

using impfont_test::BuildPdf;
using impfont_test::Stream;

namespace {

std::string SourceBytes() {
  return BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /PresSteps 5 0 R "
      "/Trans << /Type /Trans /S /Split /D 2 /Dm /V /M /O /SS 1.5 /B true /Custom 7 >> >>",
      Stream("", "0 0 1 rg 10 10 30 30 re f"),
      "<< /Type /NavNode /NA << /S /URI /URI (https://example.org/) >> /Next 6 0 R /Dur 3 >>",
      "<< /Type /NavNode /Prev 5 0 R /PA << /S /Named /N /PrevPage >> >>",
  });
}

std::string Facts(const std::string& path) {
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1]); page=p.pages[0].obj; t=page.Trans\n"
      "print('trans', t.S, float(t.D), t.Dm, t.M, float(t.SS), bool(t.B), int(t.Custom))\n"
      "n=page.PresSteps; m=n.Next\n"
      "print('steps', n.Type, n.NA.S, n.NA.URI, float(n.Dur), m.Prev.objgen==n.objgen, m.PA.N)\n";
  return import_fixture::PikepdfFacts(script, path);
}

class ImportPageTransitions : public import_fixture::ImportDocumentTest {
 protected:
  ImportPageTransitions() : ImportDocumentTest("import_page_transitions_") {}
};

TEST_F(ImportPageTransitions, TransitionAndNavigationNodesAreWrittenAgain) {
  const std::string source = Source("source.pdf", SourceBytes());
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("output.pdf");
  EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  // The page holds them as its objects, not as copied entries.
  Tarvoni::CPDFPage& page = *static_cast<Tarvoni::CPDF*>(pdf)->Doc().Pages[0];
  ASSERT_NE(page.Transition(), nullptr);
  EXPECT_EQ(page.Transition()->Style, "Split");
  ASSERT_NE(page.PresSteps(), nullptr);
  ASSERT_NE(page.PresSteps()->Next, nullptr);
  EXPECT_EQ(page.PresSteps()->Next->Prev, page.PresSteps());
  EXPECT_EQ(page.FindKey("/Trans", 6), nullptr);
  Close(output);
  Tarvoni::CloseImportFile(pdf);
  EXPECT_EQ(Facts(output),
            "trans /Split 2.0 /V /O 1.5 True 7\n"
            "steps /NavNode /URI https://example.org/ 3.0 True /PrevPage\n");
}

// Transition keys whose values have another type than the key takes are
// left out, not copied: the written transition holds no value of a wrong
// type, and its keys of its own stay.
TEST_F(ImportPageTransitions, TransitionValuesOfAnotherTypeAreLeftOut) {
  const std::string source = Source(
      "wrong_types.pdf",
      BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R "
          "/Trans << /S (Split) /D /Long /Dm 1 /M [/O] /SS (big) /Di true /Custom 7 >> >>",
          Stream("", "0 0 1 rg 10 10 30 30 re f"),
      }));
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("wrong_types_out.pdf");
  EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  Close(output);
  Tarvoni::CloseImportFile(pdf);
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1])\n"
                                         "print(sorted(k for k in p.pages[0].obj.Trans.keys() if k != '/Type'))\n",
                                         output),
            "['/Custom']\n");
}

} // namespace
} // namespace import_page_transitions_test
