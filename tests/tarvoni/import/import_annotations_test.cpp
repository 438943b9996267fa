// Annotations of import files become engine annotations: every subtype
// keeps what qpdf reads of it (subtype, rectangle, contents, appearance,
// pop-up, reply), pages look the same, a page range keeps only the
// annotations of its pages and links that lead nowhere lose their
// destination, and hostile reply and pop-up chains import with log entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "rendered_page.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/api/pdf_callbacks.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace import_annotations_test {

using namespace Tarvoni;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

using script_facts::Quote;

using import_fixture::kImportAll;
constexpr std::uint32_t kOtherAnnots = 0x00800000u;


std::map<std::string, std::string> AnnotationFacts(const std::vector<std::string>& files) {
  return script_facts::FactsByFile(TARVONI_QPDF_ANNOTATIONS, script_facts::ListFileOfTest("annotations_"), files);
}

std::string Facts(const std::string& file) { return AnnotationFacts({file})[file]; }

// Two pages with an annotation of most subtypes: a note with a pop-up and
// a reply, links to the second page and to a web address, shapes with and
// without appearance streams, stamps, lines, ink, an attachment, a sound,
// a movie and a subtype nobody knows.
std::string AnnotatedDocument() {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 5 0 R "
          "/Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 5 0 R "
          "/Annots [20 0 R 21 0 R 22 0 R 23 0 R 24 0 R 25 0 R 26 0 R 27 0 R] >>"},
      {5, "<< /Length 0 >>\nstream\n\nendstream"},
      {10, "<< /Type /Annot /Subtype /Text /Rect [10 350 30 370] /Contents (A note) /T (Ann) /Name /Key "
           "/Open true /Popup 11 0 R /C [1 1 0] /M (D:20240101000000Z) /NM (note-1) /F 4 >>"},
      {11, "<< /Type /Annot /Subtype /Popup /Rect [40 300 200 380] /Parent 10 0 R /Open false >>"},
      {12, "<< /Type /Annot /Subtype /Text /Rect [10 320 30 340] /Contents (A reply) /IRT 10 0 R /RT /R "
           "/Name /Frog >>"},
      {13, "<< /Type /Annot /Subtype /Link /Rect [50 50 150 70] /Border [0 0 2 [3 1]] /Dest [4 0 R /Fit] /H /O >>"},
      {14, "<< /Type /Annot /Subtype /Link /Rect [50 80 150 100] /A << /S /URI /URI (https://example.com/) >> >>"},
      {15, "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /Contents (Red box) /C [1 0 0] /IC [0 0 1] "
           "/BS << /W 3 /S /D /D [4 2] >> /AP << /N 30 0 R >> >>"},
      {16, "<< /Type /Annot /Subtype /Stamp /Rect [200 300 280 340] /Name /TopSecret /Contents (Stamped) >>"},
      {17, "<< /Type /Annot /Subtype /Stamp /Rect [200 250 280 290] /Name /Reviewed >>"},
      {18, "<< /Type /Annot /Subtype /Circle /Rect [20 200 80 260] /Contents (Ring) /C [0 0.5 0] /AS /On "
           "/AP << /N << /On 31 0 R /Off 30 0 R >> /D 31 0 R >> >>"},
      {19, "<< /Type /Annot /Subtype /Frobnicate /Rect [5 5 25 25] /Contents (Unknown kind) /Custom 42 >>"},
      {20, "<< /Type /Annot /Subtype /Line /Rect [10 10 110 60] /L [10 10 110 60] /LE [/OpenArrow /Circle] "
           "/IC [1 0 0] /Contents (Line) /Measure << /Type /Measure /Subtype /RL /R (1 in = 1 ft) >> >>"},
      {21, "<< /Type /Annot /Subtype /Ink /Rect [10 100 100 150] /InkList [[10 100 50 150 100 100]] /C [0 0 1] >>"},
      {22, "<< /Type /Annot /Subtype /FileAttachment /Rect [150 150 170 170] /Name /Paperclip /Contents (File) "
           "/FS << /Type /Filespec /F (a.txt) /EF << /F 32 0 R >> >> >>"},
      {23, "<< /Type /Annot /Subtype /Highlight /Rect [10 200 110 220] /QuadPoints [10 220 110 220 10 200 110 200] "
           "/C [1 1 0] /CA 0.5 >>"},
      {24, "<< /Type /Annot /Subtype /FreeText /Rect [150 200 290 240] /Contents (Free text) "
           "/DA (/Helv 14 Tf 0 0 1 rg) /Q 1 >>"},
      {25, "<< /Type /Annot /Subtype /Link /Rect [150 300 250 320] /Dest [3 0 R /XYZ 0 400 0] >>"},
      {26, "<< /Type /Annot /Subtype /Movie /Rect [150 330 250 390] /T (Clip) "
           "/Movie << /F (clip.mov) /Aspect [320 240] /Poster true >> /A << /ShowControls true >> >>"},
      {27, "<< /Type /Annot /Subtype /Polygon /Rect [200 10 290 90] /Vertices [200 10 290 10 245 90] "
           "/IC [0 1 0] /Contents (Triangle) >>"},
      {30, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length 25 >>\nstream\n1 0 0 rg 0 0 100 100 re f\n"
           "endstream"},
      {31, "<< /BBox [0 0 60 60] /Length 26 >>\nstream\n0 0.5 0 rg 0 0 60 60 re f\n\nendstream"},
      {32, "<< /Type /EmbeddedFile /Length 5 >>\nstream\nhello\nendstream"},
  };
  return MakePdf(objects);
}

class ImportAnnotations : public import_fixture::ImportDocumentTest {
 protected:
  ImportAnnotations() : ImportDocumentTest("annotations_") {}
  std::string ImportWhole(const std::string& source, const std::string& name) {
    return ImportDocumentTest::ImportWhole(source, name, true);
  }
};

std::string Qdf(const std::string& file) {
  return RunTool("qpdf --qdf --object-streams=disable " + Quote(file) + " -");
}

TEST_F(ImportAnnotations, AWholeFileKeepsEveryAnnotation) {
  const std::string source = Source("whole_source.pdf", AnnotatedDocument());
  const std::string expected = Facts(source);
  EXPECT_EQ(expected,
            "annot 1 Text 10,350,30,370 - Popup - A note\n"
            "annot 1 Popup 40,300,200,380 - - - \n"
            "annot 1 Text 10,320,30,340 - - Text A reply\n"
            "annot 1 Link 50,50,150,70 - - - \n"
            "annot 1 Link 50,80,150,100 - - - \n"
            "annot 1 Square 100,100,200,200 ap - - Red box\n"
            "annot 1 Stamp 200,300,280,340 - - - Stamped\n"
            "annot 1 Stamp 200,250,280,290 - - - \n"
            "annot 1 Circle 20,200,80,260 ap - - Ring\n"
            "annot 1 Frobnicate 5,5,25,25 - - - Unknown kind\n"
            "annot 2 Line 10,10,110,60 - - - Line\n"
            "annot 2 Ink 10,100,100,150 - - - \n"
            "annot 2 FileAttachment 150,150,170,170 - - - File\n"
            "annot 2 Highlight 10,200,110,220 - - - \n"
            "annot 2 FreeText 150,200,290,240 - - - Free text\n"
            "annot 2 Link 150,300,250,320 - - - \n"
            "annot 2 Movie 150,330,250,390 - - - \n"
            "annot 2 Polygon 200,10,290,90 - - - Triangle\n");
  const std::string output = ImportWhole(source, "whole_output.pdf");
  EXPECT_EQ(Facts(output), expected);
  // Each kind keeps its own entries, written as the engine's.
  const std::string qdf = Qdf(output);
  for (const char* entry : {"/Name /Key", "/Open true", "/RT /R", "/Name /Frog", "/Name /TopSecret", "/Name /Reviewed",
                            "/H /O", "/URI (https://example.com/)", "/Subtype /Frobnicate", "/Custom 42",
                            "/Name /Paperclip", "/Subtype /RL", "/LE [", "/OpenArrow", "/InkList",
                            "/QuadPoints", "/CA .5", "/Q 1", "/Aspect [", "/Poster true", "/ShowControls true",
                            "/Vertices", "/AS /On", "/Off", "/NM (note-1)", "/F 4", "/T (Ann)"})
    EXPECT_NE(qdf.find(entry), std::string::npos) << entry;
  EXPECT_NE(qdf.find("/Helv 14"), std::string::npos);
  // The attachment's file came along.
  EXPECT_NE(qdf.find("/F (a.txt)"), std::string::npos);
  EXPECT_NE(qdf.find("\nhello"), std::string::npos);
  // The pages look as they did.
  for (int page = 1; page <= 2; ++page) {
    const std::string p = std::to_string(page);
    RunTool("pdftoppm -r 36 -f " + p + " -l " + p + " -singlefile " + Quote(source) + " " + Quote(source + ".r"));
    RunTool("pdftoppm -r 36 -f " + p + " -l " + p + " -singlefile " + Quote(output) + " " + Quote(output + ".r"));
    const rendered_page::Raster a = rendered_page::ReadPPM(source + ".r.ppm");
    const rendered_page::Raster b = rendered_page::ReadPPM(output + ".r.ppm");
    ASSERT_GT(a.width, 0);
    EXPECT_EQ(a.width, b.width);
    EXPECT_TRUE(a.data == b.data) << "page " << page;
  }
}

TEST_F(ImportAnnotations, EngineAnnotationsCanBeQueriedAfterTheImport) {
  const std::string source = Source("query_source.pdf", AnnotatedDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("query_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 2);
  // Every annotation, the pop-up too, has a handle.
  EXPECT_EQ(GetAnnotCount(pdf), 18);
  EXPECT_EQ(GetAnnotType(pdf, 0), 15);  // atText
  EXPECT_EQ(GetAnnotType(pdf, 1), 10);  // atPopUp
  EXPECT_EQ(GetAnnotType(pdf, 6), 13);  // atStamp
  EXPECT_EQ(GetAnnotType(pdf, 9), 24);  // atUnknown
  // An imported annotation changed through the engine gets a new appearance.
  EXPECT_EQ(SetAnnotColor(pdf, 6, 1, 0, 0x0000FF), 1);
  Close(output);
  CloseImportFile(pdf);
  // Built again, the stamp takes a stamp's proportions: its height follows
  // its width, measured down from its top.
  EXPECT_NE(Facts(output).find("annot 1 Stamp 200,318.5,280,340 ap - - Stamped"), std::string::npos);
}

TEST_F(ImportAnnotations, APageRangeKeepsOnlyTheAnnotationsOfItsPages) {
  const std::string source = Source("range_source.pdf", AnnotatedDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("range_output.pdf");
  ASSERT_EQ(Append(pdf), 1);
  EXPECT_EQ(ImportPageEx(pdf, 2, 1.0, 1.0), 0);
  EXPECT_EQ(EndPage(pdf), 1);
  Close(output);
  // Page 2 alone: its link to page 1 is made safe, its others are kept.
  const std::string facts = Facts(output);
  EXPECT_EQ(facts.find("annot 1 Text"), std::string::npos);
  EXPECT_NE(facts.find("annot 1 Ink"), std::string::npos);
  EXPECT_NE(facts.find("annot 1 Polygon"), std::string::npos);
  const std::string qdf = Qdf(output);
  EXPECT_EQ(qdf.find("/Dest"), std::string::npos);
  EXPECT_EQ(qdf.find("A note"), std::string::npos);
}

TEST_F(ImportAnnotations, FlagsChooseTheKindsImported) {
  const std::string source = Source("flags_source.pdf", AnnotatedDocument());
  // Text annotations without the other kinds.
  SetImportFlags(pdf, (kImportAll & ~kOtherAnnots & ~0x40000u));
  const std::string output = ImportWhole(source, "flags_output.pdf");
  const std::string facts = Facts(output);
  EXPECT_NE(facts.find("annot 1 Text"), std::string::npos);
  EXPECT_NE(facts.find("annot 1 Popup"), std::string::npos);
  EXPECT_NE(facts.find("annot 1 Stamp"), std::string::npos);
  for (const char* kind : {"Square", "Circle", "Line", "Ink", "Polygon", "Link", "Movie", "Frobnicate"})
    EXPECT_EQ(facts.find(std::string(" ") + kind + " "), std::string::npos) << kind;
}

TEST_F(ImportAnnotations, HostileReplyAndPopupChainsImportWithLogEntries) {
  std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R 11 0 R 12 0 R 13 0 R 100 0 R] >>"},
      // Two replies to each other, one to itself.
      {10, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /IRT 11 0 R /Popup 10 0 R >>"},
      {11, "<< /Type /Annot /Subtype /Text /Rect [10 0 20 10] /IRT 10 0 R /Popup 12 0 R >>"},
      {12, "<< /Type /Annot /Subtype /Text /Rect [20 0 30 10] /IRT 12 0 R >>"},
      // A pop-up whose parent is itself, shared by a second annotation.
      {13, "<< /Type /Annot /Subtype /Square /Rect [30 0 40 10] /Popup 14 0 R /Border [0 0] >>"},
      {14, "<< /Type /Annot /Subtype /Popup /Rect [50 50 90 90] /Parent 14 0 R /Popup 14 0 R >>"},
  };
  // A chain of replies deeper than the importer follows.
  for (int i = 0; i < 60; ++i)
    objects.push_back({100 + i, "<< /Type /Annot /Subtype /Text /Rect [0 100 10 110] /IRT " + std::to_string(101 + i) +
                                    " 0 R >>"});
  objects.push_back({160, "<< /Type /Annot /Subtype /Text /Rect [0 100 10 110] >>"});
  const std::string source = Source("hostile_source.pdf", MakePdf(objects));
  const std::string output = ImportWhole(source, "hostile_output.pdf");
  const std::string facts = Facts(output);
  EXPECT_NE(facts.find("annot 1 Text 0,0,10,10 - - Text"), std::string::npos) << facts;
  EXPECT_NE(facts.find("annot 1 Text 20,0,30,10 - - - "), std::string::npos) << facts;
  EXPECT_NE(facts.find("annot 1 Square 30,0,40,10 - Popup -"), std::string::npos) << facts;
  EXPECT_TRUE(Logged("The pop-up of an annotation is no pop-up annotation, it is ignored!"));
  EXPECT_TRUE(Logged("Annotations refer to each other too deeply, the deeper ones are not imported!"));
}

// A page with the annotations `annots` (objects 10 and on, all listed by
// the page) and the further objects `others`.
std::string AnnotPage(const std::vector<std::string>& annots, const std::vector<TObject>& others = {}) {
  std::string list;
  std::vector<TObject> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}};
  for (std::size_t i = 0; i < annots.size(); ++i) {
    list += std::to_string(10 + i) + " 0 R ";
    objects.push_back({static_cast<int>(10 + i), annots[i]});
  }
  objects.push_back({3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + list + "] >>"});
  objects.insert(objects.end(), others.begin(), others.end());
  return MakePdf(objects);
}

// A /Popup dictionary that no page lists is the pop-up, whatever its
// /Subtype says; one a page lists is an annotation of its own and stays so.
TEST_F(ImportAnnotations, APopupOfAnotherSubtypeIsThePopupUnlessAPageListsIt) {
  const std::string source = Source(
      "popup_subtype_source.pdf",
      AnnotPage({"<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /NM (first) /Popup 20 0 R >>",
                 "<< /Type /Annot /Subtype /Text /Rect [20 0 30 10] /NM (second) /Popup 12 0 R >>",
                 "<< /Type /Annot /Subtype /Square /Rect [40 0 60 20] /NM (square) >>"},
                {{20, "<< /Type /Annot /Subtype /Square /Rect [50 50 150 100] /Open true >>"}}));
  const std::string output = ImportWhole(source, "popup_subtype_output.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "for a in p.pages[0].Annots:\n"
      "  p=a.get('/Popup')\n"
      "  print(a.Subtype, a.get('/NM'), p.Subtype if p is not None else '-', [int(x) for x in p.Rect] if p is not None "
      "else '-', p.Parent.NM if p is not None else '-')\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output),
            "/Text first /Popup [50, 50, 150, 100] first\n"
            "/Popup None - - -\n"
            "/Text second - - -\n"
            "/Square square - - -\n");
}

// Only a note that answers itself loses its /IRT; another markup
// annotation keeps it as the file gave it.
TEST_F(ImportAnnotations, OnlyANoteThatAnswersItselfLosesItsReply) {
  const std::string output = ImportWhole(
      Source("self_reply_source.pdf",
             AnnotPage({"<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /IRT 10 0 R >>",
                        "<< /Type /Annot /Subtype /Highlight /Rect [20 0 60 10] /QuadPoints [20 10 60 10 20 0 60 0] "
                        "/IRT 11 0 R >>"})),
      "self_reply_output.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "for a in p.pages[0].Annots: print(a.Subtype, '/IRT' in a and a.IRT.objgen == a.objgen)\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "/Text False\n/Highlight True\n");
}

// A markup annotation's /CA is its opacity as the file gives it.
TEST_F(ImportAnnotations, AnOpacityIsKeptAsGiven) {
  const std::string source = Source(
      "opacity_source.pdf", AnnotPage({"<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /CA 1.5 >>",
                                       "<< /Type /Annot /Subtype /Text /Rect [20 0 30 10] /CA 0.25 >>"}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("opacity_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  const double expected[] = {1.5, 0.25};
  ASSERT_EQ(pdf->GetAnnotCount(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    TPDFAnnotationEx record{};
    ASSERT_EQ(pdf->GetAnnotEx(i, &record), 0) << i;
    EXPECT_FLOAT_EQ(record.Opacity, static_cast<float>(expected[i])) << i;
  }
  Close(output);
  CloseImportFile(pdf);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "print([float(a.CA) for a in p.pages[0].Annots])\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "[1.5, 0.25]\n");
}

// /F and /StructParent need an integer, /3DI a boolean: a value of another
// type fails the annotation and with it the import of its page. The page
// is left empty, the other page comes in whole, and the error is reported
// when the import ends (the failing page is the last one).
TEST_F(ImportAnnotations, KeysOfTheWrongTypeFailThePage) {
  struct TCase {
    const char* Name;
    const char* Annot;
  };
  const TCase cases[] = {
      {"flags", "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /NM (bad) /Contents (bad) /F (x) >>"},
      {"flags_name", "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /NM (bad) /F /Print >>"},
      {"struct_parent", "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /NM (bad) /StructParent (x) >>"},
      {"interactive", "<< /Type /Annot /Subtype /3D /Rect [0 0 20 20] /NM (bad) /3DD 20 0 R /3DI 1 >>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TObject> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Annots [12 0 R] >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Annots [10 0 R 11 0 R] >>"},
        {5, import_fixture::Stream("", "0 0 1 rg 10 10 50 50 re f")},
        {10, "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /NM (before) /F 4 /StructParent 1 >>"},
        {11, c.Annot},
        {12, "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /NM (good) /F 4 /StructParent 2 >>"},
        {20, import_fixture::Stream("/Type /3D /Subtype /U3D", "U3D")},
    };
    const std::string source = Source(std::string(c.Name) + "_source.pdf", MakePdf(objects));
    std::vector<std::string> errors;
    SetOnErrorProc(pdf, &errors, [](const void* data, std::int32_t, const char* message, std::int32_t) {
      static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message ? message : "");
      return 0;
    });
    SetImportFlags(pdf, 0x0FFFFFFE);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string(c.Name) + "_output.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 2);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "ImportPDFFile: Invalid value!"), 1)
        << ::testing::PrintToString(errors);
    Close(output);
    CloseImportFile(pdf);
    SetOnErrorProc(pdf, nullptr, nullptr);
    const char* script =
        "import pikepdf,sys\n"
        "p=pikepdf.open(sys.argv[1])\n"
        "for page in p.pages:\n"
        "  print([(str(a.NM), int(a.get('/F', 0))) for a in page.obj.get('/Annots', [])],"
        " len(pikepdf.parse_content_stream(page)) > 0)\n";
    EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "[('good', 4)] True\n[] False\n");
  }
}

// A border style the engine has no name for is written by its name alone; a 3D annotation's reference dictionary keeps its
// /Type /3DRef, and one without an appearance is written without /AP.
TEST_F(ImportAnnotations, BorderStylesOfOtherNamesAnd3DReferencesAreWrittenWhole) {
  const std::string source = Source(
      "named_styles_source.pdf",
      AnnotPage({"<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /NM (odd) /C [1 0 0] /BS << /S /Foo /W 3 >> >>",
                 "<< /Type /Annot /Subtype /3D /Rect [60 0 160 100] /NM (model) "
                 "/3DD << /Type /3DRef /3DD 20 0 R /Note (kept) >> >>"},
                {{20, import_fixture::Stream("/Type /3D /Subtype /U3D", "U3D")}}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("named_styles_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  Close(output);
  CloseImportFile(pdf);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "a={str(x.NM): x for x in p.pages[0].Annots}\n"
      "print(str(a['odd'].BS.S), '/W' in a['odd'].BS)\n"
      "m=a['model']\n"
      "print(str(m['/3DD'].Type), str(m['/3DD'].Note), isinstance(m['/3DD']['/3DD'], pikepdf.Stream), '/AP' in m)\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "/Foo False\n/3DRef kept True False\n");
}

// An annotation that cannot be imported (a movie switch that is no
// boolean) fails the import of its page, as any damage of the page does:
// the page is left empty, none of its annotations is written, the other
// page comes in whole, and the error of the last page is reported when the
// import ends.
TEST_F(ImportAnnotations, AnAnnotationThatCannotBeImportedFailsItsPage) {
  const std::string movie = "<< /Type /Annot /Subtype /Movie /Rect [40 40 90 90] /NM (movie) "
                            "/A << /ShowControls 1 /Mode /Open >> /Movie << /F (a.mov) >> >>";
  for (int failing : {1, 2}) {
    SCOPED_TRACE(failing);
    const std::string list = "[10 0 R 11 0 R]", good = "[12 0 R]";
    const std::vector<TObject> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Annots " +
                (failing == 1 ? list : good) + " >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Annots " +
                (failing == 2 ? list : good) + " >>"},
        {5, import_fixture::Stream("", "0 0 1 rg 10 10 50 50 re f")},
        {10, "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /NM (before) >>"},
        {11, movie},
        {12, "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /NM (other) >>"},
    };
    const std::string source = Source("failing_page_source.pdf", MakePdf(objects));
    std::vector<std::string> errors;
    SetOnErrorProc(pdf, &errors, [](const void* data, std::int32_t, const char* message, std::int32_t) {
      static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message ? message : "");
      return 0;
    });
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create("failing_page_" + std::to_string(failing) + ".pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 2);
    const bool reported = std::any_of(errors.begin(), errors.end(), [](const std::string& m) {
      return m.find("ImportPDFFile") != std::string::npos && m.find("Invalid value!") != std::string::npos;
    });
    EXPECT_EQ(reported, failing == 2) << ::testing::PrintToString(errors);
    EXPECT_FALSE(Logged("An annotation cannot be imported, it is left out!"));
    Close(output);
    CloseImportFile(pdf);
    SetOnErrorProc(pdf, nullptr, nullptr);
    const char* script =
        "import pikepdf,sys\n"
        "p=pikepdf.open(sys.argv[1])\n"
        "for page in p.pages:\n"
        "  print([str(a.NM) for a in page.obj.get('/Annots', [])],"
        " len(pikepdf.parse_content_stream(page)))\n";
    EXPECT_EQ(import_fixture::PikepdfFacts(script, output),
              failing == 1 ? "[] 0\n['other'] 3\n" : "['other'] 3\n[] 0\n");
    // No movie annotation is written at all, whole or in part.
    EXPECT_EQ(RunTool("qpdf --qdf --object-streams=disable " + Quote(output) + " - | grep -c /Movie"), "0\n");
  }
}

// A form that one annotation holds in an entry of its own (a redaction's
// overlay, a key no class knows) stays the appearance of the annotation
// read after it that shows it.
TEST_F(ImportAnnotations, AFormHeldByAnotherAnnotationStaysAnAppearance) {
  const std::string blue = "0 0 1 rg 0 0 100 100 re f";
  const std::string red = "1 0 0 rg 0 0 50 50 re f";
  const std::string source = Source(
      "shared_form.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [10 0 R 11 0 R 12 0 R 13 0 R] >>"},
          {10, "<< /Type /Annot /Subtype /Redact /Rect [10 10 110 60] /RO 30 0 R >>"},
          {11, "<< /Type /Annot /Subtype /Square /Rect [150 150 250 250] /AP << /N 30 0 R >> >>"},
          {12, "<< /Type /Annot /Subtype /Stamp /Rect [10 300 60 350] /Custom 31 0 R >>"},
          {13, "<< /Type /Annot /Subtype /Circle /Rect [100 300 150 350] /AP << /N 31 0 R >> >>"},
          {30, import_fixture::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", blue)},
          {31, import_fixture::Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", red)},
      }));
  const std::string output = ImportWhole(source, "shared_form_out.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "for a in p.pages[0].Annots:\n"
      "  shown=[str(a[k].Subtype)+':'+a[k].read_bytes().decode().strip() for k in ('/RO','/Custom') if k in a]\n"
      "  if '/AP' in a: shown.append('ap:'+a.AP.N.read_bytes().decode().strip())\n"
      "  print(a.Subtype,*shown)\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output),
            "/Redact /Form:" + blue + "\n/Square ap:" + blue + "\n/Stamp /Form:" + red + "\n/Circle ap:" + red + "\n");
}

// A note without a colour keeps none: viewers draw it in their own colour.
TEST_F(ImportAnnotations, ANoteWithoutColourGetsNone) {
  const std::string source = Source(
      "note_colour.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R 11 0 R] >>"},
          {10, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (Plain) >>"},
          {11, "<< /Type /Annot /Subtype /Text /Rect [50 10 70 30] /Contents (Red) /C [1 0 0] >>"},
      }));
  const std::string output = ImportWhole(source, "note_colour_out.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "for a in p.pages[0].Annots: print(a.Contents, [float(c) for c in a.C] if '/C' in a else '-')\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "Plain -\nRed [1.0, 0.0, 0.0]\n");
}

// A link whose destination is no destination at all (a number, a go-to
// action without one, an action of a type no one knows) loses it without
// the log entry for a page that was left out.
TEST_F(ImportAnnotations, ALinkWithoutAnyDestinationLosesItQuietly) {
  const std::string source = Source(
      "no_dest_links.pdf",
      AnnotPage({"<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest 5 >>",
                 "<< /Type /Annot /Subtype /Link /Rect [20 0 30 10] /A << /S /GoTo >> >>",
                 "<< /Type /Annot /Subtype /Link /Rect [40 0 50 10] /A << /S /NoSuchAction >> >>"}));
  const std::string output = ImportWhole(source, "no_dest_links_out.pdf");
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "print(len(p.pages[0].Annots), sum(1 for a in p.pages[0].Annots if '/Dest' in a or '/A' in a))\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "3 0\n");
}

// /A and /Dest of a link are taken in the order the file lists them: a
// /Dest after a plain go-to action replaces its destination; beside any
// other action the link is written with the action alone.
TEST_F(ImportAnnotations, ALinkTakesActionAndDestinationInTheOrderOfTheFile) {
  const std::string source = Source(
      "link_key_order.pdf",
      AnnotPage({"<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (https://u.example/) >> "
                 "/Dest [3 0 R /Fit] >>",
                 "<< /Type /Annot /Subtype /Link /Rect [20 0 30 10] /A << /S /GoTo /D [3 0 R /XYZ 0 100 0] >> "
                 "/Dest [3 0 R /FitH 50] >>"}));
  const std::string output = ImportWhole(source, "link_key_order_out.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "for a in p.pages[0].Annots:\n"
      "  d=a.get('/Dest')\n"
      "  print(str(a.A.S) if '/A' in a else '-', str(d[1]) if d is not None else '-')\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "/URI -\n- /FitH\n");
}

// A colour component is a thousandth above its value times 255, cut to the
// byte below: 0.5 is 127, for the border colour as for the interior one.
TEST_F(ImportAnnotations, ColourComponentsAreCutToTheByteBelow) {
  const std::string source = Source(
      "cut_colour.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R] >>"},
          {10, "<< /Type /Annot /Subtype /Square /Rect [10 10 90 90] /C [0.5] /IC [0.5 0.50196 1] >>"},
      }));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("cut_colour_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  TPDFAnnotationEx record{};
  ASSERT_EQ(pdf->GetAnnotEx(0, &record), 0);
  EXPECT_EQ(record.BorderColor, 0x7F7F7Fu);
  Close(output);
  CloseImportFile(pdf);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "a=p.pages[0].Annots[0]\n"
      "print([round(float(c)*255) for c in a.C], [round(float(c)*255) for c in a.IC])\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "[127] [127, 128, 255]\n");
}

// ------------------------------------------------------------------ corpus

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

// A link's additional actions are read as trigger events of an
// annotation: a key that names no such event and an action of no known
// type are left out, the others are the link's actions.
TEST_F(ImportAnnotations, LinkEventsKeepKnownTriggersAndActionsOnly) {
  const std::string source = Source(
      "link_events.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [10 0 R] >>"},
          {10, "<< /Type /Annot /Subtype /Link /Rect [10 10 100 30] /A << /S /URI /URI (https://a.example/) >> "
               "/AA << /E 11 0 R /X << /S /Frobnicate >> /K << /S /URI /URI (https://k.example/) >> "
               "/PO << /S /Named /N /NextPage >> >> >>"},
          {11, "<< /S /URI /URI (https://e.example/) >>"},
      }));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("link_events_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  EXPECT_TRUE(Logged("Unknown trigger event!"));
  EXPECT_EQ(pdf->GetObjActionCount(otPageLinkObj, 0), 3) << "the click and two events";
  Close(output);
  CloseImportFile(pdf);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "a=p.pages[0].Annots[0]\n"
      "print(a.A.S,sorted((str(k),str(v.S)) for k,v in a.AA.items()))\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "/URI [('/E', '/URI'), ('/PO', '/Named')]\n");
}

TEST_F(ImportAnnotations, CorpusFilesKeepTheirAnnotations) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  std::vector<std::string> sources;
  for (const char* folder : {"pdf/valid", "pdf/annotations", "pdf/forms"})
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(folder)))
      if (entry.path().extension() == ".pdf") sources.push_back(entry.path().string());
  sources = corpus_sample::Take(sources);
  const std::map<std::string, std::string> expected = AnnotationFacts(sources);
  std::vector<std::string> outputs;
  std::map<std::string, std::string> sourceOf;
  int withAnnotations = 0;
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const auto facts = expected.find(source);
    if (facts == expected.end() || facts->second.find("annot ") == std::string::npos) continue;
    std::string report;
    if (!QpdfCheck(source, &report)) continue;
    if (OpenImportFileA(pdf, source.c_str(), 0, "") < 0) continue;
    ++withAnnotations;
    const std::string output = Create("corpus_" + std::to_string(outputs.size()) + ".pdf");
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    EXPECT_EQ(ImportCatalogObjects(pdf), 1);
    Close(output);
    CloseImportFile(pdf);
    outputs.push_back(output);
    sourceOf[output] = source;
  }
  const std::map<std::string, std::string> written = AnnotationFacts(outputs);
  for (const std::string& output : outputs) {
    SCOPED_TRACE(sourceOf[output]);
    // Form fields are compared where the form is imported. A pop-up comes
    // in with its parent, so the order of the lines is not compared.
    auto annots = [](const std::string& text) {
      std::vector<std::string> lines;
      std::size_t pos = 0;
      while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end - pos);
        if (line.rfind("annot ", 0) == 0 && line.find(" Widget ") == std::string::npos) lines.push_back(line);
        pos = end == std::string::npos ? text.size() : end + 1;
      }
      std::sort(lines.begin(), lines.end());
      return lines;
    };
    const auto facts = written.find(output);
    EXPECT_EQ(annots(facts == written.end() ? std::string() : facts->second), annots(expected.at(sourceOf[output])));
  }
  EXPECT_GE(withAnnotations, corpus_sample::AtLeast(10));
}

} // namespace
} // namespace import_annotations_test
