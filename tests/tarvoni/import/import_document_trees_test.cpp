// The document-level trees of an import file come through whole: page
// labels keep keys of their own, name trees under keys of their own are
// kept under those keys, named pages and page templates come with the
// forms, document scripts follow the import of JavaScript actions, and
// bookmarks keep the structure elements they name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_document_trees_test {

using namespace Tarvoni;
using hand_made_files::Pike;
using import_fixture::kImportAll;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

class ImportDocumentTrees : public import_fixture::ImportDocumentTest {
 protected:
  ImportDocumentTrees() : ImportDocumentTest("import_document_trees_") {}
};

// Labels keep every key they have, also a single label that differs from
// the default numbering by such a key alone.
TEST_F(ImportDocumentTrees, PageLabelsKeepKeysOfTheirOwn) {
  const char* labels =
      "[(int(k), sorted((str(a), str(list(b)) if isinstance(b, pikepdf.Array) else str(b)) for a, b in v.items()))"
      " for k, v in pikepdf.NumberTree(pdf.Root.PageLabels).items()]";
  struct TCase {
    const char* Nums;
    const char* Labels;  // as pikepdf reads them from the source
  };
  const TCase cases[] = {
      {"0 << /Type /PageLabel /S /D /Own (mine) >> 1 << /S /r /St 3 /P (x-) /Note 7 >> 2 10 0 R",
       "[(0, [('/Own', 'mine'), ('/S', '/D'), ('/Type', '/PageLabel')]), "
       "(1, [('/Note', '7'), ('/P', 'x-'), ('/S', '/r'), ('/St', '3')]), "
       "(2, [('/Extra', '[1, 2]'), ('/S', '/A')])]\n"},
      {"0 << /S /D /Own (mine) >>", "[(0, [('/Own', 'mine'), ('/S', '/D')])]\n"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    const std::vector<TObject> objects = {
        {1, std::string("<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [") + c.Nums + "] >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
        {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
        {10, "<< /S /A /Extra [1 2] >>"},
    };
    const std::string name = "labels_" + std::to_string(n++);
    const std::string source = Source(name + ".pdf", MakePdf(objects));
    EXPECT_EQ(Pike(source, labels), c.Labels);
    EXPECT_EQ(Pike(ImportWhole(source, name + "_output.pdf"), labels), c.Labels) << c.Nums;
  }
}

// A bookmark's /SE leads to the element the structure tree import made of
// the element it named; the tree stays sound and poppler reads it.
TEST_F(ImportDocumentTrees, BookmarksKeepTheirStructureElements) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 20 0 R /Outlines 40 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /StructParents 0 >>"},
      {5, import_fixture::Stream("", "/H1 << /MCID 0 >> BDC 0 0 1 rg 10 10 50 50 re f EMC "
                                     "/P << /MCID 1 >> BDC 10 100 50 50 re f EMC")},
      {20, "<< /Type /StructTreeRoot /K 21 0 R /ParentTree << /Nums [0 [22 0 R 23 0 R]] >> /ParentTreeNextKey 1 >>"},
      {21, "<< /Type /StructElem /S /Document /P 20 0 R /K [22 0 R 23 0 R] >>"},
      {22, "<< /Type /StructElem /S /H1 /P 21 0 R /Pg 3 0 R /K 0 /T (Heading) >>"},
      {23, "<< /Type /StructElem /S /P /P 21 0 R /Pg 3 0 R /K 1 /T (Body) >>"},
      {40, "<< /Type /Outlines /First 41 0 R /Last 42 0 R /Count 2 >>"},
      {41, "<< /Title (To the heading) /Parent 40 0 R /Next 42 0 R /Dest [3 0 R /Fit] /SE 22 0 R >>"},
      {42, "<< /Title (To the body) /Parent 40 0 R /Prev 41 0 R /SE 23 0 R >>"},
  };
  const std::string source = Source("bookmarks.pdf", MakePdf(objects, "/Root 1 0 R", "%PDF-1.7\n"));
  const char* elements = "[(str(o.title), str(o.obj.SE.S), str(o.obj.SE.T)) for o in pdf.open_outline().root]";
  const std::string expected = Pike(source, elements);
  EXPECT_EQ(expected, "[('To the heading', '/H1', 'Heading'), ('To the body', '/P', 'Body')]\n");
  const std::string output = ImportWhole(source, "bookmarks_output.pdf");
  EXPECT_EQ(Pike(output, elements), expected);
  // The element a bookmark names is the one the tree holds.
  EXPECT_EQ(Pike(output, "[o.obj.SE.is_indirect and o.obj.SE.P.P.objgen == pdf.Root.StructTreeRoot.objgen"
                         " for o in pdf.open_outline().root]"),
            "[True, True]\n");
  const std::string faults = engineobj_test::RunTool("/usr/bin/python3 " TARVONI_TESTS_DIR
                                                     "/tarvoni/api/struct_tree_check.py " +
                                                     script_facts::Quote(output) + " 2>&1");
  EXPECT_EQ(faults.substr(0, faults.rfind("elements ")), "");
  const std::string text = engineobj_test::RunTool("pdfinfo -struct-text " + script_facts::Quote(output) + " 2>&1");
  EXPECT_NE(text.find("H1"), std::string::npos) << text;
}

} // namespace
} // namespace import_document_trees_test
