// Pages imported as templates: the form XObject that draws the page keeps
// the page's keys that a form can hold, and every page box reaches no
// further than the media box, whichever import route made the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "tarvoni/api/pdf_flat.h"

namespace import_page_template_test {

using namespace Tarvoni;
using hand_made_files::OnePage;
using hand_made_files::Pike;

class ImportPageTemplateTest : public import_fixture::ImportDocumentTest {
 protected:
  ImportPageTemplateTest() : ImportDocumentTest("page_template_") {}
};

// Keys of a form and keys of no known meaning, beside keys that belong to
// a page only.
const char kPageKeys[] =
    "/Metadata 5 0 R /PieceInfo << /Tool << /LastModified (D:20200101) /Private 7 >> >> "
    "/LastModified (D:20210202) /MyKey [1 (two)] /Dur 3 /Tabs /R /UserUnit 2 /Group << /S /Transparency >>";

TEST_F(ImportPageTemplateTest, TheFormOfAPageKeepsItsKeysButThePageOnlyOnes) {
  const std::string source = Source(
      "keys.pdf",
      OnePage(kPageKeys, {{5, import_fixture::Stream("/Type /Metadata /Subtype /XML", "<x:xmpmeta/>")}}));
  struct TRoute {
    const char* Name;
    std::function<void()> Import;
  };
  const TRoute routes[] = {
      {"import_page",
       [&] {
         ASSERT_EQ(Append(pdf), 1);
         const std::int32_t tpl = ImportPage(pdf, 1);
         ASSERT_GE(tpl, 0);
         ASSERT_EQ(pdf->PlaceTemplate(tpl, 0, 0, 200, 200), 0);
         ASSERT_EQ(EndPage(pdf), 1);
       }},
      {"import_file",
       [&] {
         SetImportFlags(pdf, import_fixture::kImportAll & 0x0FFFFFFFu);
         ASSERT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
       }},
  };
  for (const TRoute& route : routes) {
    SCOPED_TRACE(route.Name);
    SetImportFlags(pdf, import_fixture::kImportAll);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string(route.Name) + ".pdf");
    route.Import();
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(Pike(output, "(lambda f: (bytes(f.Metadata.read_bytes()), int(f.PieceInfo.Tool.Private), "
                           "str(f.LastModified), int(f.MyKey[0]), str(f.MyKey[1]), str(f.Group.S), "
                           "sorted(k for k in ('/Dur', '/Tabs', '/UserUnit') if k in f)))"
                           "(next(v for k, v in pdf.pages[0].Resources.XObject.items()))"),
              "(b'<x:xmpmeta/>', 7, 'D:20210202', 1, 'two', '/Transparency', [])\n");
  }
}

// ImportPage and ImportPageEx begin a new template each time, also for a
// page imported before: each handle draws a form of its own.
TEST_F(ImportPageTemplateTest, EverySinglePageImportMakesATemplateOfItsOwn) {
  const std::string source = Source("again.pdf", OnePage(""));
  SetImportFlags(pdf, import_fixture::kImportAll & 0x0FFFFFFFu);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("again.pdf");
  const std::int32_t first = ImportPage(pdf, 1);
  const std::int32_t second = ImportPage(pdf, 1);
  const std::int32_t third = ImportPageEx(pdf, 1, 1.0, 1.0);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_GE(third, 0);
  ASSERT_EQ(Append(pdf), 1);
  // Into the open page as a template: a fourth one, drawn on the page.
  const std::int32_t fourth = ImportPageEx(pdf, 1, 1.0, 1.0);
  ASSERT_GE(fourth, 0);
  EXPECT_EQ(std::set<std::int32_t>({first, second, third, fourth}).size(), 4u);
  for (std::int32_t tpl : {first, second, third}) {
    ASSERT_EQ(pdf->PlaceTemplate(tpl, 0, 0, 100, 100), 0);
  }
  ASSERT_EQ(EndPage(pdf), 1);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(Pike(output, "len(set(v.objgen for k, v in pdf.pages[0].Resources.XObject.items()))"), "4\n");
}

TEST_F(ImportPageTemplateTest, PageBoxesAreClippedToTheMediaBox) {
  // A crop box beyond the media box on three sides, a trim box beyond it
  // on two, a bleed box wholly outside it.
  const std::string source =
      Source("boxes.pdf", OnePage("/CropBox [-10 -20 300 150] /TrimBox [5 5 250 250] /BleedBox [0 300 200 400]"));
  struct TRoute {
    const char* Name;
    std::uint32_t Flags;
    std::function<void()> Import;
  };
  const auto importFile = [&] { ASSERT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1); };
  const TRoute routes[] = {
      {"as_page", import_fixture::kImportAll, importFile},
      {"as_template", import_fixture::kImportAll & 0x0FFFFFFFu, importFile},
      {"into_open_page", import_fixture::kImportAll & 0x0FFFFFFFu,
       [&] {
         ASSERT_EQ(Append(pdf), 1);
         ASSERT_GE(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
         ASSERT_EQ(EndPage(pdf), 1);
       }},
  };
  for (const TRoute& route : routes) {
    SCOPED_TRACE(route.Name);
    SetImportFlags(pdf, route.Flags);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string("boxes_") + route.Name + ".pdf");
    route.Import();
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(Pike(output, "(lambda p: ([float(v) for v in p.CropBox], [float(v) for v in p.TrimBox], "
                           "'/BleedBox' in p))(pdf.pages[0].obj)"),
              "([0.0, 0.0, 200.0, 150.0], [5.0, 5.0, 200.0, 200.0], False)\n");
  }
}

}  // namespace import_page_template_test
