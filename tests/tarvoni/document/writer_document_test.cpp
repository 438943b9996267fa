// Whole documents built in memory, written and read back by qpdf and poppler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/drv_compr_stream.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "writer_test_util.h"
#include "test_build.h"

namespace writer_document_test {

using namespace Tarvoni;
using writer_test::Bytes;
using writer_test::RunTool;

namespace {

// Starts the content stream of a page or template and appends the text to it. The ASSERT macros
// return from this function alone, so after a failure the caller runs on; they also require the
// function to return void.
void AddContent(CPDF& pdf, CPDFTemplate& page, const std::string& text) {
  ASSERT_EQ(page.BeginContent(pdf, 4096), 0);
  ASSERT_GE(page.CurrentStream()->Write(text.data(), static_cast<std::uint32_t>(text.size())), 0);
}

// A document with the features every output should carry.
void BuildSampleDocument(CPDF& pdf, std::int32_t version) {
  CPDFDocument& doc = pdf.Doc();
  doc.Version = version;
  doc.DocID = "0123456789ABCDEF0123456789ABCDEF";
  doc.DocInfo.SetEntryA(diTitle, nullptr, "Writer (test)");
  doc.DocInfo.SetEntryA(diAuthor, nullptr, "Tarvoni");
  // UTF-16 units closed by a zero unit. The first letter is U+0160, whose UTF-8 form is C5 A0;
  // those two bytes are what the Subject check on pdfinfo's output looks for.
  const std::uint16_t subject[] = {0x0160, 'k', 'o', 'd', 'a', 0};
  doc.DocInfo.SetEntryW(diSubject, nullptr, subject);
  doc.DocInfo.SetEntryA(diCustom, "/Department", "Print");
  doc.Catalog.SetPageLayout(plTwoColumnLeft);
  doc.Catalog.SetPageMode(pmUseThumbs);
  doc.Catalog.SetViewerPreferences(vpHideToolBar | vpDisplayDocTitle, 0);
  doc.Catalog.SetLanguage("en-GB");

  TPDFExtGState params;
  CPDF::InitExtGState(params);
  // These two values must come back as /ca 0.5 and /BM /Multiply in qpdf's JSON. They are assigned
  // after InitExtGState so that they have the last word.
  params.FillAlpha = 0.5f;
  params.BlendMode = bmMultiply;
  CPDFExtGState* gstate = pdf.FindOrCreateExtGState(params);

  CPDFTemplate* logo = pdf.NewTemplate();
  logo->SetBox(pbMediaBox, TPDFRect{0, 0, 50, 50});
  AddContent(pdf, *logo, "1 0 0 rg 0 0 50 50 re f\n");

  for (int i = 0; i < 3; ++i) {
    CPDFPage* page = pdf.AppendPage();
    page->SetBox(pbMediaBox, TPDFRect{0, 0, 612, 792});
    // i counts from 0, so this is page 2 as pdfinfo counts. It alone gets a crop box, a trim box
    // and a rotation; pages 1 and 3 keep just their media box.
    if (i == 1) {
      page->SetBox(pbCropBox, TPDFRect{10, 10, 600, 780});
      page->SetBox(pbTrimBox, TPDFRect{20, 20, 590, 770});
      page->SetRotation(90);
    }
    // Both resources are added before the content is composed, because AddResource can change a
    // resource's current name when names clash in a list. A name read earlier could then be one
    // that this page's resources do not hold.
    page->AddResource(gstate);
    page->AddResource(logo);
    const std::string content = std::string("q ") + CurrentName(gstate) + " gs 0 0 1 rg 100 100 200 200 re f Q\n" +
                                "q 1 0 0 1 300 300 cm " + CurrentName(logo) + " Do Q\n";
    AddContent(pdf, *page, content);
  }

  // An output intent with a stand-in profile stream.
  DOCDRV::CStreamObj* profile = pdf.NewStreamObject(256);
  // /N is the number of colour components, 3 to match the RGB condition named below.
  doc.Keys.AddInteger(profile, nullptr, "N", 3);
  const char bytes[] = "not a real ICC profile";
  // sizeof counts the closing zero of the literal, which must stay out of the stream.
  profile->Write(bytes, sizeof(bytes) - 1);
  CPDFOutputIntent* intent = pdf.AddOutputIntentObject();
  intent->SetDestProfile(profile);
  intent->SetOutputCondition("sRGB IEC61966-2.1");
  intent->SetOutputConditionIdentifier("sRGB IEC61966-2.1");
  intent->SetSubtype("GTS_PDFA1");
}

std::string WriteToFile(CPDF& pdf, const std::string& name) {
  DOCDRV::CStream out(65536);
  pdf.WriteDocument(out);
  return writer_test::SaveFile(name, Bytes(out));
}

// Holds qpdf to three things: exit status 0, no WARNING in its output, and the line that reports a
// file without errors. The path stands in single quotes for the shell, so blanks in it are fine,
// but a quote in it would end the argument.
void ExpectCleanCheck(const std::string& path) {
  int status = 0;
  const std::string check = RunTool("qpdf --check '" + path + "'", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
}

// The parameter is the document version. It also goes into the file name, so the instances do not
// overwrite each other's output.
class SampleDocument : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(SampleDocument, PassesQpdfAndShowsItsValues) {
  CPDF pdf;
  BuildSampleDocument(pdf, GetParam());
  const std::string path = WriteToFile(pdf, "sample_" + std::to_string(GetParam()) + ".pdf");
  ExpectCleanCheck(path);

  const std::string info = RunTool("pdfinfo -box -f 1 -l 3 '" + path + "'");
  EXPECT_NE(info.find("Title:           Writer (test)"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Tarvoni"), std::string::npos) << info;
  EXPECT_NE(info.find("Subject:         \xC5\xA0koda"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 rot:   90"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 CropBox:      10.00    10.00   600.00   780.00"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 TrimBox:      20.00    20.00   590.00   770.00"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    1 MediaBox:      0.00     0.00   612.00   792.00"), std::string::npos) << info;

  const std::string json = RunTool("qpdf --json --json-key=qpdf '" + path + "'");
  EXPECT_NE(json.find("\"/PageLayout\": \"/TwoColumnLeft\""), std::string::npos);
  EXPECT_NE(json.find("\"/PageMode\": \"/UseThumbs\""), std::string::npos);
  EXPECT_NE(json.find("\"/HideToolbar\": true"), std::string::npos);
  EXPECT_NE(json.find("\"/DisplayDocTitle\": true"), std::string::npos);
  // qpdf's JSON puts u: before text strings and leaves names with their slash. That is why Print
  // is expected with the prefix, while /Multiply or /UseThumbs are not.
  EXPECT_NE(json.find("\"/Department\": \"u:Print\""), std::string::npos) << json.substr(0, 4000);
  EXPECT_NE(json.find("\"/S\": \"/GTS_PDFA1\""), std::string::npos);
  EXPECT_NE(json.find("\"/OutputConditionIdentifier\": \"u:sRGB IEC61966-2.1\""), std::string::npos);
  EXPECT_NE(json.find("\"/BM\": \"/Multiply\""), std::string::npos);
  EXPECT_NE(json.find("\"/ca\": 0.5"), std::string::npos);
  EXPECT_NE(json.find("\"/Subtype\": \"/Form\""), std::string::npos);

  // The template placed on three pages is written once.
  const std::string bytes = RunTool("cat '" + path + "'");
  std::size_t forms = 0;
  for (std::size_t at = bytes.find("/Subtype/Form"); at != std::string::npos; at = bytes.find("/Subtype/Form", at + 1))
    ++forms;
  EXPECT_EQ(forms, 1u);
  // Cross-reference streams came with PDF 1.5. Above 140 the file must hold a /Type/XRef stream
  // and no trailer keyword; up to 140 it must be the other way round.
  const bool stream = PDFVersionNumber(GetParam()) > 140;
  EXPECT_EQ(bytes.find("/Type/XRef") != std::string::npos, stream);
  // The keyword may follow a CR or an LF, so both forms are searched for; a bare "trailer" could
  // also turn up inside stream data.
  EXPECT_EQ(bytes.find("\rtrailer\r<<") != std::string::npos || bytes.find("\ntrailer\r<<") != std::string::npos,
            !stream);

  const std::string rendered = RunTool("mutool show '" + path + "' trailer");
  EXPECT_NE(rendered.find("/Root"), std::string::npos) << rendered;
}

// The versions lie on both sides of the step from the classic table to the cross-reference stream:
// 1.3 and 1.4 before it, the others after it.
INSTANTIATE_TEST_SUITE_P(VersionsAndTables, SampleDocument,
                         ::testing::Values(pvPDF_1_3, pvPDF_1_4, pvPDF_1_5, pvPDF_1_7, pvPDF_2_0));

TEST(WriterDocument, NoObjCompressionKeepsTheClassicTable) {
  CPDF pdf;
  BuildSampleDocument(pdf, pvPDF_1_7);
  // Version 1.7 on its own leads to a cross-reference stream, as SampleDocument checks, so the
  // missing /Type/XRef below is the effect of this flag. It is set after the document is built and
  // takes effect when writing; the other flags are kept.
  pdf.Doc().EngineFlags |= gfNoObjCompression;
  const std::string path = WriteToFile(pdf, "no_obj_compression.pdf");
  ExpectCleanCheck(path);
  EXPECT_EQ(RunTool("cat '" + path + "'").find("/Type/XRef"), std::string::npos);
}

TEST(WriterDocument, FileOutputEqualsMemoryOutput) {
  for (std::int32_t version : {pvPDF_1_4, pvPDF_1_7}) {
    // Index 0 takes the bytes written to memory, index 1 those written to a file.
    std::string written[2];
    for (int toFile = 0; toFile < 2; ++toFile) {
      CPDF pdf;
      std::srand(7);  // the same random resource names in both documents
      BuildSampleDocument(pdf, version);
      // Fixed dates so that both outputs can be compared byte for byte.
      TPDFDate date;
      date.Time.tm_year = 126;
      date.Time.tm_mday = 1;
      pdf.Doc().DocInfo.SetEntryA(diCreationDate, nullptr, "D:20260101000000Z");
      if (toFile) {
        const std::string path = std::string(test_build::OutputRoot()) + "/file_output_" + std::to_string(version) + ".pdf";
        {
          // The block ends the stream's life before qpdf and cat open the same path.
          DOCDRV::CStream out;
          ASSERT_TRUE(out.OpenFile(path.c_str(), "wb"));
          pdf.WriteDocument(out);
        }
        ExpectCleanCheck(path);
        written[1] = RunTool("cat '" + path + "'");
      } else {
        DOCDRV::CStream out(4096);
        pdf.WriteDocument(out);
        written[0] = Bytes(out);
      }
    }
    // Only the modification dates (the time of writing, in /Info and in the
    // XMP packet) may differ.
    ASSERT_EQ(written[0].size(), written[1].size());
    // Overwrites each date in place with #, from the start of the key up to the closing ")" or the
    // "<" of the end tag. The length stays the same, so all other bytes keep their positions:
    // "/ModDate(D:x)" becomes twelve # and ")".
    for (std::string& bytes : written) {
      for (const char* key : {"/ModDate(", "<xmp:MetadataDate>", "<xmp:ModifyDate>"}) {
        const std::size_t at = bytes.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        // The search for the end starts behind the key, because the XMP keys begin with "<"
        // themselves and would otherwise be found as their own end.
        const std::size_t end = bytes.find_first_of(")<", at + std::strlen(key));
        ASSERT_NE(end, std::string::npos);
        bytes.replace(at, end - at, end - at, '#');
      }
    }
    EXPECT_EQ(written[0], written[1]);
  }
}

// No page is appended here; the one that pdfinfo counts is added while writing.
TEST(WriterDocument, EmptyDocumentGetsOnePage) {
  CPDF pdf;
  const std::string path = WriteToFile(pdf, "empty.pdf");
  ExpectCleanCheck(path);
  EXPECT_NE(RunTool("pdfinfo '" + path + "'").find("Pages:           1"), std::string::npos);
}

TEST(WriterDocument, FileEndsWithEOFAndComments) {
  CPDF pdf;
  pdf.Doc().FileComments = "%first\r\n%second\r\n";
  DOCDRV::CStream out(4096);
  pdf.WriteDocument(out);
  const std::string bytes = Bytes(out);
  const std::size_t eof = bytes.rfind("%%EOF");
  ASSERT_NE(eof, std::string::npos);
  // The comparison runs to the last byte of the file. So the comments must follow %%EOF directly,
  // unchanged, with no line end put between and nothing after them.
  EXPECT_EQ(bytes.substr(eof), "%%EOF%first\r\n%second\r\n");
  // startxref names the offset of the cross-reference section.
  const std::size_t start = bytes.rfind("startxref\r");
  // "startxref\r" is 10 characters long, so the digits begin at start + 10; stoull stops at the
  // line end behind them.
  const std::uint64_t offset = std::stoull(bytes.substr(start + 10));
  EXPECT_EQ(bytes.compare(offset, 5, "xref\r"), 0);
}

// ------------------------------------------------------------- page trees

std::string TreeOf(std::int32_t pages, std::int32_t version = pvPDF_1_4) {
  CPDF pdf;
  pdf.Doc().Version = version;
  // The pages are left empty, so they take the object numbers 1 to pages and the tree nodes
  // follow. The expectations in NodesAreBalancedWithFanOutTen rest on this numbering.
  for (std::int32_t i = 0; i < pages; ++i) pdf.AppendPage();
  DOCDRV::CStream out(65536);
  pdf.WriteDocument(out);
  return Bytes(out);
}

// The search goes on one byte after each hit, so overlapping matches are counted too.
// "/Type/Pages/" with its last slash does not match the /Type/Page of a single page.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(WriterPageTree, NodesAreBalancedWithFanOutTen) {
  struct Case {
    std::int32_t pages;
    std::vector<std::string> nodes;  // the /Count and /Parent or /Kids texts expected
    // Number of tree nodes of every level, root included.
    std::size_t nodeCount;
  };
  // With 11 pages the leaves are objects 12 and 13, holding 10 and 1 pages, under root 14: three
  // nodes. 99 pages fill ten leaves directly under the root, eleven nodes. 100 pages have ten
  // leaves too, 101 to 110, but get a level more: node 111 holds them and root 112 has that node
  // as its single kid. 101 pages need leaves 102 to 112, nodes 113 and 114 and root 115, fourteen
  // in all.
  const Case cases[] = {
      {1, {"/Type/Pages/Count 1/Kids["}, 1},
      {10, {"/Type/Pages/Count 10/Kids["}, 1},
      {11, {"/Type/Pages/Count 10/Parent 14 0 R/Kids[", "/Type/Pages/Count 1/Parent 14 0 R/Kids[",
            "/Type/Pages/Count 11/Kids[12 0 R 13 0 R]"}, 3},
      {25, {"/Type/Pages/Count 5/Parent 29 0 R/Kids[", "/Type/Pages/Count 25/Kids[26 0 R 27 0 R 28 0 R]"}, 4},
      {99, {"/Type/Pages/Count 9/Parent"}, 11},
      {100, {"/Type/Pages/Count 100/Parent 112 0 R/Kids[101 0 R 102 0 R", "/Type/Pages/Count 100/Kids[111 0 R]"}, 12},
      {101, {"/Type/Pages/Count 100/Parent 115 0 R/Kids[", "/Type/Pages/Count 1/Parent 115 0 R/Kids[112 0 R]",
             "/Type/Pages/Count 101/Kids[113 0 R 114 0 R]"}, 14},
  };
  for (const Case& c : cases) {
    const std::string bytes = TreeOf(c.pages);
    for (const std::string& node : c.nodes) EXPECT_NE(bytes.find(node), std::string::npos) << c.pages << ": " << node;
    EXPECT_EQ(Occurrences(bytes, "/Type/Pages/"), c.nodeCount) << c.pages;
    const std::string path = writer_test::SaveFile("tree_" + std::to_string(c.pages) + ".pdf", bytes);
    ExpectCleanCheck(path);
  }
}

TEST(WriterPageTree, TenThousandPagesReadBackInOrder) {
  for (std::int32_t version : {pvPDF_1_4, pvPDF_1_7}) {
    CPDF pdf;
    pdf.Doc().Version = version;
    for (std::int32_t i = 0; i < 10000; ++i) {
      CPDFPage* page = pdf.AppendPage();
      // The width runs through 100 to 106 and so shows whether pages come back in order. Page 9999
      // has i = 9998, and 9998 % 7 is 2, which gives the 102.00 expected below.
      page->SetBox(pbMediaBox, TPDFRect{0, 0, 100.0f + static_cast<float>(i % 7), 100});
    }
    const std::string path = WriteToFile(pdf, "tree_10000_" + std::to_string(version) + ".pdf");
    ExpectCleanCheck(path);
    EXPECT_EQ(RunTool("qpdf --show-npages '" + path + "'"), "10000\n");
    const std::string info = RunTool("pdfinfo -f 9999 -l 9999 -box '" + path + "'");
    EXPECT_NE(info.find("Page 9999 MediaBox:      0.00     0.00   102.00   100.00"), std::string::npos) << info;
    // Four levels: 1000 leaves, 100 and 10 nodes above them, one node of 10000 pages, the root.
    const std::string bytes = RunTool("cat '" + path + "'");
    // The nodes are counted in the raw bytes for version 1.7 as well, so they have to be written
    // there as plain objects and not inside a compressed object stream.
    EXPECT_EQ(Occurrences(bytes, "/Type/Pages/"), 1000u + 100u + 10u + 1u + 1u);
  }
}

} // namespace

namespace {

TEST(WriterDocument, ReferencedObjectsWithoutWriterBecomeFreeEntries) {
  for (std::int32_t version : {pvPDF_1_4, pvPDF_1_7}) {
    CPDF pdf;
    pdf.Doc().Version = version;
    CPDFPage* page = pdf.AppendPage();
    // An article thread has no writer in this build: its number must not point anywhere.
    auto* thread = pdf.AdoptObject(new DOCDRV::CBaseObject(109));
    // The page is object 1 and the thread object 2. The reference stays in the page's dictionary
    // although object 2 is never written.
    pdf.Doc().Keys.AddRef(page, nullptr, "PieceInfo", thread);
    const std::string path = WriteToFile(pdf, "unwritten_" + std::to_string(version) + ".pdf");
    ExpectCleanCheck(path);
    EXPECT_NE(RunTool("cat '" + path + "'").find("/PieceInfo 2 0 R"), std::string::npos);
    // A reference to a free object reads as null, which is how qpdf shows it.
    EXPECT_EQ(RunTool("qpdf --show-object=2 '" + path + "'"), "null\n");
  }
}

} // namespace

namespace {

// Writes the first pages while later ones do not exist yet, then completes the document, and
// checks that the tree built at the end still fits the parent numbers already written into those
// pages.
TEST(WriterPageTree, PagesWrittenEarlyKeepTheirLeaves) {
  struct Case {
    std::int32_t pages;
    // Number of leading pages written early; it must not exceed pages, or the early write never
    // happens.
    std::int32_t flushed;
    std::int32_t version;
  };
  // With ten pages to a leaf, 20 and 100 end on a leaf boundary, while 3 and 5 stop in the middle
  // of a leaf that later pages must still join.
  const Case cases[] = {{25, 20, pvPDF_1_4}, {25, 20, pvPDF_1_7}, {5, 3, pvPDF_1_4}, {12, 5, pvPDF_1_7},
                        {150, 100, pvPDF_1_4}};
  for (const Case& c : cases) {
    CPDF pdf;
    pdf.Doc().Version = c.version;
    // The early pages and the rest of the document go into this one stream; WriteDocument
    // continues behind what WriteFinishedPages has put there.
    DOCDRV::CStream out(65536);
    for (std::int32_t i = 0; i < c.pages; ++i) {
      CPDFPage* page = pdf.AppendPage();
      page->SetBox(pbMediaBox, TPDFRect{0, 0, 100.0f + static_cast<float>(i), 100});
      AddContent(pdf, *page, "0 0 10 10 re f\n");
      if (i + 1 == c.flushed) {
        pdf.WriteFinishedPages(out, c.flushed);
        // The content of written pages is released.
        EXPECT_EQ(pdf.PageAt(0)->ContentList().size(), 0u);
      }
    }
    // Read before WriteDocument, so it is the number fixed by the early write and not one given
    // out at the end.
    const std::int32_t firstLeaf = pdf.PageAt(0)->ParentNode();
    pdf.WriteDocument(out);
    const std::string name = "flushed_" + std::to_string(c.pages) + "_" + std::to_string(c.flushed) + "_" +
                             std::to_string(c.version) + ".pdf";
    const std::string path = writer_test::SaveFile(name, Bytes(out));
    ExpectCleanCheck(path);
    EXPECT_EQ(RunTool("qpdf --show-npages '" + path + "'"), std::to_string(c.pages) + "\n");
    const std::string last = std::to_string(c.pages);
    const std::string info = RunTool("pdfinfo -f " + last + " -l " + last + " -box '" + path + "'");
    // Each page is one unit wider than the one before, so the width identifies the last page: 100
    // + 25 - 1 = 124 for 25 pages.
    EXPECT_NE(info.find(std::to_string(100 + c.pages - 1) + ".00   100.00"), std::string::npos) << info;
    // The first leaf keeps the number recorded when its pages were written.
    EXPECT_NE(Bytes(out).find(std::to_string(firstLeaf) + " 0 obj\r<</Type/Pages/Count"), std::string::npos);
  }
}

} // namespace

}  // namespace writer_document_test
