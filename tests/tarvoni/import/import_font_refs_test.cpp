// Font entries that lead to no font dictionary: the import goes on and the
// log says which kind of entry was wrong.
#include <gtest/gtest.h>

#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "tarvoni/api/render_util.h"

namespace import_font_refs_test {

using hand_made_files::OnePage;
using hand_made_files::Pike;

// Source, Create, Close, ImportWhole, Logged and the pdf handle are inherited; the fixture adds
// nothing but the name it hands to its base.
class ImportFontRefsTest : public import_fixture::ImportDocumentTest {
 protected:
  ImportFontRefsTest() : ImportDocumentTest("font_refs_") {}
};

// Field and widget share one dictionary, so object 6 can stand in the page's /Annots and in the
// form's /Fields alike. It has no /DA and so names no font itself.
const char kField[] = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [10 10 100 30] >>";

TEST_F(ImportFontRefsTest, AFontEntryThatIsNoFontIsLogged) {
  struct TCase {
    const char* Name;
    const char* PageEntries;
    const char* CatalogEntries;
    const char* Message;
  };
  // Object 5 is the number 42, so /Bad 5 0 R is a well-formed reference that ends at no
  // dictionary, while /Direct holds an array in place. The page case puts the number straight into
  // the page's own resources and expects a different message. The last case repeats the bad
  // reference under /Helv, so that name must not hide the error.
  const TCase cases[] = {
      {"form", "/Annots [6 0 R]", "/AcroForm << /Fields [6 0 R] /DR << /Font << /Bad 5 0 R /Direct [1 2] >> >> >>",
       "Invalid reference to font dictionary!"},
      {"page", "/Resources << /Font << /F1 42 >> >>", "", "Error reading font object!"},
      {"form_helv", "/Annots [6 0 R]", "/AcroForm << /Fields [6 0 R] /DR << /Font << /Helv 5 0 R >> >> >>",
       "Invalid reference to font dictionary!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source = Source(std::string(c.Name) + ".pdf", OnePage(c.PageEntries, {{5, "42"}, {6, kField}}, c.CatalogEntries));
    ImportWhole(source, std::string(c.Name) + "_output.pdf", true);
    EXPECT_TRUE(Logged(c.Message));
  }
}

// Every font of the form's default resources comes in under its own name,
// whether written in place, of a subtype the font import reads as a simple
// font, or named /Helv: /DR lists it, and a value set anew is drawn in it.
TEST_F(ImportFontRefsTest, EveryFontOfTheFormsResourcesKeepsItsName) {
  struct TCase {
    const char* Name;
    const char* Resource;  // without slash
    const char* FontEntry;
    const char* BaseFont;
  };
  // Objects 7 to 9 are defined below. In helv_times and zadb_courier the resource name and the
  // base font disagree on purpose: a font chosen by its name instead of its dictionary would fail
  // the /BaseFont checks.
  const TCase cases[] = {
      {"in_place", "F1", "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>", "/Courier"},
      {"foreign_subtype", "F1", "7 0 R", "/Courier"},
      {"helv_times", "Helv", "8 0 R", "/Times-Roman"},
      {"zadb_courier", "ZaDb", "7 0 R", "/Courier"},
      {"helv_helvetica", "Helv", "9 0 R", "/Helvetica"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string resource = c.Resource;
    // The rectangle is 180 by 50 units, room for the word at 30 points, and 0 g paints it black
    // for the pixel count below.
    const std::string field = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [10 10 190 60] /DA (/" +
                              resource + " 30 Tf 0 g) >>";
    const std::string source = Source(
        std::string("dr_") + c.Name + ".pdf",
        OnePage("/Annots [6 0 R]",
                {{6, field},
                 {7, "<< /Type /Font /Subtype /Foo /BaseFont /Courier >>"},
                 {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"},
                 {9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}},
                "/AcroForm << /Fields [6 0 R] /DR << /Font << /" + resource + " " + c.FontEntry + " >> >> >>"));
    ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string("dr_") + c.Name + "_output.pdf");
    EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    const std::int32_t handle = Tarvoni::FindFieldA(pdf, "name");
    ASSERT_GE(handle, 0);
    // The source field has neither /V nor /AP, so the appearance examined below stems from this
    // call.
    EXPECT_EQ(Tarvoni::SetTextFieldValueA(pdf, handle, "Drawn", "", 0), 1);
    Close(output);
    Tarvoni::CloseImportFile(pdf);
    EXPECT_EQ(Pike(output, "pdf.Root.AcroForm.DR.Font['/" + resource + "'].BaseFont"), std::string(c.BaseFont) + "\n");
    // The printed list must hold exactly one entry, so a second font in the appearance's resources
    // fails too.
    EXPECT_EQ(Pike(output, "sorted(str(f.BaseFont) for k, f in pdf.pages[0].Annots[0].AP.N.Resources.Font.items())"),
              "['" + std::string(c.BaseFont) + "']\n");
    EXPECT_NE(engineobj_test::RunTool("pdftotext -raw '" + output + "' -").find("Drawn"), std::string::npos);
    // Extracted text alone does not prove visible glyphs, so the page is also rendered and its
    // dark pixels counted.
    const engineobj_test::GrayPage page = engineobj_test::RenderGray(output, 1, "font_refs_dr_render");
    int dark = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.Dark(x, y)) ++dark;
    EXPECT_GT(dark, 100);
  }
}

}  // namespace import_font_refs_test
