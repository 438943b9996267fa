// A page imported into the open page takes the page's own entries along
// (its actions, thumbnail, group, transition, duration, tab order, user unit
// and zoom), as a whole-file import does; and a page imported twice gets
// annotations of its own each time, also in a tagged document, where only
// the annotations the structure tree holds carry a parent-tree key.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "tagged_source.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"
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

// The page's metadata, page-piece dictionary, modification date and a key
// of its producer's own go to the open page: dropped metadata stays behind,
// and the open page's own metadata stays.
TEST_F(ImportOpenPage, TheOpenPageTakesTheEntriesOfThePageOnly) {
  const std::string source = Source(
      "further.pdf",
      hand_made_files::OnePage("/Metadata 5 0 R /PieceInfo << /Tarvoni << /LastModified (D:20240102) /Private (p) >> >> "
                               "/LastModified (D:20240101) /ProducerKey [1 /Two]",
                               {{5, import_fixture::Stream("/Type /Metadata /Subtype /XML", "<imported/>")}}));
  struct TCase {
    const char* Name;
    std::uint32_t Flags2;
    std::string OwnMetadata;  // set on the open page before the import
    const char* Expected;
  } const cases[] = {
      {"all", 0, "", "<imported/>|p|D:20240101|1 /Two"},
      {"without metadata", 8 /* if2NoMetadata */, "", "-|p|D:20240101|1 /Two"},
      {"page with metadata", 0, "<own/>", "<own/>|p|D:20240101|1 /Two"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    pdf->SetImportFlags2(c.Flags2);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string("further_") + c.Name + ".pdf");
    ASSERT_EQ(Append(pdf), 1);
    if (!c.OwnMetadata.empty()) {
      ASSERT_EQ(pdf->SetMetadata(3 /* mdoPage */, 1, c.OwnMetadata.data(),
                                 static_cast<std::uint32_t>(c.OwnMetadata.size())),
                0);
    }
    ASSERT_EQ(ImportPageEx(pdf, 1, 1.0, 1.0), 0) << GetErrorMessage(pdf);
    ASSERT_EQ(EndPage(pdf), 1);
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(Pike(output, "(lambda p: '|'.join([bytes(p.Metadata.read_bytes()).decode() if '/Metadata' in p else '-',"
                           " str(p.PieceInfo.Tarvoni.Private) if '/PieceInfo' in p else '-',"
                           " str(p.LastModified) if '/LastModified' in p else '-',"
                           " ' '.join(str(v) for v in p.ProducerKey) if '/ProducerKey' in p else '-']))(pdf.pages[0].obj)"),
              std::string(c.Expected) + "\n");
  }
}

// Imported as a page, the page's resources and content become the open
// page's own (no form draws it), between what was drawn before and after;
// scaled, its content, boxes and annotations are scaled alike.
TEST_F(ImportOpenPage, APageImportedAsPageBecomesTheOpenPage) {
  const std::string source = Source(
      "as_page.pdf",
      ReaderTest::MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> >> "
              "/Contents 4 0 R /Annots [6 0 R] >>"},
          {4, import_fixture::Stream("", "BT /F1 24 Tf 20 100 Td (Imported) Tj ET")},
          {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
          {6, "<< /Type /Annot /Subtype /Text /Rect [100 50 120 70] /Contents (note) >>"},
      }));
  const struct {
    double Scale;
    const char* Page;  // media box, annotation rectangle
    const char* Left;  // where the imported word starts
  } cases[] = {{1.0, "[0.0, 0.0, 300.0, 200.0] [100.0, 50.0, 120.0, 70.0]", "20"},
               {0.5, "[0.0, 0.0, 150.0, 100.0] [50.0, 25.0, 60.0, 35.0]", "10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Scale);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create("as_page_" + std::to_string(c.Scale) + ".pdf");
    ASSERT_EQ(Append(pdf), 1);
    ASSERT_EQ(pdf->Rectangle(1, 1, 5, 5, 1), 0);
    EXPECT_EQ(pdf->ImportPageEx(1, c.Scale, c.Scale), 0) << GetErrorMessage(pdf);
    ASSERT_EQ(pdf->Rectangle(7, 1, 5, 5, 1), 0);
    ASSERT_EQ(EndPage(pdf), 1);
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(Pike(output, "(lambda p: ' '.join([str([float(v) for v in p.MediaBox]),"
                           " str([float(v) for v in p.Annots[0].Rect]), str('/XObject' in p.Resources),"
                           " str(list(p.Resources.Font.keys())),"
                           " str(sum(1 for o in pikepdf.parse_content_stream(pdf.pages[0]) if str(o.operator) == 're'))]))"
                           "(pdf.pages[0].obj)"),
              std::string(c.Page) + " False ['/F1'] 2\n");
    const std::string words = engineobj_test::RunTool("pdftotext -bbox " + script_facts::Quote(output) + " - 2>&1");
    EXPECT_NE(words.find("xMin=\"" + std::string(c.Left) + ".000000\""), std::string::npos) << words;
    EXPECT_NE(words.find(">Imported<"), std::string::npos) << words;
  }
}

// Two pages without their content, imported into one open page for their
// fonts, name other fonts under one name: the page lists both fonts, each
// under a name of its own (one key twice would make the page ambiguous and
// readers keep only one of them).
TEST_F(ImportOpenPage, PagesWithoutContentKeepEachResourceUnderANameOfItsOwn) {
  const std::string source = Source(
      "font_clash.pdf",
      ReaderTest::MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> "
              "/ExtGState << /G1 7 0 R >> >> /Contents 9 0 R >>"},
          {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 6 0 R >> "
              "/ExtGState << /G1 8 0 R >> >> /Contents 9 0 R >>"},
          {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
          {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
          {7, "<< /Type /ExtGState /CA 0.5 >>"},
          {8, "<< /Type /ExtGState /CA 0.25 >>"},
          {9, import_fixture::Stream("", "BT /F1 24 Tf 20 100 Td (Imported) Tj ET")},
      }));
  // Pages imported as pages, without content, with their fonts.
  SetImportFlags(pdf, import_fixture::kImportAll | 0x1u | 0x20000000u);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("font_clash_out.pdf");
  ASSERT_EQ(Append(pdf), 1);
  EXPECT_EQ(ImportPageEx(pdf, 1, 1.0, 1.0), 0) << GetErrorMessage(pdf);
  EXPECT_EQ(ImportPageEx(pdf, 2, 1.0, 1.0), 0) << GetErrorMessage(pdf);
  ASSERT_EQ(EndPage(pdf), 1);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(Pike(output, "(lambda r: (sorted(str(r.Font[k].BaseFont) for k in r.Font.keys()),"
                         " sorted(float(r.ExtGState[k].CA) for k in r.ExtGState.keys())))(pdf.pages[0].obj.Resources)"),
            "(['/Courier', '/Helvetica'], [0.25, 0.5])\n");
}

// Tagged pages imported as pages into a page that already holds marked
// content, the document's own or another imported page's: each numbering
// of marked content stays apart, and every sequence belongs to its own
// element.
TEST_F(ImportOpenPage, TaggedContentImportedIntoTaggedContentKeepsItsElements) {
  const std::string source = Source("tagged_into_tagged.pdf", tagged_source::TaggedDocument());
  for (const bool ownTags : {false, true}) {
    SCOPED_TRACE(ownTags);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string("tagged_into_tagged_") + (ownTags ? "own" : "imported") + ".pdf");
    ASSERT_EQ(pdf->CreateStructureTree(), 0) << GetErrorMessage(pdf);
    ASSERT_EQ(Append(pdf), 1);
    if (ownTags) {
      ASSERT_GE(pdf->SetFontA("Helvetica", 0, 10, false, 2), 0);  // code page 1252
      ASSERT_EQ(pdf->OpenTagA(btP, "en", nullptr, nullptr), 0) << GetErrorMessage(pdf);
      ASSERT_EQ(pdf->WriteTextA(40, 150, "Own words"), 0);
      ASSERT_EQ(pdf->CloseTag(), 0);
    }
    ASSERT_EQ(ImportPageEx(pdf, 1, 1.0, 1.0), 0) << GetErrorMessage(pdf);
    ASSERT_EQ(ImportPageEx(pdf, 2, 1.0, 1.0), 0) << GetErrorMessage(pdf);
    ASSERT_EQ(EndPage(pdf), 1);
    ASSERT_EQ(ImportCatalogObjects(pdf), 1) << GetErrorMessage(pdf);
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(tagged_source::StructTreeFaults(output), "");
  }
}

// A page that cannot be imported leaves the page it was to come into as it
// was: its content, and the resources that content names. An annotation
// that cannot be imported fails its page in the same way, also after the
// page's content came in, and none of the page's annotations stays.
TEST_F(ImportOpenPage, APageThatFailsLeavesTheTargetPageAsItWas) {
  const struct {
    const char* Name;
    std::string Source;
  } causes[] = {
      // A turn that is no number fails the page, not the document.
      {"turn", hand_made_files::OnePage("/Rotate /Foo")},
      // A movie switch that is no boolean fails its annotation; the note
      // before it was imported already.
      {"annotation",
       hand_made_files::OnePage("/Annots [5 0 R 6 0 R]",
                                {{5, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note) >>"},
                                 {6, "<< /Type /Annot /Subtype /Movie /Rect [40 40 90 90] /A << /ShowControls 1 "
                                     "/Mode /Open >> /Movie << /F (a.mov) >> >>"}})},
  };
  const struct {
    const char* Name;
    bool OpenPage;  // ImportPageEx into the open page, else ImportPDFFile into page 1
    bool AsPage;    // the page's content becomes the target's own, else a form draws it
  } routes[] = {{"open_page", true, true}, {"open_page_form", true, false}, {"existing_page", false, true}};
  for (const auto& cause : causes) {
    const std::string source = Source(std::string("fails_") + cause.Name + ".pdf", cause.Source);
    for (const auto& route : routes) {
      SCOPED_TRACE(std::string(cause.Name) + " " + route.Name);
      SetImportFlags(pdf, route.AsPage ? import_fixture::kImportAll : import_fixture::kImportAll & ~0x80000000u);
      ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
      const std::string output = Create(std::string("fails_") + cause.Name + "_" + route.Name + ".pdf");
      ASSERT_EQ(Append(pdf), 1);
      ASSERT_GE(pdf->SetFontA("Helvetica", 0, 20, false, 2), 0);
      ASSERT_EQ(pdf->WriteTextA(50, 50, "Own"), 0);
      if (route.OpenPage) {
        EXPECT_LT(pdf->ImportPageEx(1, 1.0, 1.0), 0);
        ASSERT_EQ(EndPage(pdf), 1);
      } else {
        ASSERT_EQ(EndPage(pdf), 1);
        EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
      }
      Close(output);
      CloseImportFile(pdf);
      // The font is still listed, nothing the import brought is, and the
      // page's saves and restores match.
      EXPECT_EQ(Pike(output, "(len(pdf.pages[0].Resources.get('/XObject', {})), len(pdf.pages[0].Resources.Font),"
                             " len(pdf.pages[0].obj.get('/Annots', [])),"
                             " [str(o.operator) for o in pikepdf.parse_content_stream(pdf.pages[0])"
                             " if str(o.operator) in ('q', 'Q')].count('q') * 2"
                             " == len([o for o in pikepdf.parse_content_stream(pdf.pages[0]) if str(o.operator) in ('q', 'Q')]))"),
                "(0, 1, 0, True)\n");
      const std::string text = engineobj_test::RunTool("pdftotext " + script_facts::Quote(output) + " - 2>&1");
      EXPECT_NE(text.find("Own"), std::string::npos);
    }
  }
}

// A page without a crop box shows its whole media box, also where the page
// it comes into had one.
TEST_F(ImportOpenPage, ACropBoxOfTheTargetGoesWhenThePageHasNone) {
  const std::string source = Source("no_crop.pdf", hand_made_files::OnePage(""));
  for (const bool openPage : {true, false}) {
    SCOPED_TRACE(openPage);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(openPage ? "crop_open_page.pdf" : "crop_existing_page.pdf");
    ASSERT_EQ(Append(pdf), 1);
    ASSERT_EQ(pdf->SetBBox(2 /* pbCropBox */, 10, 10, 100, 100), 0);
    if (openPage) {
      EXPECT_EQ(pdf->ImportPageEx(1, 1.0, 1.0), 0);
      ASSERT_EQ(EndPage(pdf), 1);
    } else {
      ASSERT_EQ(EndPage(pdf), 1);
      EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    }
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(Pike(output, "('/CropBox' in pdf.pages[0].obj, [float(v) for v in pdf.pages[0].obj.MediaBox])"),
              "(False, [0.0, 0.0, 200.0, 200.0])\n");
  }
}

TEST_F(ImportOpenPage, APageImportedTwiceHasAnnotationsOfItsOwn) {
  const std::string source = Source(
      "twice.pdf",
      hand_made_files::OnePage(
          "/Annots [5 0 R 6 0 R 7 0 R]",
          {{5, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note) /Popup 6 0 R /NM (n1) >>"},
           {6, "<< /Type /Annot /Subtype /Popup /Rect [40 40 120 90] /Parent 5 0 R >>"},
           {7, "<< /Type /Annot /Subtype /Square /Rect [50 10 90 30] /IRT 5 0 R /Contents (reply) >>"}}));
  const std::string output = ImportIntoOpenPages(source, "twice_open.pdf", {1, 1});
  // No annotation is listed twice, each names the page that lists it, and
  // the pop-up and the reply lead to the note of their own page.
  EXPECT_EQ(Pike(output,
                 "[(len(p.Annots), len(set(a.objgen for a in p.Annots)), all(a.P.objgen == p.objgen for a in p.Annots),"
                 " p.Annots[1].Parent.objgen == p.Annots[0].objgen, p.Annots[0].Popup.objgen == p.Annots[1].objgen,"
                 " p.Annots[2].IRT.objgen == p.Annots[0].objgen, str(p.Annots[0].Contents))"
                 " for p in (pg.obj for pg in pdf.pages)]"
                 " + [len(set(a.objgen for pg in pdf.pages for a in pg.obj.Annots))]"),
            "[(3, 3, True, True, True, True, 'note'), (3, 3, True, True, True, True, 'note'), 6]\n");
}

// The tagged file imported twice from one open file: the second pages get a
// link of their own, without the key the structure tree gave the first.
TEST_F(ImportOpenPage, ATaggedPageImportedTwiceKeepsOneKeyPerAnnotation) {
  const std::string source = Source("tagged.pdf", tagged_source::TaggedDocument());
  // Links come along with single pages when every page object is asked for.
  SetImportFlags(pdf, import_fixture::kImportAll | 0x40000000u);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("tagged_twice.pdf");
  for (std::uint32_t page : {1u, 2u, 2u}) {
    ASSERT_EQ(Append(pdf), 1);
    ASSERT_EQ(ImportPageEx(pdf, page, 1.0, 1.0), 0) << GetErrorMessage(pdf);
    ASSERT_EQ(EndPage(pdf), 1);
  }
  ASSERT_EQ(ImportCatalogObjects(pdf), 1) << GetErrorMessage(pdf);
  Close(output);
  CloseImportFile(pdf);
  // The second and third pages list a link each, two objects that name
  // their own page; one of them has a key into the parent tree.
  EXPECT_EQ(Pike(output, "[len(pg.obj.get('/Annots', [])) for pg in pdf.pages] + "
                         "[len(set(a.objgen for pg in pdf.pages for a in pg.obj.get('/Annots', [])))] + "
                         "[sum(1 for pg in pdf.pages for a in pg.obj.get('/Annots', []) if a.P.objgen == pg.obj.objgen)] + "
                         "[sum(1 for pg in pdf.pages for a in pg.obj.get('/Annots', []) if '/StructParent' in a)]"),
            "[0, 1, 1, 2, 2, 1]\n");
  EXPECT_EQ(tagged_source::StructTreeFaults(output), "");
  // The element holds the link of the first copy.
  const std::string text = tagged_source::StructText(output);
  EXPECT_NE(text.find("Link"), std::string::npos) << text;
}

} // namespace
} // namespace import_open_page_test
