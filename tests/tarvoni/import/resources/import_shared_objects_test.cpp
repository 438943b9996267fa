// Objects that merged files hold alike are written once: equal font
// encodings always.
#include <gtest/gtest.h>

#include <string>

#include "../import_fixture.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_shared_objects_test {

using namespace Tarvoni;
using import_fixture::Stream;
using ReaderTest::MakePdf;

namespace {

class ImportSharedObjects : public import_fixture::ImportDocumentTest {
 protected:
  ImportSharedObjects() : ImportDocumentTest("shared_objects_") {}

  void ImportFile(const std::string& source) {
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    EXPECT_GT(ImportPDFFile(pdf, pdf->GetPageCount() + 1, 1.0, 1.0), 0);
    CloseImportFile(pdf);
  }
};

// One page showing text in a font whose encoding object has the differences.
std::string EncodedPage(const std::string& differences) {
  return MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>"},
      {4, Stream("", "BT /F1 12 Tf 10 50 Td (AB) Tj ET")},
      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 6 0 R >>"},
      {6, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences " + differences + " >>"},
  });
}

// Without duplicate checking, three files whose fonts carry two distinct
// encodings give two encoding objects.
TEST_F(ImportSharedObjects, EqualEncodingsOfMergedFilesAreOneObject) {
  const std::string output = Create("encodings.pdf");
  ImportFile(Source("enc_a.pdf", EncodedPage("[65 /B /A]")));
  ImportFile(Source("enc_b.pdf", EncodedPage("[65 /B /A]")));
  ImportFile(Source("enc_c.pdf", EncodedPage("[65 /C]")));
  Close(output);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "e=[pg.Resources.Font[list(pg.Resources.Font.keys())[0]].Encoding for pg in p.pages]\n"
      "print([x.objgen==e[0].objgen for x in e], [[int(d) if isinstance(d,int) else str(d) for d in x.Differences] "
      "for x in e])\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output),
            "[True, True, False] [[65, '/B', '/A'], [65, '/B', '/A'], [65, '/C']]\n");
}

} // namespace
} // namespace import_shared_objects_test
