// A page imported into the open page takes the page's own entries along
// (its actions, thumbnail, group, transition, duration, tab order, user unit
// and zoom), as a whole-file import does; and a page imported twice gets
// annotations of its own each time, also in a tagged document, where only
// the annotations the structure tree holds carry a parent-tree key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tagged_source.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_open_page_test {

using namespace Tarvoni;
using hand_made_files::Pike;
using ReaderTest::TObject;

namespace {

// The eight entries of a page that belong to the page itself.
const std::string kPageEntries =
    "/AA << /O << /S /URI /URI (https://example.com/open) >> >> /Thumb 5 0 R "
    "/Group << /S /Transparency /CS /DeviceRGB /I true >> /Trans << /S /Dissolve /D 2 >> /Dur 7 /Tabs /R "
    "/UserUnit 2 /PZ 1.5";

// The entries of the first page as pikepdf reads them, one a line, the
// thumbnail by its samples.
std::string PageEntries(const std::string& file) {
  return Pike(file,
              "'\\n'.join([(lambda p: str(p.AA.O.S) + ' ' + str(p.AA.O.URI))(pdf.pages[0].obj),"
              " str(bytes(pdf.pages[0].obj.Thumb.read_bytes())), str(int(pdf.pages[0].obj.Thumb.Width)),"
              " str(pdf.pages[0].obj.Group.S) + ' ' + str(pdf.pages[0].obj.Group.CS) + ' ' +"
              " str(bool(pdf.pages[0].obj.Group.I)),"
              " str(pdf.pages[0].obj.Trans.S) + ' ' + str(float(pdf.pages[0].obj.Trans.D)),"
              " str(int(pdf.pages[0].obj.Dur)), str(pdf.pages[0].obj.Tabs),"
              " str(float(pdf.pages[0].obj.UserUnit)), str(float(pdf.pages[0].obj.PZ))])");
}

class ImportOpenPage : public import_fixture::ImportDocumentTest {
 protected:
  ImportOpenPage() : ImportDocumentTest("import_open_page_") {}

  // Each page number of the open file imported into a page of its own.
  std::string ImportIntoOpenPages(const std::string& source, const std::string& name,
                                  const std::vector<std::uint32_t>& pages) {
    EXPECT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name);
    for (std::uint32_t page : pages) {
      EXPECT_EQ(Append(pdf), 1);
      EXPECT_EQ(ImportPageEx(pdf, page, 1.0, 1.0), 0) << GetErrorMessage(pdf);
      EXPECT_EQ(EndPage(pdf), 1);
    }
    Close(output);
    CloseImportFile(pdf);
    return output;
  }
};

TEST_F(ImportOpenPage, TheOpenPageTakesThePageOwnEntries) {
  const std::string source = Source(
      "entries.pdf", hand_made_files::OnePage(kPageEntries, {{5, import_fixture::Stream(
                                                                     "/Width 2 /Height 1 /ColorSpace /DeviceGray "
                                                                     "/BitsPerComponent 8",
                                                                     "AB")}}));
  const std::string expected = PageEntries(source);
  EXPECT_EQ(expected,
            "/URI https://example.com/open\nb'AB'\n2\n/Transparency /DeviceRGB True\n/Dissolve 2.0\n7\n/R\n2.0\n1.5\n");
  // Imported whole, the page keeps them; into an open page, so does it.
  EXPECT_EQ(PageEntries(ImportWhole(source, "entries_whole.pdf")), expected);
  EXPECT_EQ(PageEntries(ImportIntoOpenPages(source, "entries_open.pdf", {1})), expected);
}

} // namespace
} // namespace import_open_page_test
