// Tagged files imported whole keep growing as tagged documents: new tags on
// imported and new pages, new annotations, links and fields join the tree
// that came with the file, several tagged files make one tree, and deleting
// annotations, fields and pages leaves it consistent. Every output passes
// the structure-tree checker (struct_tree_check.py, pikepdf) and poppler
// reads the new text under the new elements.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "tagged_source.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"
#include "test_requirements.h"

namespace import_structure_tagging_test {

using namespace Tarvoni;
using engineobj_test::RunTool;
using script_facts::Quote;

namespace {

constexpr std::int32_t kCp1252 = 2;

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

// The checker's fault lines; its last line counts what it walked.
struct TCheck {
  std::string Faults;
  std::int32_t Elements = 0;
};
TCheck CheckTree(const std::string& path) {
  const std::string out =
      RunTool("/usr/bin/python3 " TARVONI_TESTS_DIR "/tarvoni/api/struct_tree_check.py " + Quote(path) + " 2>&1");
  TCheck check;
  const std::size_t last = out.rfind("elements ");
  check.Faults = last == std::string::npos ? out : out.substr(0, last);
  if (last != std::string::npos) check.Elements = std::stoi(out.substr(last + 9));
  return check;
}

std::string StructText(const std::string& path) {
  return RunTool("pdfinfo -struct-text " + Quote(path) + " 2>/dev/null");
}

// The position of each text in the tree poppler prints, in order; npos for
// one it lacks.
bool InOrder(const std::string& tree, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& text : texts) {
    at = tree.find(text, at);
    if (at == std::string::npos) return false;
  }
  return true;
}

using tagged_source::TaggedDocument;

class ImportTagging : public import_fixture::ImportDocumentTest {
 protected:
  ImportTagging() : ImportDocumentTest("structure_tagging_") {}

  void ImportFile(const std::string& source) {
    ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf->ImportPDFFile(pdf->GetPageCount() + 1, 1.0, 1.0), 0) << pdf->GetErrorMessage();
    pdf->CloseImportFile();
  }
  void Text(std::int32_t tag, const char* text, double y) {
    ASSERT_EQ(pdf->OpenTagA(tag, "en", nullptr, nullptr), 0) << pdf->GetErrorMessage();
    ASSERT_EQ(pdf->WriteTextA(40, y, text), 0) << pdf->GetErrorMessage();
    ASSERT_EQ(pdf->CloseTag(), 0) << pdf->GetErrorMessage();
  }
  // A paragraph on an imported page, then a new page with a heading, a
  // paragraph, a note, a link inside a Link element and a text field.
  void AddTaggedContent(std::int32_t importedPage) {
    ASSERT_EQ(pdf->CreateStructureTree(), 0) << pdf->GetErrorMessage();
    ASSERT_EQ(pdf->EditPage(importedPage), 0) << pdf->GetErrorMessage();
    ASSERT_GE(pdf->SetFontA("Helvetica", 0, 10, false, kCp1252), 0);
    Text(btP, "Added to an imported page", 30);
    ASSERT_EQ(pdf->EndPage(), 0) << pdf->GetErrorMessage();
    // The new page is of A4 size, not of the format the imported pages left.
    ASSERT_EQ(pdf->SetPageFormat(1), 0);  // pfDIN_A4
    ASSERT_EQ(pdf->Append(), 0);
    ASSERT_GE(pdf->SetFontA("Helvetica", 0, 12, false, kCp1252), 0);
    Text(btH1, "New chapter heading", 700);
    Text(btP, "New chapter body", 670);
    ASSERT_GE(pdf->TextAnnotA(300, 700, 20, 20, "me", "a note", 0, false), 0) << pdf->GetErrorMessage();
    ASSERT_EQ(pdf->OpenTagA(btLink, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(pdf->WriteTextA(40, 640, "New chapter link"), 0);
    ASSERT_GE(pdf->WebLinkA(40, 640, 100, 14, "https://example.com/"), 0) << pdf->GetErrorMessage();
    ASSERT_EQ(pdf->CloseTag(), 0);
    ASSERT_GE(pdf->CreateTextField("reply", -1, false, 0, 40, 600, 150, 20), 0) << pdf->GetErrorMessage();
    ASSERT_EQ(pdf->EndPage(), 0) << pdf->GetErrorMessage();
  }
  // Every structure fact qpdf reads of the file.
  std::string Facts(const std::string& path) {
    return script_facts::FactsByFile(TARVONI_QPDF_STRUCTURE, script_facts::ListFileOfTest("structure_tagging_"),
                                     {path})
        .at(path);
  }
};

// The key the new page takes follows the imported keys, the new elements
// are written into the imported tree, and the new annotations hold keys of
// their own that lead back to their elements.
TEST_F(ImportTagging, NewTagsAndAnnotationsJoinAnImportedTree) {
  const std::string source = Source("page_source.pdf", TaggedDocument());
  const std::string output = Create("page.pdf");
  ImportFile(source);
  AddTaggedContent(1);
  Close(output);
  const TCheck check = CheckTree(output);
  EXPECT_EQ(check.Faults, "");
  EXPECT_EQ(check.Elements, 3 + 1 + 5);  // imported, on the imported page, on the new page
  const std::string facts = Facts(output);
  // The imported keys stay; the new page's key and the four new annotation
  // keys come after them.
  EXPECT_NE(facts.find("structparents 0 2 3\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("types /Document /Heading /Link /P /H1 /P /Annot /Link /Form\n"), std::string::npos)
      << facts;
  EXPECT_NE(facts.find("rolemap {\"/Heading\": \"/H1\"}\nclassmap /Wide\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("ids u:head\n"), std::string::npos) << facts;
  // The link of the file keeps its key; the note (its pop-up has none), the
  // new link and the field follow the new page's key.
  EXPECT_NE(facts.find("annots 1 4 -1 5 6\n"), std::string::npos) << facts;
  const std::string tree = StructText(output);
  EXPECT_TRUE(InOrder(tree, {"Added to an imported page", "New chapter heading", "New chapter body",
                             "New chapter link"}))
      << tree;
}

// Two tagged files give one tree: the second file's keys follow the first
// file's, every element of both is in it, and new content joins it.
TEST_F(ImportTagging, TwoTaggedFilesMakeOneTree) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  const std::string first = Corpus("pdf/annotations/pdfjs-annotation-caret-ink.pdf");
  const std::string second = Corpus("pdf/valid/qpdf-field-types.pdf");
  const std::string output = Create("two_files.pdf");
  ImportFile(first);
  ImportFile(second);
  AddTaggedContent(2);
  Close(output);
  const TCheck check = CheckTree(output);
  EXPECT_EQ(check.Faults, "");
  EXPECT_EQ(check.Elements, CheckTree(first).Elements + CheckTree(second).Elements + 6);
  const std::string tree = StructText(output);
  EXPECT_TRUE(InOrder(tree, {"Caret", "Ink", "Where", "Added to an imported page", "New chapter heading",
                             "New chapter link"}))
      << tree;
  EXPECT_EQ(RunTool("pdfinfo " + Quote(output) + " 2>/dev/null | grep Tagged"), "Tagged:          yes\n");
}

// A tagged file from the corpus imported whole, with new content: the
// same checks on a file the engine did not make.
TEST_F(ImportTagging, ACorpusFileTakesNewTaggedContent) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  const std::string output = Create("corpus.pdf");
  ImportFile(Corpus("pdf/valid/qpdf-field-types.pdf"));
  AddTaggedContent(1);
  Close(output);
  EXPECT_EQ(CheckTree(output).Faults, "");
  const std::string tree = StructText(output);
  EXPECT_TRUE(InOrder(tree, {"Where", "Added to an imported page", "New chapter heading", "New chapter body"}))
      << tree;
}

// Pages imported as forms drawn on the document's pages: the elements'
// marked content lies in the forms (/Stm), each form has its key.
TEST_F(ImportTagging, PagesImportedAsFormsKeepTheirTags) {
  const std::string source = Source("forms_source.pdf", TaggedDocument());
  pdf->SetImportFlags(import_fixture::kImportAll & ~0x80000000u);
  const std::string output = Create("forms.pdf");
  ImportFile(source);
  AddTaggedContent(1);
  Close(output);
  const TCheck check = CheckTree(output);
  EXPECT_EQ(check.Faults, "");
  EXPECT_EQ(check.Elements, 3 + 1 + 5);
  const std::string tree = StructText(output);
  EXPECT_TRUE(InOrder(tree, {"Added to an imported page", "New chapter heading"})) << tree;
  EXPECT_NE(engineobj_test::ReadFile(output).find("/Type/MCR/MCID 0"), std::string::npos);
}

// Damage in the tree: a parent tree whose node lists itself, marked content
// claimed twice or with an absurd identifier. The import reads each once,
// leaves out what leads nowhere and writes a consistent tree.
TEST_F(ImportTagging, DamagedTreesImportConsistently) {
  const struct {
    const char* name;
    std::string parentTree;
    std::string headingKids;
  } cases[] = {
      {"loop", "<< /Kids [30 0 R 30 0 R] /Nums [0 [22 0 R] 1 23 0 R 2 [23 0 R]] >>", "0"},
      {"claimed_twice", "<< /Nums [0 [22 0 R] 1 23 0 R 2 [23 0 R]] >>", "[0 0 << /Type /MCR /MCID 0 /Pg 4 0 R >>]"},
      {"huge_mcid", "<< /Nums [0 [22 0 R] 1 23 0 R 2 [23 0 R]] >>", "[0 2147483647 -4]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Source(std::string(c.name) + "_source.pdf", TaggedDocument("[22 0 R 23 0 R]", c.parentTree, c.headingKids));
    const std::string output = Create(std::string(c.name) + ".pdf");
    ImportFile(source);
    Close(output);
    EXPECT_EQ(CheckTree(output).Faults, "");
    EXPECT_NE(Facts(output).find("types /Document /Heading /Link\n"), std::string::npos) << Facts(output);
  }
}

// Deleting the imported link, a new annotation, a new field and a page
// keeps the tree: nothing leads to what is gone, the rest stays tagged.
TEST_F(ImportTagging, DeletingAnnotationsFieldsAndPagesKeepsTheTree) {
  const std::string source = Source("delete_source.pdf", TaggedDocument());
  const std::string output = Create("delete.pdf");
  ImportFile(source);
  AddTaggedContent(2);
  // Handles: 0 the imported link; then the note, the web link and the field.
  ASSERT_EQ(pdf->DeleteAnnotation(0), 0) << pdf->GetErrorMessage();
  ASSERT_EQ(pdf->DeleteAnnotation(1), 0) << pdf->GetErrorMessage();
  ASSERT_EQ(pdf->DeleteField(0), 0) << pdf->GetErrorMessage();
  EXPECT_TRUE(pdf->GetIsTaggingEnabled());
  ASSERT_EQ(pdf->DeletePage(1), 2);
  Close(output);
  EXPECT_EQ(CheckTree(output).Faults, "");
  const std::string facts = Facts(output);
  // The heading of the deleted page is gone; the imported Link element
  // keeps its marked content, the note's Annot element went with it.
  EXPECT_NE(facts.find("types /Document /Link /P /H1 /P /Link\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("annots 5\n"), std::string::npos) << facts;  // the web link's key
  EXPECT_TRUE(InOrder(StructText(output), {"Added to an imported page", "New chapter heading", "New chapter link"}));
}

// A tagged file of one page whose element of the type `type` shows `text`,
// with the file's role and class maps; the element is of the class /Box.
std::string MappedDocument(const std::string& type, const std::string& text, const std::string& roleMap,
                           const std::string& classMap) {
  const std::vector<ReaderTest::TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 20 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R /StructParents 0 "
          "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"},
      {5, import_fixture::Stream("", type + " << /MCID 0 >> BDC BT /F1 12 Tf 20 100 Td (" + text + ") Tj ET EMC")},
      {20, "<< /Type /StructTreeRoot /K 21 0 R /ParentTree << /Nums [0 [22 0 R]] >> /ParentTreeNextKey 1 "
           "/RoleMap " + roleMap + " /ClassMap " + classMap + " >>"},
      {21, "<< /Type /StructElem /S /Document /P 20 0 R /K [22 0 R] >>"},
      {22, "<< /Type /StructElem /S " + type + " /P 21 0 R /Pg 3 0 R /K 0 /C [/Box 0] >>"},
  };
  return ReaderTest::MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n");
}

// Two files whose maps give one custom type and one class other meanings
// keep both: the second file's type and class are renamed, its map entries
// written under the new names (a chain through the renamed type follows
// it); what both files mean alike is written once. Poppler reads the first
// element as a paragraph, the second as a heading.
TEST_F(ImportTagging, FilesWhoseMapsDisagreeKeepTheirMeanings) {
  const std::string first = Source("maps_first.pdf", MappedDocument("/MyPara", "Alpha body", "<< /MyPara /P /Aside /Note >>",
                                                                    "<< /Box << /O /Layout /Width 100 >> >>"));
  const std::string second =
      Source("maps_second.pdf", MappedDocument("/MyHead", "Beta heading", "<< /MyHead /MyPara /MyPara /H2 /Aside /Note >>",
                                               "<< /Box << /O /Layout /Width 300 >> >>"));
  const std::string output = Create("maps.pdf");
  ImportFile(first);
  ImportFile(second);
  Close(output);
  EXPECT_EQ(CheckTree(output).Faults, "");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1]); r=p.Root.StructTreeRoot\n"
      "rm={str(k):str(v) for k,v in r.RoleMap.items()}\n"
      "print(sorted(rm.items()))\n"
      "print(sorted((str(k),int(v.Width)) for k,v in r.ClassMap.items()))\n"
      "def std(t):\n"
      "  for _ in range(9): t=rm.get(t,t)\n"
      "  return t\n"
      "def kids(x): return list(x) if isinstance(x,pikepdf.Array) else [x]\n"
      "for d in kids(r.K):\n"
      "  for e in kids(d.K): print(str(e.S), std(str(e.S)), str(e.C[0]))\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output),
            "[('/Aside', '/Note'), ('/MyHead', '/MyPara_1'), ('/MyPara', '/P'), ('/MyPara_1', '/H2')]\n"
            "[('/Box', 100), ('/Box_1', 300)]\n"
            "/MyPara /P /Box\n"
            "/MyHead /H2 /Box_1\n");
  const std::string tree = StructText(output);
  EXPECT_TRUE(InOrder(tree, {"P (block)", "Alpha body", "H2 (block)", "Beta heading"})) << tree;
}

} // namespace
} // namespace import_structure_tagging_test
