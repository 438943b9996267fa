// What small hand-made files lose or keep on import: references to later
// pages in copied values, every embedded stream and related file an
// attachment names, nested targets of embedded go-to actions, the import flags
// that select scripts, content and metadata, the page size limit, equal
// forms and font encodings under the duplicate check, soft masks of an
// unknown kind and bookmarks whose names another file may define. Read back
// with pikepdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_late_refs_flags_test {

using namespace Tarvoni;
using engineobj_test::RunTool;
using import_fixture::kImportAll;
using import_fixture::Stream;
using ReaderTest::MakePdf;
using ReaderTest::TObject;
using script_facts::Quote;
using hand_made_files::OnePage;
using hand_made_files::Pike;

namespace {

constexpr std::uint32_t ifNoContent = 0x1;
constexpr std::uint32_t ifJSActions = 0x4000;
constexpr std::uint32_t if2Normalize = 0x2;
constexpr std::uint32_t if2NoMetadata = 0x8;
constexpr std::uint32_t if2DuplicateCheck = 0x10;

class ImportLateRefsFlagsTest : public import_fixture::ImportDocumentTest {
 protected:
  ImportLateRefsFlagsTest() : ImportDocumentTest("late_refs_") {}

  // The source imported whole with the flags; the output's path.
  std::string ImportWith(const std::string& source, const std::string& name, std::uint32_t flags,
                         std::uint32_t flags2 = 0) {
    SetImportFlags(pdf, flags);
    SetImportFlags2(pdf, flags2);
    return ImportWhole(source, name, true);
  }
};

// A value of page 1 that names page 2 keeps the page, also inside arrays
// and the page's private data, like one that names an earlier page.
TEST_F(ImportLateRefsFlagsTest, ReferencesToLaterPagesLeadToTheirPages) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /MyRef 5 0 R "
          "/MyArr [5 0 R 6 0 R] /PieceInfo << /Tool << /Private << /Next 5 0 R >> >> >> >>"},
      {4, Stream("", "0 0 m 10 10 l S")},
      {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Back 3 0 R >>"},
      {6, "<< /Kind /Note >>"},
  };
  const std::string output = ImportWith(Source("later.pdf", MakePdf(objects)), "later_out.pdf", kImportAll);
  EXPECT_EQ(Pike(output,
                 "(lambda p, q: [p.MyRef.objgen == q.objgen, p.MyArr[0].objgen == q.objgen, str(p.MyArr[1].Kind), "
                 "p.PieceInfo.Tool.Private.Next.objgen == q.objgen, q.Back.objgen == p.objgen])"
                 "(pdf.pages[0].obj, pdf.pages[1].obj)"),
            "[True, True, '/Note', True, True]\n");
}

// Values that name pages follow them when the pages are rearranged after
// the import, and name nothing once their page is deleted.
TEST_F(ImportLateRefsFlagsTest, ReferencesToPagesFollowThemWhenPagesAreRearranged) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 3 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Mark 1 /Refs [5 0 R 6 0 R] >>"},
      {4, Stream("", "0 0 m 10 10 l S")},
      {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Mark 2 /Refs [3 0 R 6 0 R] >>"},
      {6, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Mark 3 /Refs [3 0 R 5 0 R] >>"},
  };
  const std::string source = Source("rearranged.pdf", MakePdf(objects));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("rearranged_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 3);
  // Pages 1 2 3 become 3 2 1, then 2 1 3, then 2 3.
  ASSERT_EQ(pdf->ExchangePages(1, 3), 0);
  ASSERT_EQ(pdf->MovePage(1, 3), 0);
  ASSERT_EQ(pdf->DeletePage(2), 2);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(Pike(output, "[[int(p.Mark)] + [int(r.Mark) if r is not None else None for r in p.Refs] "
                         "for p in (pg.obj for pg in pdf.pages)]"),
            "[[2, None, 3], [3, None, 2]]\n");
}

// Every stream of /EF and the related files of /RF come along under their keys.
TEST_F(ImportLateRefsFlagsTest, FileSpecificationKeepsEveryEmbeddedAndRelatedFile) {
  const std::string source = Source(
      "filespec.pdf",
      OnePage("/Annots [10 0 R]",
              {{10, "<< /Type /Annot /Subtype /FileAttachment /Rect [10 10 30 30] /FS 11 0 R >>"},
               {11, "<< /Type /Filespec /F (main.txt) /UF (main.txt) /DOS (MAIN.TXT) "
                    "/EF << /F 12 0 R /UF 13 0 R /DOS 14 0 R >> /RF << /F [(part1.txt) 15 0 R (part2.txt) 16 0 R] >> >>"},
               {12, Stream("/Type /EmbeddedFile", "file F")},
               {13, Stream("/Type /EmbeddedFile", "file UF")},
               {14, Stream("/Type /EmbeddedFile", "file DOS")},
               {15, Stream("/Type /EmbeddedFile", "part one")},
               {16, Stream("/Type /EmbeddedFile", "part two")}}));
  const std::string output = ImportWith(source, "filespec_out.pdf", kImportAll);
  EXPECT_EQ(Pike(output,
                 "[(sorted(str(k) for k in fs.EF.keys()), [fs.EF[k].read_bytes().decode() for k in ('/F', '/UF', "
                 "'/DOS')], [str(v) if isinstance(v, pikepdf.String) else v.read_bytes().decode() for v in fs.RF.F], "
                 "str(fs.DOS)) for fs in [pdf.pages[0].Annots[0].FS]][0]"),
            "(['/DOS', '/F', '/UF'], ['file F', 'file UF', 'file DOS'], ['part1.txt', 'part one', 'part2.txt', "
            "'part two'], 'MAIN.TXT')\n");
}

// A target inside a target, a page given by name and an annotation by index.
TEST_F(ImportLateRefsFlagsTest, EmbeddedGoToKeepsNestedTargets) {
  const std::string source = Source(
      "gotoe.pdf", OnePage("/Annots [10 0 R]",
                           {{10, "<< /Type /Annot /Subtype /Link /Rect [10 10 30 30] /Border [0 0 0] /A << /S /GoToE "
                                 "/D [0 /Fit] /T << /R /C /N (outer.pdf) /P /Chapter /A 2 "
                                 "/T << /R /C /N (inner.pdf) /P 1 /A (note) >> >> >> >>"}}));
  const std::string output = ImportWith(source, "gotoe_out.pdf", kImportAll);
  EXPECT_EQ(Pike(output,
                 "[(str(t.N), '/P' in t, int(t.A), str(t.T.N), int(t.T.P), str(t.T.A), '/T' in t.T) "
                 "for t in [pdf.pages[0].Annots[0].A.T]][0]"),
            // /P names a page by its index or a destination by a string: a
            // name is no target and is left out.
            "('outer.pdf', False, 2, 'inner.pdf', 1, 'note', False)\n");
}

// Scripts of actions come along only under ifJSActions, the document's
// scripts too (ifJavaScript takes their tree).
TEST_F(ImportLateRefsFlagsTest, JavaScriptActionsFollowTheirFlag) {
  const std::string source = Source(
      "script.pdf", OnePage("/Annots [10 0 R]",
                            {{10, "<< /Type /Annot /Subtype /Link /Rect [10 10 30 30] /Border [0 0 0] "
                                  "/A << /S /JavaScript /JS (app.alert\\(1\\)) >> >>"}},
                            "/Names << /JavaScript << /Names [(init) << /S /JavaScript /JS (var a = 1;) >>] >> >>"));
  const std::string expr = "([str(a.get('/A', {}).get('/S')) for a in pdf.pages[0].get('/Annots', [])], "
                           "str(pdf.Root.Names.JavaScript.Names[1].JS) if '/Names' in pdf.Root else None)";
  EXPECT_EQ(Pike(ImportWith(source, "script_on.pdf", kImportAll), expr), "(['/JavaScript'], 'var a = 1;')\n");
  EXPECT_EQ(Pike(ImportWith(source, "script_off.pdf", kImportAll & ~ifJSActions), expr),
            "(['None'], None)\n");
}

// Without content a page imports no resources either.
TEST_F(ImportLateRefsFlagsTest, NoContentImportsNoResources) {
  const std::string source =
      Source("nocontent.pdf", OnePage("/Resources << /Font << /F1 10 0 R >> >>",
                                      {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}}));
  const std::string expr = "('/Font' in pdf.pages[0].get('/Resources', {}), '/Contents' in pdf.pages[0])";
  EXPECT_EQ(Pike(ImportWith(source, "content_on.pdf", kImportAll), expr), "(True, True)\n");
  EXPECT_EQ(Pike(ImportWith(source, "content_off.pdf", kImportAll | ifNoContent), expr), "(False, False)\n");
}

// A page beyond the size limit fails where the output is normalized and is
// imported with a warning otherwise.
TEST_F(ImportLateRefsFlagsTest, OversizedPagesFailUnderNormalization) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14401 200] /Contents 4 0 R >>"},
      {4, Stream("", "0 0 m 10 10 l S")},
  };
  const std::string source = Source("large.pdf", MakePdf(objects));
  SetImportFlags(pdf, kImportAll);
  SetImportFlags2(pdf, 0);
  const std::string plain = ImportWhole(source, "large_plain.pdf");
  EXPECT_TRUE(Logged("Media box exceeds PDF limits!"));
  EXPECT_EQ(Pike(plain, "[float(v) for v in pdf.pages[0].MediaBox]"), "[0.0, 0.0, 14401.0, 200.0]\n");

  SetImportFlags2(pdf, if2Normalize);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  Create("large_normalized.pdf");
  EXPECT_LT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  EXPECT_NE(std::string(GetErrorMessage(pdf)).find("cannot be larger than 14400 x 14400 units"), std::string::npos)
      << GetErrorMessage(pdf);
  CloseImportFile(pdf);
}

// Page metadata stays behind under if2NoMetadata.
TEST_F(ImportLateRefsFlagsTest, PageMetadataFollowsTheFlag) {
  const std::string source =
      Source("metadata.pdf", OnePage("/Metadata 10 0 R", {{10, Stream("/Type /Metadata /Subtype /XML", "<x/>")}}));
  const std::string expr = "'/Metadata' in pdf.pages[0]";
  EXPECT_EQ(Pike(ImportWith(source, "metadata_on.pdf", kImportAll), expr), "True\n");
  EXPECT_EQ(Pike(ImportWith(source, "metadata_off.pdf", kImportAll, if2NoMetadata), expr), "False\n");
}

// Equal forms of separate objects and of two files are one object under
// the duplicate check; equal font encodings are one object with or without
// it.
TEST_F(ImportLateRefsFlagsTest, DuplicateCheckSharesFormsAndEncodings) {
  const std::string source = Source(
      "equal.pdf",
      OnePage("/Resources << /XObject << /A 10 0 R /B 11 0 R >> /Font << /F1 12 0 R /F2 13 0 R >> >>",
              {{10, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 5 5 re f")},
               {11, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 5 5 re f")},
               {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 14 0 R >>"},
               {13, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding 15 0 R >>"},
               {14, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /B] >>"},
               {15, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /B] >>"}}));
  for (std::uint32_t flags2 : {0u, if2DuplicateCheck}) {
    SetImportFlags(pdf, kImportAll);
    SetImportFlags2(pdf, flags2);
    const std::string output = Create(flags2 ? "equal_shared.pdf" : "equal_plain.pdf");
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
      EXPECT_GT(ImportPDFFile(pdf, static_cast<std::uint32_t>(pass + 1), 1.0, 1.0), 0);
      CloseImportFile(pdf);
    }
    Close(output);
    const std::string facts = Pike(
        output,
        "(len({p.Resources.XObject[k].objgen for p in pdf.pages for k in ('/A', '/B')}), "
        "len({p.Resources.Font[k].Encoding.objgen for p in pdf.pages for k in ('/F1', '/F2')}), "
        "sorted({str(p.Resources.Font[k].Encoding.Differences[1]) for p in pdf.pages for k in ('/F1', '/F2')}))");
    EXPECT_EQ(facts, flags2 ? "(1, 1, ['/B'])\n" : "(4, 1, ['/B'])\n") << flags2;
  }
}

// Encoding dictionaries written into their fonts are encodings of the
// document too: equal ones (the same runs in another order) are one object,
// its runs in ascending order. A run whose first code an earlier run
// already named is reported once; its names stand, as readers apply them.
TEST_F(ImportLateRefsFlagsTest, EncodingsWrittenInPlaceAreSharedAndChecked) {
  const std::string source = Source(
      "inplace_encodings.pdf",
      OnePage("/Resources << /Font << /F1 10 0 R /F2 11 0 R /F3 12 0 R >> >>",
              {{10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                    "/Encoding << /BaseEncoding /MacRomanEncoding /Differences [65 /B 60 /x] >> >>"},
               {11, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier "
                    "/Encoding << /BaseEncoding /MacRomanEncoding /Differences [60 /x 65 /B] >> >>"},
               {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman "
                    "/Encoding << /Differences [10 /a /b 11 /c] >> >>"}}));
  const std::string output = ImportWith(source, "inplace_encodings_out.pdf", kImportAll);
  const std::vector<std::string> log = LogMessages();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Differences array contains errors!"), 1)
      << ::testing::PrintToString(log);
  EXPECT_EQ(Pike(output,
                 "(len({pdf.pages[0].Resources.Font[k].Encoding.objgen for k in ('/F1', '/F2')}), "
                 "pdf.pages[0].Resources.Font.F1.Encoding.is_indirect, "
                 "[str(v) for v in pdf.pages[0].Resources.Font.F1.Encoding.Differences], "
                 "[str(v) for v in pdf.pages[0].Resources.Font.F3.Encoding.Differences])"),
            "(1, True, ['60', '/x', '65', '/B'], ['10', '/a', '/b', '11', '/c'])\n");
  // A code that names no glyph before the next code, or none at the end,
  // is reported once as well; the array is written as read.
  for (const char* differences : {"1 2 /x", "65 /A 66"}) {
    SCOPED_TRACE(differences);
    pdf->ClearErrorLog();
    const std::string name = std::string("empty_run_") + (differences[0] == '1' ? "packed" : "last");
    const std::string file = Source(
        name + ".pdf",
        OnePage("/Resources << /Font << /F1 10 0 R >> >>",
                {{10, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [") +
                          differences + "] >> >>"}}));
    const std::string written = ImportWith(file, name + "_out.pdf", kImportAll);
    const std::vector<std::string> messages = LogMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Differences array contains errors!"), 1)
        << ::testing::PrintToString(messages);
    EXPECT_EQ(Pike(written, "' '.join(str(v) for v in pdf.pages[0].Resources.Font.F1.Encoding.Differences)"),
              std::string(differences) + "\n");
  }
}

// A page's associated files name each file once, however often the file
// lists it.
TEST_F(ImportLateRefsFlagsTest, APageListsEachAssociatedFileOnce) {
  const std::string source = Source(
      "page_af.pdf",
      OnePage("/AF [10 0 R 10 0 R 11 0 R 10 0 R]",
              {{10, "<< /Type /Filespec /F (a.txt) /UF (a.txt) /AFRelationship /Source >>"},
               {11, "<< /Type /Filespec /F (b.txt) /UF (b.txt) /AFRelationship /Data >>"}}));
  const std::string output = ImportWith(source, "page_af_out.pdf", kImportAll);
  EXPECT_EQ(Pike(output, "[str(f.UF) for f in pdf.pages[0].AF]"), "['a.txt', 'b.txt']\n");
}

// A soft mask of an unknown kind is reported, not drawn as a luminosity mask.
TEST_F(ImportLateRefsFlagsTest, SoftMaskOfUnknownKindIsReported) {
  const std::string source = Source(
      "softmask.pdf",
      OnePage("/Resources << /ExtGState << /GS0 10 0 R >> >>",
              {{10, "<< /Type /ExtGState /SMask << /Type /Mask /S /Foo /G 11 0 R >> >>"},
               {11, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >>",
                           "0 0 5 5 re f")}}));
  const std::string output = ImportWith(source, "softmask_out.pdf", kImportAll);
  EXPECT_TRUE(Logged("Unknown soft mask type!")) << ::testing::PrintToString(LogMessages());
  EXPECT_NE(Pike(output, "str(pdf.pages[0].Resources.ExtGState.GS0.get('/SMask', {}).get('/S'))"), "/Luminosity\n");
}

// A bookmark keeps a name the file does not define; one whose name led to
// a page left out keeps its title only.
TEST_F(ImportLateRefsFlagsTest, BookmarksKeepNamesTheFileDoesNotDefine) {
  const std::string source = Source(
      "bookmarks.pdf",
      OnePage("", {{10, "<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>"},
                   {11, "<< /Title (foo) /Parent 10 0 R /Next 12 0 R /Dest (foo) >>"},
                   {12, "<< /Title (bar) /Parent 10 0 R /Prev 11 0 R /A << /S /GoTo /D /bar >> >>"}},
              "/Outlines 10 0 R"));
  const std::string output = ImportWith(source, "bookmarks_out.pdf", kImportAll);
  EXPECT_EQ(Pike(output,
                 "[(str(o.Title), str(o.get('/Dest', o.get('/A', {}).get('/D'))).lstrip('/')) for o in "
                 "[pdf.Root.Outlines.First, pdf.Root.Outlines.First.Next]]"),
            "[('foo', 'foo'), ('bar', 'bar')]\n");
}

} // namespace

} // namespace import_late_refs_flags_test
