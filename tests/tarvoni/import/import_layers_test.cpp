// Optional content of import files becomes the document's layers: qpdf reads
// the same groups, configurations, layer tree and membership dictionaries
// in source and output, pages draw the same with the layers switched as the
// default configuration says, and hostile layer structures import with log
// entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hand_made_files.h"
#include "import_fixture.h"
#include "rendered_page.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace import_layers_test {

using namespace Tarvoni;
using engineobj_test::RunTool;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

using script_facts::Quote;

std::map<std::string, std::string> LayerFacts(const std::vector<std::string>& files) {
  return script_facts::FactsByFile(TARVONI_QPDF_LAYERS, script_facts::ListFileOfTest("layers_"), files);
}

using import_fixture::Stream;

// One page with four layers: Alpha (on, with a usage dictionary of every
// kind), Beta (off), Gamma (a design layer drawn by a form) and Delta (an
// annotation's layer, locked); a membership dictionary "Alpha and not
// Beta"; an image on Beta; two further configurations, a layer tree with a
// labelled branch, radio-button groups and a print usage entry.
std::string LayeredDocument(const std::string& extraGroupName = "") {
  const std::string content =
      "/OC /L1 BDC 1 0 0 rg 10 10 50 50 re f EMC\n"
      "/OC /L2 BDC 0 0 1 rg 70 10 50 50 re f EMC\n"
      "/OC /MD BDC 0 1 0 rg 130 10 50 50 re f EMC\n"
      "/P /Plain BDC EMC\n"
      "q 50 0 0 50 10 100 cm /Im Do Q\n"
      "/Fm Do\n";
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /PageMode /UseOC /OCProperties << /OCGs [10 0 R 11 0 R 12 0 R 13 0 R] "
          "/D << /Name (Main) /Creator (Maker) /BaseState /ON /OFF [11 0 R] /ListMode /VisiblePages "
          "/Order [10 0 R [(Extras) 11 0 R 12 0 R] 13 0 R] /RBGroups [[11 0 R 12 0 R]] /Locked [13 0 R] "
          "/AS [<< /Event /Print /Category [/Print] /OCGs [10 0 R] >>] >> "
          "/Configs [<< /Name (All off) /Intent /All /BaseState /OFF /ON [10 0 R] >> "
          "<< /Name (Design) /Intent /Design /OFF [10 0 R 12 0 R] >>] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /Annots [30 0 R] "
          "/Resources << /Properties << /L1 10 0 R /L2 11 0 R /MD 14 0 R /Plain << /Note (kept) >> >> "
          "/XObject << /Im 20 0 R /Fm 21 0 R >> >> >>"},
      {5, Stream("", content)},
      {10, "<< /Type /OCG /Name (Alpha) /Intent [/View /Design] /Usage << "
           "/CreatorInfo << /Creator (Tool) /Subtype /Artwork >> /Export << /ExportState /OFF >> "
           "/Language << /Lang (en-US) /Preferred /ON >> /PageElement << /Subtype /HF >> "
           "/Print << /Subtype /Watermark /PrintState /OFF >> /User << /Type /Ind /Name (Ann) >> "
           "/View << /ViewState /ON >> /Zoom << /min 0.5 >> >> >>"},
      {11, "<< /Type /OCG /Name (Beta) /Intent /All >>"},
      {12, "<< /Type /OCG /Name (Gamma) /Intent /Design >>"},
      {13, "<< /Type /OCG /Name (Delta" + extraGroupName + ") >>"},
      {14, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOn /VE [/And 10 0 R [/Not 11 0 R]] >>"},
      {20, Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                  "/OC 11 0 R",
                  std::string("\x00\x00\xff", 3))},
      {21, Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /OC 12 0 R", "1 1 0 rg 130 100 50 50 re f")},
      {30, "<< /Type /Annot /Subtype /Square /Rect [200 200 250 250] /OC 13 0 R /AP << /N 31 0 R >> >>"},
      {31, Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "0 0 0 rg 0 0 50 50 re f")},
  };
  return MakePdf(objects, "/Root 1 0 R", "%PDF-1.5\n");
}

class ImportLayers : public import_fixture::ImportDocumentTest {
 protected:
  ImportLayers() : ImportDocumentTest("layers_") {}
};

TEST_F(ImportLayers, GroupsConfigurationsAndTreeAreTakenOver) {
  const std::string source = Source("source.pdf", LayeredDocument());
  ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
  const std::string output = Create("whole.pdf");
  EXPECT_GT(pdf->ImportPDFFile(1, 1.0, 1.0), 0);
  EXPECT_EQ(pdf->GetOCGCount(), 4);
  Close(output);
  const auto facts = LayerFacts({source, output});
  ASSERT_EQ(facts.count(source), 1u);
  ASSERT_EQ(facts.count(output), 1u);
  // /All is no intent of a group: Beta is written without /Intent, which
  // readers take as View. Everything else reads the same.
  std::string expected = facts.at(source);
  const std::string beta = "group Beta intent=[\"/All\"]";
  ASSERT_NE(expected.find(beta), std::string::npos);
  expected.replace(expected.find(beta), beta.size(), "group Beta intent=[\"/View\"]");
  EXPECT_EQ(facts.at(output), expected);
  // The facts name what was compared: all four groups, three configurations,
  // the membership dictionary with its expression and the annotation's layer.
  const std::string& f = facts.at(source);
  EXPECT_NE(f.find("group Alpha intent=[\"/Design\", \"/View\"] usage={\"/CreatorInfo\""), std::string::npos) << f;
  EXPECT_NE(f.find("config D name=\"Main\" base=/ON list=/VisiblePages"), std::string::npos) << f;
  EXPECT_NE(f.find("order=[\"Alpha\", [\"label:Extras\", \"Beta\", \"Gamma\"], \"Delta\"] rb=[[\"Beta\", \"Gamma\"]]"),
            std::string::npos) << f;
  EXPECT_NE(f.find("config 1 name=\"Design\""), std::string::npos) << f;
  // /Intent /All of a configuration stays /All.
  EXPECT_NE(f.find("config 0 name=\"All off\" base=/OFF list=/AllPages intent=[\"/All\"]"), std::string::npos) << f;
  EXPECT_NE(f.find("page 1 /MD OCMD /AllOn [\"Alpha\", \"Beta\"] [\"/And\", \"Alpha\", [\"/Not\", \"Beta\"]]"),
            std::string::npos) << f;
  EXPECT_NE(f.find("annot 1 /Square oc=Delta"), std::string::npos) << f;
  // The plain property list stays under its name.
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable " + Quote(output) + " - 2>/dev/null");
  EXPECT_NE(qdf.find("/Note (kept)"), std::string::npos);
}

TEST_F(ImportLayers, PagesDrawWithTheLayersOfTheDefaultConfiguration) {
  const std::string source = Source("draw_source.pdf", LayeredDocument());
  const std::string output = ImportWhole(source, "draw.pdf");
  const auto before = rendered_page::RenderFirstPageInBoth(source);
  const auto after = rendered_page::RenderFirstPageInBoth(output);
  ASSERT_EQ(before.size(), after.size());
  using rendered_page::Rgb;
  const struct {
    double x, y;
    Rgb colour;
    const char* what;
  } samples[] = {
      {35, 35, {255, 0, 0}, "Alpha is on"},
      {95, 35, {255, 255, 255}, "Beta is off"},
      {155, 35, {0, 255, 0}, "Alpha and not Beta"},
      {35, 125, {255, 255, 255}, "the image is on Beta"},
      {155, 125, {255, 255, 0}, "the form is on Gamma"},
      {225, 225, {0, 0, 0}, "the annotation is on Delta"},
  };
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(after[i].first);
    ASSERT_GT(after[i].second.width, 0);
    EXPECT_EQ(after[i].second.data, before[i].second.data) << "the page draws as the source does";
    // MuPDF lets the alternate configurations change what it draws; poppler
    // draws the default configuration alone, as a viewer opens the file.
    if (after[i].first != "pdftoppm") continue;
    for (const auto& s : samples)
      EXPECT_TRUE(rendered_page::Near(after[i].second.At(s.x, s.y), s.colour))
          << s.what << ": " << rendered_page::Str(after[i].second.At(s.x, s.y));
  }
}

TEST_F(ImportLayers, SameNamedLayersMergeWhenAsked) {
  const std::string first = Source("merge_a.pdf", LayeredDocument());
  const std::string second = Source("merge_b.pdf", LayeredDocument(" 2"));
  for (const bool merge : {false, true}) {
    SCOPED_TRACE(merge);
    pdf->SetImportFlags2(merge ? 1u : 0u);
    const std::string output = Create(merge ? "merged.pdf" : "unmerged.pdf");
    for (const std::string& file : {first, second}) {
      ASSERT_EQ(pdf->OpenImportFileA(file.c_str(), 0, ""), 0);
      EXPECT_GT(pdf->ImportPDFFile(pdf->GetPageCount() + 1, 1.0, 1.0), 0);
      pdf->CloseImportFile();
    }
    // Delta and "Delta 2" differ; the other three are one group each when merged.
    EXPECT_EQ(pdf->GetOCGCount(), merge ? 5 : 8);
    Close(output);
  }
}

// Merged by name, a group without /Name gives no layer: the page lists no
// property resource for it, a form drawn on it no /OC, and the document
// holds no group dictionary of it.
TEST_F(ImportLayers, UnnamedGroupsGiveNoLayerWhenMerging) {
  const std::string source = Source(
      "unnamed.pdf",
      MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R] /D << /Order [10 0 R 11 0 R] >> >> >>"},
               {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
               {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
                   "/Resources << /Properties << /A 10 0 R /N 11 0 R >> /XObject << /Fm 12 0 R >> >> >>"},
               {5, Stream("", "/OC /A BDC 1 0 0 rg 10 10 50 50 re f EMC /OC /N BDC 0 0 1 rg 70 10 50 50 re f EMC "
                              "/Fm Do")},
               {10, "<< /Type /OCG /Name (Named) >>"},
               {11, "<< /Type /OCG /Intent /View >>"},
               {12, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /OC 11 0 R", "0 1 0 rg 130 10 50 50 re f")}},
              "/Root 1 0 R", "%PDF-1.5\n"));
  for (const bool merge : {false, true}) {
    SCOPED_TRACE(merge);
    pdf->SetImportFlags2(merge ? 1u : 0u);
    const std::string output = ImportWhole(source, merge ? "unnamed_merged.pdf" : "unnamed_kept.pdf");
    EXPECT_EQ(hand_made_files::Pike(output, "sorted(pdf.pages[0].Resources.Properties.keys())"),
              merge ? "['/A']\n" : "['/A', '/N']\n");
    EXPECT_EQ(hand_made_files::Pike(output, "sum(1 for o in pdf.objects if isinstance(o, pikepdf.Dictionary) "
                                            "and o.get('/Type') == '/OCG')"),
              merge ? "1\n" : "2\n");
    EXPECT_EQ(hand_made_files::Pike(output, "'/OC' in pdf.pages[0].Resources.XObject.Fm"), merge ? "False\n" : "True\n");
    // What the unnamed group marks is drawn all the same.
    for (const auto& rendered : rendered_page::RenderFirstPageInBoth(output)) {
      SCOPED_TRACE(rendered.first);
      EXPECT_TRUE(rendered_page::Near(rendered.second.At(95, 35), rendered_page::Rgb{0, 0, 255}))
          << rendered_page::Str(rendered.second.At(95, 35));
      EXPECT_TRUE(rendered_page::Near(rendered.second.At(155, 35), rendered_page::Rgb{0, 255, 0}))
          << rendered_page::Str(rendered.second.At(155, 35));
    }
  }
}

// A page whose property resources /M0, /M1, ... are membership
// dictionaries with the given visibility expressions over five groups
// (10 to 14 0 R).
std::string ExpressionDocument(const std::vector<std::string>& expressions) {
  std::string properties, content;
  std::vector<TObject> objects = {
      {1,
       "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] "
       "/D << /Name (Default) /OFF [11 0 R 13 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
  };
  for (int i = 0; i < 5; ++i)
    objects.push_back(
        {10 + i, "<< /Type /OCG /Name (" + std::string(1, static_cast<char>('A' + i)) + ") >>"});
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    const std::string name = "/M" + std::to_string(i);
    const int number = 20 + static_cast<int>(i);
    objects.push_back({number, "<< /Type /OCMD /VE " + expressions[i] + " >>"});
    properties += name + " " + std::to_string(number) + " 0 R ";
    content += "/OC " + name + " BDC 0 0 1 rg " + std::to_string(10 * i) + " 10 8 8 re f EMC\n";
  }
  objects.push_back({3,
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
                     "/Resources << /Properties << " +
                         properties + ">> >> >>"});
  objects.push_back({5, Stream("", content)});
  return MakePdf(objects, "/Root 1 0 R", "%PDF-1.5\n");
}

// Arrays nested `levels` deep below the outer one, each with a group.
std::string NestedExpression(int levels) {
  std::string ve = "[/Not 11 0 R]";
  for (int i = 1; i < levels; ++i) ve = "[/Or 12 0 R " + ve + "]";
  return "[/And 10 0 R " + ve + "]";
}

TEST_F(ImportLayers, VisibilityExpressionsKeepEveryOperand) {
  const std::vector<std::string> kept = {
      "[/And 10 0 R [/Not 11 0 R]]",
      NestedExpression(16),
      "[/And 10 0 R [/Or 11 0 R 12 0 R] [/Or 13 0 R 14 0 R]]",
      "[/Or [/And 10 0 R [/Not 11 0 R]] [/And 12 0 R [/Not 13 0 R] [/Not 14 0 R]]]",
      "[/And [/Not 11 0 R] 10 0 R [/Or 13 0 R 12 0 R] 14 0 R]",
  };
  // Beyond 16 nested arrays the deepest one is left out, the rest kept.
  std::vector<std::string> source = kept, expected = kept;
  std::string deep = NestedExpression(17);
  source.push_back(deep);
  expected.push_back(deep.erase(deep.find("[/Not 11 0 R]"), 13));
  // An operator whose only operand is the array left out goes with it.
  std::string notOfDeep = "[/Not [/Not 11 0 R]]";
  for (int i = 1; i < 16; ++i) notOfDeep = "[/Or 12 0 R " + notOfDeep + "]";
  notOfDeep = "[/And 10 0 R " + notOfDeep + "]";
  source.push_back(notOfDeep);
  expected.push_back(notOfDeep.replace(notOfDeep.find("[/Not [/Not 11 0 R]]"), 20, "[]"));
  const std::string input = Source("expressions.pdf", ExpressionDocument(source));
  const std::string reference = Source("expressions_expected.pdf", ExpressionDocument(expected));
  const std::string output = ImportWhole(input, "expressions_out.pdf");
  std::int32_t depthLogs = 0;
  for (const std::string& m : LogMessages())
    depthLogs += m == "Too many nested visibility expressions!";
  EXPECT_EQ(depthLogs, 2);
  const auto facts = LayerFacts({input, reference, output});
  EXPECT_EQ(facts.at(output), facts.at(reference));
  // The facts hold every expression as the file states it.
  EXPECT_NE(
      facts.at(input).find("page 1 /M2 OCMD /AnyOn [] [\"/And\", \"A\", [\"/Or\", \"B\", \"C\"], "
                           "[\"/Or\", \"D\", \"E\"]]"),
      std::string::npos)
      << facts.at(input);
}

// Loops, dangling references, unknown names and nesting beyond the limits.
std::string HostileDocument() {
  std::string ve = "[/Not 10 0 R]";
  for (int i = 0; i < 20; ++i) ve = "[/And 11 0 R " + ve + "]";
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 99 0 R 3 0 R 14 0 R 11 0 R] "
          "/D << /Order [10 0 R 40 0 R] /ON [98 0 R 10 0 R] "
          "/AS [<< /Event /View /OCGs [10 0 R] >> << /Event /Print /Category [] >>] >> "
          "/Configs [null 41 0 R 41 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Annots [30 0 R] "
          "/Resources << /Properties << /A 10 0 R /M 14 0 R /S 15 0 R >> >> >>"},
      {5, Stream("", "/OC /A BDC 0 0 1 rg 0 0 50 50 re f EMC /OC /M BDC EMC /OC /S BDC EMC")},
      {10, "<< /Type /OCG /Name (Loop) /Usage << /CreatorInfo << /Creator (x) >> /Extra 10 0 R >> >>"},
      {11, "<< /Type /OCG /Name (Other) >>"},
      {14, "<< /Type /OCMD /OCGs [14 0 R 10 0 R 97 0 R] /VE " + ve + " >>"},
      {15, "<< /Type /OCMD /OCGs 15 0 R >>"},
      {30, "<< /Type /Annot /Subtype /Link /Rect [0 100 50 150] /A 31 0 R >>"},
      {31, "<< /S /SetOCGState /State [/Bogus 10 0 R /OFF 11 0 R 99 0 R /ON /Toggle 10 0 R] /Next 31 0 R >>"},
      {40, "[(Loop) 10 0 R 40 0 R]"},
      {41, "<< /Name (Twice) /OFF [10 0 R] >>"},
  };
  return MakePdf(objects, "/Root 1 0 R", "%PDF-1.5\n");
}

TEST_F(ImportLayers, HostileLayerStructuresImportWithLogEntries) {
  const std::string source = Source("hostile.pdf", HostileDocument());
  ASSERT_EQ(pdf->OpenImportFileA(source.c_str(), 0, ""), 0);
  const std::string output = Create("hostile_out.pdf");
  EXPECT_GT(pdf->ImportPDFFile(1, 1.0, 1.0), 0);
  // The page, a dangling reference and the membership dictionary listed as
  // groups give no group; a configuration listed twice is one.
  EXPECT_EQ(pdf->GetOCGCount(), 2);
  Close(output);
  for (const char* message : {"Too many nested visibility expressions!", "Unknown OC State in SetOCGStateAction!",
                              "An Application Usage dictionary must contain a non-empty Category key!",
                              "Missing Subtype key in OC CreatorInfo dictionary!",
                              "A layer tree refers to itself, the loop is cut!"})
    EXPECT_TRUE(Logged(message)) << message;
  // The two usage entries without a category each log once.
  std::int32_t usageLogs = 0;
  for (const std::string& m : LogMessages())
    usageLogs += m == "An Application Usage dictionary must contain a non-empty Category key!";
  EXPECT_EQ(usageLogs, 2);
  const auto facts = LayerFacts({output}).at(output);
  EXPECT_NE(facts.find("group Loop"), std::string::npos) << facts;
  EXPECT_NE(facts.find("config 0 name=\"Twice\""), std::string::npos) << facts;
  EXPECT_EQ(facts.find("config 1 "), std::string::npos) << facts;
  EXPECT_NE(facts.find("order=[\"Loop\", [\"label:Loop\", \"Loop\"]]"), std::string::npos) << facts;
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable " + Quote(output) + " - 2>/dev/null");
  // The state list keeps the known states with their groups.
  EXPECT_NE(qdf.find("/S /SetOCGState"), std::string::npos) << qdf;
}

// ------------------------------------------------------------------ corpus

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

TEST_F(ImportLayers, CorpusFilesWithLayersKeepThemAndDrawTheSame) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  std::vector<std::string> sources;
  for (const char* folder : {"pdf/valid", "pdf/annotations", "pdf/forms"}) {
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(folder))) {
      if (entry.path().extension() != ".pdf") continue;
      // The catalog is in plain sight unless it sits in an object stream;
      // qpdf unpacks those.
      const std::string bytes = engineobj_test::ReadFile(entry.path().string());
      bool layered = bytes.find("/OCProperties") != std::string::npos;
      if (!layered && bytes.find("/ObjStm") != std::string::npos) {
        const std::string count = RunTool("qpdf --qdf --object-streams=disable " + Quote(entry.path().string()) +
                                          " - 2>/dev/null | grep -c -a /OCProperties");
        layered = std::atoi(count.c_str()) > 0;
      }
      if (layered) sources.push_back(entry.path().string());
    }
  }
  ASSERT_GE(sources.size(), 1u);
  const auto expected = LayerFacts(sources);
  int compared = 0;
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    if (!expected.count(source) || pdf->OpenImportFileA(source.c_str(), 0, "") < 0) continue;
    const std::string output = Create("corpus_" + std::to_string(compared) + ".pdf");
    EXPECT_GT(pdf->ImportPDFFile(1, 1.0, 1.0), 0);
    Close(output);
    pdf->CloseImportFile();
    EXPECT_EQ(LayerFacts({output})[output], expected.at(source));
    const auto before = rendered_page::RenderFirstPageInBoth(source);
    const auto after = rendered_page::RenderFirstPageInBoth(output);
    for (std::size_t i = 0; i < after.size(); ++i) {
      SCOPED_TRACE(after[i].first);
      EXPECT_EQ(after[i].second.data, before[i].second.data);
    }
    ++compared;
  }
  EXPECT_GE(compared, 1);
}

} // namespace

}  // namespace import_layers_test
