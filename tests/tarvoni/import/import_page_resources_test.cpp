// Resources of imported pages that the engine cannot read as they stand: a
// soft mask without its transparency group is kept as the file has it, with
// the log entry that names the fault; a tiling pattern of an unknown tiling
// type is read as the fastest tiling (type 3); an XObject of no known kind is
// left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "run_tool.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_page_resources_test {

namespace {

using import_fixture::Stream;

class ImportPageResources : public import_fixture::ImportDocumentTest {
 protected:
  ImportPageResources() : ImportDocumentTest("page_resources_") {}
};

// The layer each marked-content sequence names, page by page and through
// the forms it draws, as readers resolve them ("missing /Name" where the
// resources hold no such layer).
std::string LayersAsDrawn(const std::string& output) {
  return import_fixture::PikepdfFacts(
      "import pikepdf,sys\n"
      "def walk(h, res, out):\n"
      " for operands, op in pikepdf.parse_content_stream(h):\n"
      "  if str(op) == 'BDC':\n"
      "   layer = res.get('/Properties', {}).get(str(operands[1]))\n"
      "   out.append(str(layer.Name) if layer is not None else 'missing ' + str(operands[1]))\n"
      "  if str(op) == 'Do':\n"
      "   x = res.XObject[str(operands[0])]\n"
      "   walk(x, x.get('/Resources', res), out)\n"
      "with pikepdf.open(sys.argv[1]) as p:\n"
      " out = []\n"
      " for pg in p.pages: walk(pg.obj, pg.Resources, out)\n"
      " print(' '.join(out))",
      output);
}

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

// A form without resources of its own takes those of the page that draws
// it under the names the page lists them by. Here the page lists the layer
// Alpha by its own name /P1 while a page drawn before, where Beta holds
// /P1, knows Alpha under an alias: the form still lists Alpha as /P1, the
// name its content uses, and readers find the layer.
TEST_F(ImportPageResources, AFormTakesTheOwnNameOfALayerKnownElsewhereUnderAnAlias) {
  const std::string mark = "/OC /P1 BDC 0 0 1 rg 10 10 40 40 re f EMC";
  const std::string source = Source("inherited_own_name.pdf", ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [9 0 R 10 0 R] /D << /Order [9 0 R 10 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200] >>"},
      {3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Properties << /P1 9 0 R >> >> >>"},
      {4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Properties << /P1 10 0 R >> >> >>"},
      {5, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Resources << /Properties << /P1 9 0 R >> "
          "/XObject << /Fm 8 0 R >> >> >>"},
      {6, Stream("", mark)},
      {7, Stream("", "/Fm Do")},
      {8, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", mark)},
      {9, "<< /Type /OCG /Name (Alpha) >>"},
      {10, "<< /Type /OCG /Name (Beta) >>"},
  }));
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("inherited_own_name_out.pdf");
  for (const std::uint32_t page : {1u, 2u}) {
    ASSERT_EQ(pdf->Append(), 0);
    ASSERT_GE(pdf->ImportPageEx(page, 1.0, 1.0), 0);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  }
  std::int32_t alpha = -1, beta = -1;
  for (std::int32_t i = 0; i < pdf->GetOCGCount(); ++i) {
    Tarvoni::TPDFOCG layer{};
    layer.StructSize = sizeof(layer);
    ASSERT_EQ(pdf->GetOCG(static_cast<std::uint32_t>(i), &layer), 0);
    if (layer.NameA && std::string(layer.NameA) == "Alpha") alpha = layer.Handle;
    if (layer.NameA && std::string(layer.NameA) == "Beta") beta = layer.Handle;
  }
  ASSERT_GE(alpha, 0);
  ASSERT_GE(beta, 0);
  // The third page lists Beta as /P1 and Alpha under an alias.
  ASSERT_EQ(pdf->Append(), 0);
  for (const std::int32_t layer : {beta, alpha}) {
    ASSERT_EQ(pdf->BeginLayer(static_cast<std::uint32_t>(layer)), 0);
    ASSERT_EQ(pdf->Rectangle(100, 100, 40, 40, 3), 0);
    ASSERT_EQ(pdf->EndLayer(), 0);
  }
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  // The third page of the file comes in after that, its form drawn with
  // the page's layer.
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_GE(pdf->ImportPageEx(3, 1.0, 1.0), 0);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  Close(output);
  Tarvoni::CloseImportFile(pdf);
  // The layer each marked-content sequence names, as drawn.
  EXPECT_EQ(LayersAsDrawn(output), "Alpha Beta Beta Alpha Alpha\n");
  // Poppler names every property list it cannot find.
  EXPECT_EQ(test_tools::RunTool("pdftoppm -r 36 -png '" + output + "' '" + Path("inherited_own_name") + "'"), "");
}

// A form without resources of its own takes the page's, but not the page's
// entry for the form itself: listing itself, the form would draw itself,
// and a template made of the page could not be placed.
TEST_F(ImportPageResources, AFormWithoutResourcesDoesNotListItself) {
  const std::string source = Source("form_self.pdf", ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>"},
      {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /ExtGState << /GS0 6 0 R >> "
          "/XObject << /Fm 5 0 R >> >> >>"},
      {4, Stream("", "/Fm Do")},
      {5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "/GS0 gs 0 0 1 rg 10 10 40 40 re f")},
      {6, "<< /Type /ExtGState /CA 0.5 >>"},
  }));
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("form_self_out.pdf");
  const std::int32_t tpl = pdf->ImportPage(1);
  ASSERT_GE(tpl, 0);
  ASSERT_EQ(pdf->Append(), 0);
  EXPECT_EQ(pdf->PlaceTemplate(tpl, 0, 0, 0, 0), 0);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  Close(output);
  Tarvoni::CloseImportFile(pdf);
  // The page's form lists the state its content uses, and no XObjects.
  EXPECT_EQ(hand_made_files::Pike(output, "[(sorted(f.Resources.get('/ExtGState', {}).keys()), "
                                          "sorted(f.Resources.get('/XObject', {}).keys())) "
                                          "for _, t in pdf.pages[0].Resources.XObject.items() "
                                          "for _, f in t.Resources.XObject.items()]"),
            "[(['/GS0'], [])]\n");
}

// Two pages of the file imported into one open page, both naming a
// different layer /P1: each page's content keeps drawing with its own layer
// and the page's resources hold each name once.
TEST_F(ImportPageResources, TwoPagesOnOnePageKeepTheirOwnResourcesUnderOneName) {
  const std::string mark = "/OC /P1 BDC 0 0 1 rg 10 10 40 40 re f EMC";
  const std::string source = Source("shared_name.pdf", ReaderTest::MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [7 0 R 8 0 R] /D << /Order [7 0 R 8 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>"},
      {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Properties << /P1 7 0 R >> >> >>"},
      {4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Properties << /P1 8 0 R >> >> >>"},
      {5, Stream("", mark)},
      {6, Stream("", mark)},
      {7, "<< /Type /OCG /Name (Alpha) >>"},
      {8, "<< /Type /OCG /Name (Beta) >>"},
  }));
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("shared_name_out.pdf");
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->ImportPageEx(1, 1.0, 1.0), 0);
  ASSERT_EQ(pdf->ImportPageEx(2, 1.0, 1.0), 0);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  Close(output);
  Tarvoni::CloseImportFile(pdf);
  EXPECT_EQ(LayersAsDrawn(output), "Alpha Beta\n");
  EXPECT_EQ(test_tools::RunTool("pdftoppm -r 36 -png '" + output + "' '" + Path("shared_name") + "'"), "");
}

}  // namespace

}  // namespace import_page_resources_test
