// A document the engine writes with bookmarks, links, named destinations,
// page labels, form fields, annotations, a layer, attachments, document
// JavaScript and tags, imported whole into a new document: qpdf reads the
// same navigation, annotations, fields, layers and structure in both, pdftk
// lists the same fields, poppler and MuPDF the same attachments, tags and
// bookmarks, and every page draws the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "rendered_page.h"
#include "script_facts.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

namespace import_engine_document_test {

using namespace Tarvoni;
using engineobj_test::RunTool;
using script_facts::Quote;

namespace {

// Builds a three-page document straight through CPDF, imports it with the fixture's ImportWhole,
// and compares what outside tools say about both files. The source acts as its own expected
// result: each tool runs on source and output, and the two answers must match. A few fixed strings
// and counts are checked on the source first, because two empty answers would match as well. The
// writer has to finish and close its file before the import or a tool can read it.
constexpr std::int32_t kCp1252 = 2;
// The lowest byte is red and the third byte is blue, so 0x00FFFF is red plus green, which gives
// yellow.
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kYellow = 0x00FFFF;
constexpr std::int32_t kFill = 3;  // fill mode of Rectangle

// Writes the document; a step that fails fails the test.
void WriteEngineDocument(const std::string& path) {
  CPDF doc;
  // These CPDF calls report success as 0, while calls that create an object return a handle, where
  // 0 is valid and a negative number is an error. Hence the mix of EQ and GE checks below.
  ASSERT_EQ(doc.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(doc.CreateStructureTree(), 0);
  // One layer is created here and its handle is reused on all three pages. The check for a
  // negative handle matters because BeginLayer gets it cast to unsigned.
  const std::int32_t layer = doc.CreateOCGA("Notes", true, true, 0);
  ASSERT_GE(layer, 0) << doc.GetErrorMessage();
  for (int p = 1; p <= 3; ++p) {
    ASSERT_EQ(doc.Append(), 0);
    ASSERT_GE(doc.SetFontA("Helvetica", 0, 14, false, kCp1252), 0);
    ASSERT_EQ(doc.OpenTagA(btH1, "en", nullptr, nullptr), 0) << doc.GetErrorMessage();
    const std::string heading = "Chapter " + std::to_string(p);
    ASSERT_EQ(doc.WriteTextA(50, 750, heading.c_str()), 0);
    ASSERT_EQ(doc.CloseTag(), 0);
    ASSERT_EQ(doc.OpenTagA(btP, "en", nullptr, nullptr), 0);
    ASSERT_EQ(doc.WriteTextA(50, 720, "Body text of the page."), 0);
    ASSERT_EQ(doc.CloseTag(), 0);
    // A layer with a filled box.
    ASSERT_EQ(doc.BeginLayer(static_cast<std::uint32_t>(layer)), 0) << doc.GetErrorMessage();
    ASSERT_EQ(doc.SetFillColor(kYellow), 0);
    ASSERT_EQ(doc.Rectangle(400, 600, 120, 80, kFill), 0);
    ASSERT_EQ(doc.EndLayer(), 0);
    // Links to the next page (the last to the first) and to the web.
    EXPECT_GE(doc.PageLink(50, 650, 120, 20, p % 3 + 1), 0) << doc.GetErrorMessage();
    EXPECT_GE(doc.WebLinkA(200, 650, 120, 20, "https://example.com/"), 0);
    EXPECT_GE(doc.TextAnnotA(300, 500, 20, 20, "Ann", "A note", 0, false), 0);
    // The first argument is true on page 2 alone, so the pages exercise both variants of the call.
    EXPECT_GE(doc.CircleOrSquareAnnotA(p == 2, 50, 300, 100, 60, 2, kBlue, kRed, 0, "Ann", "Shape", "Outlined"), 0);
    EXPECT_GE(doc.HighlightAnnotA(4 /* highlight */, 50, 720, 150, 14, kYellow, "Ann", "Mark", "Highlighted"), 0);
    // Page 1 alone carries form fields: one text field, one check box and one combo box, the three
    // records the test later expects from pdftk.
    if (p == 1) {
      const std::int32_t name = doc.CreateTextField("name", -1, false, 0, 50, 550, 200, 20);
      ASSERT_GE(name, 0) << doc.GetErrorMessage();
      EXPECT_EQ(doc.SetTextFieldValueA(name, "Alice", "", 0), 0);
      EXPECT_GE(doc.CreateCheckBox("agree", "Yes", true, -1, 50, 500, 15, 15), 0);
      const std::int32_t combo = doc.CreateComboBox("colour", false, -1, 50, 450, 120, 20);
      ASSERT_GE(combo, 0);
      EXPECT_EQ(doc.AddValToChoiceFieldA(combo, "r", "Red", false), 0);
      EXPECT_EQ(doc.AddValToChoiceFieldA(combo, "g", "Green", true), 0);
    }
    ASSERT_EQ(doc.EndPageEx("EndPage", true), 0) << doc.GetErrorMessage();
  }
  // The returned handle becomes the parent of "Second", so the outline has a nested level as well
  // as two top-level entries.
  const std::int32_t top = doc.AddBookmarkA("Start", -1, 1, true);
  ASSERT_GE(top, 0);
  EXPECT_GE(doc.AddBookmarkA("Second", top, 2, false), 0);
  EXPECT_GE(doc.AddBookmarkA("Third", -1, 3, false), 0);
  EXPECT_GE(doc.CreateNamedDestA("middle", 2, 1, 0, 0, 0, 0), 0);
  EXPECT_GE(doc.AddPageLabelA(1, 2, "", 1), 0);
  EXPECT_GE(doc.AddPageLabelA(2, 0, "P-", 1), 0);
  static const char kData[] = "attached bytes";
  // sizeof counts the terminating zero, so 15 - 1 passes the 14 bytes of text.
  EXPECT_GE(doc.AttachFileExA(kData, sizeof(kData) - 1, "data.bin", "Data", false), 0);
  EXPECT_GE(doc.AttachFileExA("second", 6, "second.txt", "Text", true), 0);
  EXPECT_GE(doc.AddJavaScriptA("init", "app.alert(1);"), 0);
  ASSERT_EQ(doc.CloseFile(), 0) << doc.GetErrorMessage();
  std::string report;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
}

// What pdftk lists of the fields: name, type and value, sorted.
std::vector<std::string> PdftkFields(const std::string& file) {
  // Errors are discarded, so a pdftk that fails yields an empty list; callers must check the
  // number of records.
  std::istringstream in(RunTool("pdftk " + Quote(file) + " dump_data_fields_utf8 2>/dev/null"));
  std::vector<std::string> records;
  for (std::string line; std::getline(in, line);) {
    // Each "---" opens a record, and lines before the first one are ignored because there is no
    // record to add them to.
    if (line == "---") records.emplace_back();
    else if (!records.empty() && (line.rfind("FieldName:", 0) == 0 || line.rfind("FieldType:", 0) == 0 ||
                                  line.rfind("FieldValue:", 0) == 0 || line.rfind("FieldStateOption:", 0) == 0))
      records.back() += line + "\n";
  }
  // Sorting makes the comparison independent of the order in which the fields are listed; lines
  // inside a record keep pdftk's order.
  std::sort(records.begin(), records.end());
  return records;
}

class ImportEngineDocument : public import_fixture::ImportDocumentTest {
 protected:
  ImportEngineDocument() : ImportDocumentTest("engine_doc_") {}
};

TEST_F(ImportEngineDocument, EveryInteractiveObjectSurvivesAWholeImport) {
  const std::string source = Path("source.pdf");
  WriteEngineDocument(source);
  // A failed ASSERT in the writer returns from that function only, so the test has to stop here
  // itself.
  if (HasFatalFailure()) return;
  const std::string output = ImportWhole(source, "output.pdf", true);
  struct Script {
    const char* path;
    const char* what;
  } scripts[] = {
      {TARVONI_QPDF_NAVIGATION, "navigation"}, {TARVONI_QPDF_ANNOTATIONS, "annotations"},
      {TARVONI_QPDF_LAYERS, "layers"},         {TARVONI_QPDF_STRUCTURE, "structure"},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.what);
    // Each script gets a list file name of its own, such as "engine_doc_layers", and reads both
    // documents in one run.
    const auto facts = script_facts::FactsByFile(s.path, script_facts::ListFileOfTest(std::string("engine_doc_") + s.what),
                                                 {source, output});
    // Both keys are checked before at(), which throws when a key is missing.
    ASSERT_EQ(facts.count(source), 1u);
    ASSERT_EQ(facts.count(output), 1u);
    EXPECT_FALSE(facts.at(source).empty());
    EXPECT_EQ(facts.at(output), facts.at(source));
  }
  // Poppler and MuPDF list the same attachments, tags and bookmarks.
  struct Listing {
    // The quoted file name goes between the two parts, as in mutool show 'file' outline.
    const char* before;
    const char* after;
    // Text the source's listing must contain, which catches a tool that printed nothing.
    const char* shows;
  } listings[] = {
      {"pdfdetach -list ", "", "2: second.txt"},
      {"pdfinfo -struct-text ", "", "\"Chapter 3\""},
      {"mutool show ", " outline", "\"Second\""},
  };
  for (const Listing& l : listings) {
    SCOPED_TRACE(l.before);
    auto run = [&](const std::string& file) { return RunTool(l.before + Quote(file) + l.after + " 2>/dev/null"); };
    const std::string listed = run(source);
    EXPECT_NE(listed.find(l.shows), std::string::npos) << listed;
    EXPECT_EQ(run(output), listed);
  }
  const std::vector<std::string> fields = PdftkFields(source);
  EXPECT_EQ(fields.size(), 3u);
  EXPECT_EQ(PdftkFields(output), fields);
  const std::vector<rendered_page::Raster> before = rendered_page::RenderPages(source, 3, 50);
  const std::vector<rendered_page::Raster> after = rendered_page::RenderPages(output, 3, 50);
  for (std::size_t p = 0; p < 3; ++p) {
    // A page that was not drawn would make the pixel comparison below meaningless.
    ASSERT_GT(before[p].width, 0) << "page " << p + 1;
    EXPECT_EQ(rendered_page::DifferentPixels(before[p], after[p]), 0) << "page " << p + 1;
  }
}

} // namespace
} // namespace import_engine_document_test
