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

} // namespace
} // namespace import_document_trees_test
