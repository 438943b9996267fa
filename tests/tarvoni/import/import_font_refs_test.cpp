// Font entries that lead to no font dictionary: the import goes on and the
// log says which kind of entry was wrong.
#include <gtest/gtest.h>

#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"

namespace import_font_refs_test {

using hand_made_files::OnePage;

class ImportFontRefsTest : public import_fixture::ImportDocumentTest {
 protected:
  ImportFontRefsTest() : ImportDocumentTest("font_refs_") {}
};

const char kField[] = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [10 10 100 30] >>";

TEST_F(ImportFontRefsTest, AFontEntryThatIsNoFontIsLogged) {
  struct TCase {
    const char* Name;
    const char* PageEntries;
    const char* CatalogEntries;
    const char* Message;
  };
  const TCase cases[] = {
      {"form", "/Annots [6 0 R]", "/AcroForm << /Fields [6 0 R] /DR << /Font << /Bad 5 0 R /Direct [1 2] >> >> >>",
       "Invalid reference to font dictionary!"},
      {"page", "/Resources << /Font << /F1 42 >> >>", "", "Error reading font object!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source = Source(std::string(c.Name) + ".pdf", OnePage(c.PageEntries, {{5, "42"}, {6, kField}}, c.CatalogEntries));
    ImportWhole(source, std::string(c.Name) + "_output.pdf", true);
    EXPECT_TRUE(Logged(c.Message));
  }
}

}  // namespace import_font_refs_test
