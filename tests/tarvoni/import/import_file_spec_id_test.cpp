// The file identifier of a file specification: two strings of at least
// sixteen bytes, or none.
#include <gtest/gtest.h>

#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "tarvoni/api/pdf_flat.h"

namespace import_file_spec_id_test {

using namespace Tarvoni;
using hand_made_files::OnePage;
using hand_made_files::Pike;

// Runs one import for each form of /ID: builds a one-page PDF whose embedded file specification
// carries it, imports the file and reads the entry back with pikepdf. The cases share the
// fixture's engine pointer, which is replaced after each round.
class ImportFileSpecIdTest : public import_fixture::ImportDocumentTest {
 protected:
  ImportFileSpecIdTest() : ImportDocumentTest("file_spec_id_") {}
};

TEST_F(ImportFileSpecIdTest, OnlyAnIdentifierOfTwoFullStringsIsKept) {
  const std::string full = "<00112233445566778899AABBCCDDEEFF>";
  struct TCase {
    std::string Id;
    const char* Written;  // the /ID of the output's file specification
  };
  // The second string of case two has 24 hex digits, so 12 bytes; one short string drops the pair
  // in either place. The last value is long enough but no array.
  const TCase cases[] = {
      {"[" + full + " <FFEEDDCCBBAA998877665544332211000102>]",
       "['00112233445566778899aabbccddeeff', 'ffeeddccbbaa998877665544332211000102']\n"},
      {"[" + full + " <FFEEDDCCBBAA998877665544>]", "None\n"},
      {"[" + full + "]", "None\n"},
      {"[<0011> " + full + "]", "None\n"},
      {"(" + std::string(32, 'x') + ")", "None\n"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    const std::string name = "id_" + std::to_string(n++);
    const std::string source = Source(
        name + ".pdf", OnePage("", {{5, "<< /Type /Filespec /F (a.txt) /ID " + c.Id + " >>"}},
                               "/Names << /EmbeddedFiles << /Names [(a) 5 0 R] >> >>"));
    const std::string output = ImportWhole(source, name + "_output.pdf", true);
    // A missing /ID comes back as None, which the lambda must not iterate over.
    EXPECT_EQ(Pike(output, "(lambda i: i if i is None else [bytes(s).hex() for s in i])"
                           "(pikepdf.NameTree(pdf.Root.Names.EmbeddedFiles)['a'].get('/ID'))"),
              c.Written);
    // The import flags are set on an instance, so the new one needs them again.
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, import_fixture::kImportAll);
  }
}

}  // namespace import_file_spec_id_test
