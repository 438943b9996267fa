// Objects that merged files hold alike are written once: equal font
// encodings always, and under duplicate checking equal forms whose
// resources differ without naming one resource two ways (the one form
// then lists the resources of both).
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

// Without duplicate checking, four files whose fonts carry two distinct
// encodings give two encoding objects; differences given in descending
// order are written ascending and equal those given so.
TEST_F(ImportSharedObjects, EqualEncodingsOfMergedFilesAreOneObject) {
  const std::string output = Create("encodings.pdf");
  ImportFile(Source("enc_a.pdf", EncodedPage("[65 /B /A 70 /F]")));
  ImportFile(Source("enc_b.pdf", EncodedPage("[65 /B /A 70 /F]")));
  ImportFile(Source("enc_c.pdf", EncodedPage("[65 /C]")));
  ImportFile(Source("enc_d.pdf", EncodedPage("[70 /F 65 /B /A]")));
  Close(output);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "e=[pg.Resources.Font[list(pg.Resources.Font.keys())[0]].Encoding for pg in p.pages]\n"
      "print([x.objgen==e[0].objgen for x in e], [[int(d) if isinstance(d,int) else str(d) for d in x.Differences] "
      "for x in e])\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output),
            "[True, True, False, True] [[65, '/B', '/A', 70, '/F'], [65, '/B', '/A', 70, '/F'], [65, '/C'], "
            "[65, '/B', '/A', 70, '/F']]\n");
}

// Three pages drawing forms of equal content and box: the second form
// names a font beside the first one's graphics state, the third a graphics
// state of its own under the first one's name.
TEST_F(ImportSharedObjects, EqualFormsWithResourcesThatAgreeAreOneForm) {
  SetImportFlags2(pdf, 0x10);  // if2DuplicateCheck
  const std::string form = "/GS0 gs 0 0 1 rg 0 0 50 50 re f";
  const std::string source = Source(
      "forms.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 100 100] >>"},
          {3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /XObject << /Fm0 10 0 R >> >> >>"},
          {4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /XObject << /Fm0 11 0 R >> >> >>"},
          {5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /XObject << /Fm0 12 0 R >> >> >>"},
          {6, Stream("", "/Fm0 Do")},
          {10, Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /ExtGState << /GS0 20 0 R >> >>",
                      form)},
          {11, Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /ExtGState << /GS0 20 0 R >> "
                      "/Font << /F1 22 0 R >> >>",
                      form)},
          {12, Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /ExtGState << /GS0 21 0 R >> >>",
                      form)},
          {20, "<< /Type /ExtGState /ca 0.5 >>"},
          {21, "<< /Type /ExtGState /ca 0.25 >>"},
          {22, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      }));
  const std::string output = Create("forms_out.pdf");
  ImportFile(source);
  Close(output);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "f=[pg.Resources.XObject.Fm0 for pg in p.pages]\n"
      "print(f[0].objgen==f[1].objgen, f[0].objgen==f[2].objgen)\n"
      "for x in (f[0],f[2]): print(sorted(set(x.Resources.keys())-{'/ProcSet'}), float(x.Resources.ExtGState.GS0.ca), "
      "x.read_bytes().decode())\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output),
            "True False\n"
            "['/ExtGState', '/Font'] 0.5 " + form + "\n"
            "['/ExtGState'] 0.25 " + form + "\n");
}

} // namespace
} // namespace import_shared_objects_test
