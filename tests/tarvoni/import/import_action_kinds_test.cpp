// Every kind of action of an import file is imported as its engine class
// and kept by the links, widgets, bookmarks, pages and annotations that
// run it; the import file's output intents come along; a whole file is
// taken over with ImportPDFFileEx; the repair state of the import file is
// reported. Read back with pikepdf (structure_diff.py) and pdftk.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "script_facts.h"
#include "structure_known.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/navigation/pdf_action_list.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_action_kinds_test {

using namespace Tarvoni;
using engineobj_test::RunTool;
using ReaderTest::MakePdf;
using ReaderTest::TObject;
using script_facts::Quote;
using import_fixture::kImportAll;

namespace {

// What structure_diff.py finds in the source and misses in the output, less
// the known differences.
std::string Missing(const std::string& source, const std::string& output) {
  std::string out;
  for (const std::string& line : structure_known::Unexplained(source, output)) out += line + "\n";
  return out;
}

// A python expression over the output opened with pikepdf as `pdf`, printed.
std::string Pike(const std::string& file, const std::string& expression) {
  const std::string script = "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\nprint(" + expression + ")\n";
  return RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(file) + " 2>&1");
}

// One page with links running submit-form, hide, reset-form, movie, sound,
// thread and transition actions; a movie and a screen annotation (the
// screen's /AA plays a rendition); a text field whose /AA hides a field by
// name and a push button that submits; a bookmark that submits; a page
// open action that changes with a transition; an open action chaining a
// named action and a transition; an output intent and an article thread.
std::string ActionDocument() {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [20 0 R 21 0 R] >> /Outlines 60 0 R "
          "/OpenAction 50 0 R /OutputIntents [70 0 R] /Threads [80 0 R] >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 5 0 R "
          "/Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 20 0 R 21 0 R] "
          "/AA << /O 40 0 R >> /B [81 0 R] >>"},
      {5, "<< /Length 0 >>\nstream\n\nendstream"},
      {10, "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /Border [0 0 0] /A << /S /SubmitForm "
           "/F << /FS /URL /F (https://example.com/submit) >> /Fields [20 0 R (other.name)] /Flags 4 >> >>"},
      {11, "<< /Type /Annot /Subtype /Link /Rect [20 0 40 20] /Border [0 0 0] /A << /S /Hide /T 21 0 R /H false >> >>"},
      {12, "<< /Type /Annot /Subtype /Link /Rect [40 0 60 20] /Border [0 0 0] "
           "/A << /S /ResetForm /Fields [20 0 R] /Flags 1 >> >>"},
      {13, "<< /Type /Annot /Subtype /Link /Rect [60 0 80 20] /Border [0 0 0] "
           "/A << /S /Movie /Annotation 16 0 R /Operation /Play >> >>"},
      {14, "<< /Type /Annot /Subtype /Link /Rect [80 0 100 20] /Border [0 0 0] "
           "/A << /S /Sound /Sound 30 0 R /Volume 0.5 /Repeat true >> >>"},
      {15, "<< /Type /Annot /Subtype /Link /Rect [100 0 120 20] /Border [0 0 0] "
           "/A << /S /Thread /D 80 0 R /B 81 0 R >> >>"},
      {16, "<< /Type /Annot /Subtype /Movie /Rect [0 100 100 200] /T (clip) /Movie << /F (movie.mpg) >> >>"},
      {17, "<< /Type /Annot /Subtype /Screen /Rect [100 100 200 200] /T (screen) /AA << /E 41 0 R >> >>"},
      {18, "<< /Type /Annot /Subtype /Link /Rect [120 0 140 20] /Border [0 0 0] "
           "/A << /S /Trans /Trans << /S /Dissolve /D 2 >> >> >>"},
      {20, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ann) /Rect [0 300 100 320] /AA << /U 42 0 R >> >>"},
      {21, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (send) /Rect [0 250 100 270] "
           "/A << /S /SubmitForm /F (https://example.com/form) /Fields [20 0 R] >> >>"},
      {30, "<< /Type /Sound /R 8000 /Length 4 >>\nstream\n\x01\x02\x03\x04\nendstream"},
      {40, "<< /S /Trans /Trans << /S /Split /Dm /V /M /O >> >>"},
      {41, "<< /S /Rendition /AN 17 0 R /OP 0 /JS (play\\(\\);) >>"},
      {42, "<< /S /Hide /T [(send)] >>"},
      {50, "<< /S /Named /N /NextPage /Next << /S /Trans /Trans << /S /Wipe /Di 90 >> >> >>"},
      {60, "<< /Type /Outlines /First 61 0 R /Last 61 0 R /Count 1 >>"},
      {61, "<< /Title (Send) /Parent 60 0 R /A << /S /SubmitForm /F (https://example.com/outline) >> >>"},
      {70, "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (CGATS TR 001) /Info (SWOP) >>"},
      {80, "<< /Type /Thread /F 81 0 R /I << /Title (Story) >> >>"},
      {81, "<< /Type /Bead /T 80 0 R /N 81 0 R /V 81 0 R /P 3 0 R /R [0 0 100 100] >>"},
  };
  return MakePdf(objects);
}

class ImportActionKinds : public import_fixture::ImportDocumentTest {
 protected:
  ImportActionKinds() : ImportDocumentTest("action_kinds_") {}
};

// Nothing of the source's actions, annotations, fields and output intents
// is missing from the output.
TEST_F(ImportActionKinds, EveryActionKindIsKeptByItsOwner) {
  const std::string source = Source("source.pdf", ActionDocument());
  const std::string output = ImportWhole(source, "output.pdf", true);
  EXPECT_EQ(Missing(source, output), "");
  // Each kind is there, with the fields it names.
  const std::string kinds = Pike(output, "sorted(str(a.get('/A', {}).get('/S')) for a in pdf.pages[0].Annots)");
  for (const char* kind : {"/SubmitForm", "/Hide", "/ResetForm", "/Movie", "/Sound", "/Thread", "/Trans"})
    EXPECT_NE(kinds.find(kind), std::string::npos) << kind << " " << kinds;
  const std::string submit =
      Pike(output, "[str(f.T) if isinstance(f, pikepdf.Dictionary) else str(f) for a in pdf.pages[0].Annots "
                   "if a.Subtype == '/Link' and a.A.S == '/SubmitForm' for f in a.A.Fields]");
  EXPECT_EQ(submit, "['name', 'other.name']\n");
  // The movie action names the movie annotation; the rendition the screen.
  EXPECT_EQ(Pike(output, "[str(a.A.Annotation.Subtype) for a in pdf.pages[0].Annots "
                         "if a.get('/A', {}).get('/S') == '/Movie']"),
            "['/Movie']\n");
  EXPECT_EQ(Pike(output, "[str(a.AA.E.AN.Subtype) for a in pdf.pages[0].Annots if a.Subtype == '/Screen']"),
            "['/Screen']\n");
  // The open action's chain and the page's transition action.
  EXPECT_EQ(Pike(output, "' '.join(str(n) for n in (pdf.Root.OpenAction.S, pdf.Root.OpenAction.Next.S, "
                         "pdf.Root.OpenAction.Next.Trans.S, pdf.pages[0].AA.O.Trans.S))"),
            "/Named /Trans /Wipe /Split\n");
  // pdftk still finds both fields.
  const std::string fields = RunTool("pdftk " + Quote(output) + " dump_data_fields_utf8 2>/dev/null");
  EXPECT_NE(fields.find("FieldName: name"), std::string::npos) << fields;
  EXPECT_NE(fields.find("FieldName: send"), std::string::npos) << fields;
  EXPECT_FALSE(Logged("An action of this type is not imported!"));
}

// A field list naming a field on a page that is not imported keeps it by
// its name: a reset that named one field must not become a reset of all.
TEST_F(ImportActionKinds, FieldsOfPagesLeftOutAreKeptByName) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [20 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [10 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [20 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /A << /S /ResetForm /Fields [20 0 R] >> >>"},
      {19, "<< /T (group) /Kids [20 0 R] >>"},
      {20, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /Parent 19 0 R /Rect [0 300 100 320] >>"},
  };
  const std::string source = Source("left_out.pdf", MakePdf(objects));
  // Links come along with a single page when every page object is asked for.
  SetImportFlags(pdf, kImportAll | 0x40000000u);
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("left_out_output.pdf");
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(ImportPageEx(pdf, 1, 1.0, 1.0), 0);
  ASSERT_EQ(EndPage(pdf), 1);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(Pike(output, "[str(f) for a in pdf.pages[0].Annots for f in a.A.Fields]"), "['group.city']\n");
}

// The import file's output intents become the document's, written once; a
// document with its own keeps them.
TEST_F(ImportActionKinds, OutputIntentsAreImportedOnce) {
  const std::string source = Source("intents.pdf", ActionDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("intents_output.pdf");
  EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  EXPECT_EQ(GetOutputIntentCount(pdf), 1);
  // A second import of the same file adds no second intent.
  EXPECT_GT(ImportPDFFile(pdf, 2, 1.0, 1.0), 0);
  EXPECT_EQ(GetOutputIntentCount(pdf), 1);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(Pike(output, "[(str(i.S), str(i.OutputConditionIdentifier), str(i.Info)) for i in pdf.Root.OutputIntents]"),
            "[('/GTS_PDFX', 'CGATS TR 001', 'SWOP')]\n");
}

// Actions with a damaged entry still come along with their links: a named
// action whose name is written as a string runs that name, a sound action
// without a sound and a movie or rendition whose annotation reference leads
// to no object keep the rest of their entries.
TEST_F(ImportActionKinds, ActionsWithADamagedEntryAreKept) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [10 0 R 11 0 R 12 0 R 13 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /A << /S /Named /N (NextPage) >> >>"},
      {11, "<< /Type /Annot /Subtype /Link /Rect [20 0 40 20] /A << /S /Sound /Volume 0.5 >> >>"},
      {12, "<< /Type /Annot /Subtype /Link /Rect [40 0 60 20] "
           "/A << /S /Movie /Annotation 99 0 R /Operation /Pause >> >>"},
      {13, "<< /Type /Annot /Subtype /Link /Rect [60 0 80 20] /A << /S /Rendition /AN 98 0 R /OP 3 >> >>"},
  };
  const std::string source = Source("damaged_entries.pdf", MakePdf(objects));
  const std::string output = ImportWhole(source, "damaged_entries_output.pdf");
  struct TCase {
    int Left;  // the link's place
    const char* Expression;  // over the link's action `a`
    const char* Expected;
  };
  const TCase cases[] = {
      {0, "(str(a.S), str(a.N))", "('/Named', '/NextPage')"},
      {20, "(str(a.S), float(a.Volume), '/Sound' in a)", "('/Sound', 0.5, False)"},
      {40, "(str(a.S), str(a.Operation), '/Annotation' in a)", "('/Movie', '/Pause', False)"},
      {60, "(str(a.S), int(a.OP), '/AN' in a)", "('/Rendition', 3, False)"},
  };
  for (const TCase& c : cases) {
    const std::string expression = std::string("[") + c.Expression + " for l in pdf.pages[0].Annots if '/A' in l " +
                                   "and int(l.Rect[0]) == " + std::to_string(c.Left) + " for a in [l.A]]";
    EXPECT_EQ(Pike(output, expression), std::string("[") + c.Expected + "]\n") << c.Left;
  }
}

// The operation of a rendition and the flags of a reset-form action are
// integers: a fraction counts its whole part; another value fails the
// action, and the link that holds it fails its page.
TEST_F(ImportActionKinds, RequiredIntegersOfActions) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [10 0 R 11 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [12 0 R] >>"},
      {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [13 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /A << /S /Rendition /OP 1.5 /JS (a) >> >>"},
      {11, "<< /Type /Annot /Subtype /Link /Rect [20 0 40 20] /A << /S /ResetForm /Flags 2.5 >> >>"},
      {12, "<< /Type /Annot /Subtype /Link /Rect [40 0 60 20] /A << /S /Rendition /OP /Foo /JS (b) >> >>"},
      {13, "<< /Type /Annot /Subtype /Link /Rect [60 0 80 20] /A << /S /ResetForm /Flags /Foo >> >>"},
  };
  const std::string source = Source("required_integers.pdf", MakePdf(objects));
  const std::string output = ImportWhole(source, "required_integers_output.pdf");
  EXPECT_EQ(Pike(output, "[[(int(l.Rect[0]), int(l.A.get('/OP', -1)), int(l.A.get('/Flags', -1))) "
                         "for l in pg.obj.get('/Annots', [])] for pg in pdf.pages]"),
            "[[(0, 1, -1), (20, -1, 2)], [], []]\n");
}

// A link's /PA is the document's action, written back with the link.
TEST_F(ImportActionKinds, ALinksPreviousActionIsAnAction) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [10 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /Dest [3 0 R /Fit] "
           "/PA << /S /URI /URI (http://example.org/pa) >> >>"},
  };
  const std::string source = Source("previous_action.pdf", MakePdf(objects));
  EXPECT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("previous_action_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_EQ(pdf->GetActionCount(), 1);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_EQ(Pike(output, "[(str(l.PA.S), str(l.PA.URI), '/Dest' in l) for l in pdf.pages[0].Annots]"),
            "[('/URI', 'http://example.org/pa', True)]\n");
}

// ImportPDFFileEx appends every page of the file with everything on it and
// takes the document-level objects; GetInRepairMode tells a file whose
// cross-reference data was rebuilt from one read as written.
TEST_F(ImportActionKinds, WholeFilesAndTheRepairState) {
  EXPECT_EQ(ImportPDFFileEx(nullptr), 0);
  EXPECT_EQ(GetInRepairMode(nullptr), 0);
  EXPECT_LT(GetInRepairMode(pdf), 0);  // no import file
  const std::string source = Source("whole.pdf", ActionDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  EXPECT_EQ(GetInRepairMode(pdf), 0);
  const std::string output = Create("whole_output.pdf");
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(EndPage(pdf), 1);
  EXPECT_EQ(ImportPDFFileEx(pdf), 1);
  EXPECT_EQ(GetPageCount(pdf), 2);
  Close(output);
  CloseImportFile(pdf);
  // The source's page is the second page; nothing of it is missing.
  EXPECT_EQ(Pike(output, "(len(pdf.pages), len(pdf.pages[1].Annots), str(pdf.Root.OpenAction.S))"),
            "(2, 11, '/Named')\n");

  // The same file with a cross-reference offset that leads nowhere.
  std::string damaged = ActionDocument();
  const std::size_t at = damaged.rfind("startxref\n");
  ASSERT_NE(at, std::string::npos);
  damaged = damaged.substr(0, at) + "startxref\n99999\n%%EOF\n";
  const std::string broken = Source("damaged.pdf", damaged);
  ASSERT_EQ(OpenImportFileA(pdf, broken.c_str(), 0, ""), 0);
  EXPECT_EQ(GetInRepairMode(pdf), 1);
  CloseImportFile(pdf);
}

// Actions reach annotations through AddActionToObj as links: a link takes
// its click (the first action runs in place of a destination it had; no
// action is made for the destination), other kinds take none.
TEST_F(ImportActionKinds, AnnotationsTakeActions) {
  const std::string output = Create("annot_actions.pdf");
  ASSERT_EQ(Append(pdf), 1);
  const std::int32_t link = PageLink(pdf, 10, 10, 50, 20, 1);
  const std::int32_t note = TextAnnotA(pdf, 100, 100, 20, 20, "Note", "Text", 0, true);
  ASSERT_GE(link, 0);
  ASSERT_GE(note, 0);
  const std::int32_t uri = CreateURIAction(pdf, "https://example.com/");
  const std::int32_t named = CreateNamedAction(pdf, 1);
  const std::int32_t actions = pdf->GetActionCount();
  // Error codes come back from the interface; the flat entries say 1 or 0.
  EXPECT_EQ(pdf->AddActionToObj(otPageLinkObj, oeOnMouseUp, uri, link), 0);
  EXPECT_EQ(pdf->AddActionToObj(otPageLinkObj, oeOnMouseUp, named, link), 0);
  EXPECT_EQ(pdf->GetActionCount(), actions);
  EXPECT_EQ(GetObjActionCount(pdf, otPageLinkObj, link), 2);
  EXPECT_EQ(GetActionHandle(pdf, otPageLinkObj, link, 0), uri);
  EXPECT_EQ(GetActionHandle(pdf, otPageLinkObj, link, 1), named);
  EXPECT_EQ(pdf->AddActionToObj(otPageLinkObj, oeOnMouseEnter, uri, link), NavErr::kEventUndefined);
  EXPECT_EQ(pdf->AddActionToObj(otPageLinkObj, oeOnMouseUp, uri, note), NavErr::kInvalidObjectHandle);
  EXPECT_EQ(pdf->AddActionToObj(otPageLinkObj, oeOnMouseUp, uri, 99), NavErr::kInvalidObjectHandle);
  EXPECT_EQ(pdf->AddActionToObj(otAnnotationObj, oeOnMouseUp, uri, link), NavErr::kInvalidObjectType);
  EXPECT_EQ(DeleteActionFromObj(pdf, otPageLinkObj, named, link), 1);
  ASSERT_EQ(EndPage(pdf), 1);
  Close(output);
  EXPECT_EQ(Pike(output, "[(str(a.A.S), str(a.A.URI), 'Next' in a.A, 'Dest' in a) for a in pdf.pages[0].Annots "
                         "if a.Subtype == '/Link']"),
            "[('/URI', 'https://example.com/', False, False)]\n");
}

// A sound action is followed in the file by the actions chained after it,
// and then by its sound.
TEST_F(ImportActionKinds, TheChainFollowsASoundActionBeforeItsSound) {
  const std::string source = Source("sound_chain.pdf", MakePdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Annots [10 0 R] >>"},
      {4, import_fixture::Stream("", "0 0 m 10 10 l S")},
      {10, "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Border [0 0 0] /A 11 0 R >>"},
      {11, "<< /S /Sound /Sound 12 0 R /Next 13 0 R >>"},
      {12, import_fixture::Stream("/Type /Sound /R 8000 /C 1 /B 8 /E /Raw", "SOUNDSAMPLES")},
      {13, "<< /S /URI /URI (https://example.com/) >>"},
  }, "/Root 1 0 R", "%PDF-1.7\n"));
  SetImportFlags(pdf, kImportAll);
  ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
  const std::string output = Create("sound_chain_out.pdf");
  pdf->SetCompressionLevel(0);
  EXPECT_EQ(pdf->ImportPDFFile(1, 1.0, 1.0), 1);
  Close(output);
  pdf->CloseImportFile();
  const std::string bytes = engineobj_test::ReadFile(output);
  const std::size_t sound = bytes.find("/S/Sound");
  const std::size_t uri = bytes.find("/S/URI");
  const std::size_t samples = bytes.find("SOUNDSAMPLES");
  ASSERT_NE(sound, std::string::npos) << bytes;
  ASSERT_NE(uri, std::string::npos) << bytes;
  ASSERT_NE(samples, std::string::npos) << bytes;
  EXPECT_LT(sound, uri);
  EXPECT_LT(uri, samples);
}

} // namespace
} // namespace import_action_kinds_test
