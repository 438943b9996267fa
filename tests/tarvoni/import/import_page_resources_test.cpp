// Resources of imported pages that the engine cannot read as they stand: a
// soft mask without its transparency group is kept as the file has it, with
// the log entry that names the fault; a tiling pattern of an unknown tiling
// type is read as the fastest tiling (type 3); an XObject of no known kind is
// left out.
#include <gtest/gtest.h>

#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"

namespace import_page_resources_test {

namespace {

using import_fixture::Stream;

class ImportPageResources : public import_fixture::ImportDocumentTest {
 protected:
  ImportPageResources() : ImportDocumentTest("page_resources_") {}
};

TEST_F(ImportPageResources, DamagedResourcesAreReadAsFarAsTheyCanBe) {
  const struct {
    const char* Name;
    std::string Resources;
    std::string Message;
    std::string Facts;
  } cases[] = {
      {"mask", "/ExtGState << /G1 << /SMask << /S /Luminosity >> >> >>", "Missing transparency group in soft mask!",
       "/Luminosity\n"},
      {"tiling", "/Pattern << /P1 5 0 R >>", "", "3\n"},
  };
  const char* facts[] = {"pdf.pages[0].Resources.ExtGState.G1.SMask.S",
                         "pdf.pages[0].Resources.Pattern.P1.TilingType"};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Tarvoni::DeletePDF(pdf);
    pdf = Tarvoni::NewPDF();
    Tarvoni::SetImportFlags(pdf, import_fixture::kImportAll);
    const std::string source = Source(std::string(c.Name) + ".pdf", hand_made_files::OnePage("/Resources << " + c.Resources + " >>", {
        {5, Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 7 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                   "/Resources << >>", "0 g 0 0 5 5 re f")}}));
    const std::string output = ImportWhole(source, std::string(c.Name) + "_out.pdf");
    if (!c.Message.empty()) {
      EXPECT_TRUE(Logged(c.Message));
    }
    EXPECT_EQ(hand_made_files::Pike(output, facts[i++]), c.Facts);
  }
}

// An XObject that says it is no image, form or PostScript XObject (or says
// nothing) cannot be drawn: it is left out with a log entry, while the page
// keeps the rest of its resources and its content, as readers show it.
TEST_F(ImportPageResources, XObjectsOfNoKnownKindAreLeftOut) {
  Tarvoni::SetImportFlags(pdf, import_fixture::kImportAll);
  const std::string source = Source("xobject_kinds.pdf", hand_made_files::OnePage(
      "/Resources << /XObject << /None 5 0 R /Foo 6 0 R /Good 7 0 R >> >>", {
          {5, Stream("/BBox [0 0 10 10]", "0 g 0 0 5 5 re f")},
          {6, Stream("/Subtype /Foo /BBox [0 0 10 10]", "0 g 0 0 5 5 re f")},
          {7, Stream("/Subtype /Form /BBox [0 0 10 10]", "0 g 0 0 5 5 re f")}}));
  const std::string output = ImportWhole(source, "xobject_kinds_out.pdf");
  EXPECT_TRUE(Logged("A resource cannot be imported, it is left out!"));
  EXPECT_EQ(hand_made_files::Pike(output, "sorted(pdf.pages[0].Resources.XObject.keys()), len(pdf.pages)"),
            "['/Good'] 1\n");
}

// A form's /Name (an old key some producers still write) comes along as
// the name it is.
TEST_F(ImportPageResources, AFormKeepsItsName) {
  Tarvoni::SetImportFlags(pdf, import_fixture::kImportAll);
  const std::string source = Source("form_name.pdf", hand_made_files::OnePage(
      "/Resources << /XObject << /Fm0 5 0 R >> >>", {
          {5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Name /Fm0", "0 g 0 0 5 5 re f")}}));
  const std::string output = ImportWhole(source, "form_name_out.pdf");
  EXPECT_EQ(hand_made_files::Pike(output, "[str(v.get('/Name')) for k, v in pdf.pages[0].Resources.XObject.items()]"),
            "['/Fm0']\n");
}

}  // namespace

}  // namespace import_page_resources_test
