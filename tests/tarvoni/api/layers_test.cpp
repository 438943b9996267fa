// Layers: groups, membership dictionaries, the layer tree, locks, states,
// content usage and application events, written with the document. Files
// are checked with qpdf; pages are rendered with pdftoppm and mutool to see
// that a layer switched off is hidden and one switched on is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_parse_types.h"
#include "tarvoni/api/render_util.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace layers_test {

using namespace engineobj_test;
using Tarvoni::CPDF;

namespace {

constexpr std::int32_t fmFill = 3;
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;
constexpr std::uint32_t kMembershipBit = 0x10000000;

std::uint32_t U(std::int32_t code) { return static_cast<std::uint32_t>(code); }
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

// The whole file with its streams uncompressed, objects one per line.
std::string Qdf(const std::string& pdf) {
  const std::string qdf = pdf + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'");
  const std::string text = ReadFile(qdf);
  std::remove(qdf.c_str());
  return text;
}

// A page rendered by mutool at 72 dpi to gray: one pixel per point.
GrayPage RenderMutool(const std::string& pdf, const std::string& stem) {
  const std::string out = TmpPath(stem + ".pgm");
  RunTool("mutool draw -q -r 72 -c gray -o '" + out + "' '" + pdf + "' 1");
  GrayPage page;
  const std::string bytes = ReadFile(out);
  std::remove(out.c_str());
  int maxval = 0, consumed = 0;
  if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &page.width, &page.height, &maxval, &consumed) != 3) return {};
  const std::size_t start = static_cast<std::size_t>(consumed) + 1;
  const std::size_t size = static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height);
  if (bytes.size() < start + size) return {};
  page.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                     bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
  return page;
}

// Gray value at a point of a page in PDF coordinates (y up, A4).
int GrayAt(const GrayPage& page, int x, int yUp) {
  if (page.pixels.empty()) return -1;
  const int y = page.height - 1 - yUp;
  return page.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width) + static_cast<std::size_t>(x)];
}

class Layers : public ::testing::Test {
 protected:
  void Begin(const std::string& name) {
    path = TmpPath(name);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  void Close() {
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  // A filled square of 100 points inside the layer.
  void SquareIn(std::uint32_t layer, std::uint32_t color, double x, double y) {
    ASSERT_EQ(pdf.BeginLayer(layer), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetFillColor(color), 0);
    ASSERT_EQ(pdf.Rectangle(x, y, 100, 100, fmFill), 0);
    ASSERT_EQ(pdf.EndLayer(), 0);
  }

  CPDF pdf;
  std::string path;
};

// Parsing the page and walking its text see the layers as the default
// configuration sets them, with the usage of the view event, as rendering
// does: a layer whose view usage is off is hidden to both.
TEST_F(Layers, ParsingAndTheTextWalkApplyTheDefaultConfiguration) {
  Begin("layers_parsed.pdf");
  const std::int32_t layer = pdf.CreateOCGA("Off in view", true, true, 0);
  ASSERT_GE(layer, 0);
  Tarvoni::TPDFOCGContUsage usage{};
  usage.StructSize = sizeof(usage);
  usage.ExportState = usage.PrintState = usage.LangPreferred = Tarvoni::kOCStateNotSet;
  usage.PageElement = Tarvoni::peNone;
  usage.ZoomMin = usage.ZoomMax = -1;
  usage.ViewState = 0;
  ASSERT_EQ(pdf.SetOCGContUsage(U(layer), &usage), 0);
  ASSERT_EQ(pdf.AddOCGToAppEvent(U(layer), Tarvoni::aeView, Tarvoni::oucView), 0);
  ASSERT_EQ(pdf.BeginLayer(U(layer)), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, 2), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "In the layer"), 0);
  ASSERT_EQ(pdf.EndLayer(), 0);

  std::vector<std::int32_t> hidden;
  Tarvoni::TParseInterfaceOps ops{};
  ops.BeginLayer = [](const void* data, Tarvoni::TParseObj, std::int32_t isHidden) -> std::int32_t {
    static_cast<std::vector<std::int32_t>*>(const_cast<void*>(data))->push_back(isHidden);
    return 0;
  };
  ASSERT_EQ(pdf.ParseContent(&hidden, &ops, 0), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(hidden, std::vector<std::int32_t>{1});

  Tarvoni::TPDFStack stack;
  ASSERT_EQ(pdf.InitStack(&stack), 0);
  EXPECT_EQ(pdf.GetPageText(&stack), 0) << "the text of the hidden layer is not delivered";
  Close();
}

// Two layers of which one is off, a membership dictionary, a locked layer,
// a nested layer tree and usage entries: the hidden layer is missing from
// the rendered page, the others are drawn, in poppler and in MuPDF alike.
TEST_F(Layers, HiddenLayerIsNotRenderedAndTheLayerModelIsWritten) {
  Begin("layers_model.pdf");
  const std::int32_t shown = pdf.CreateOCGA("Shown", true, true, Tarvoni::oiDesign | Tarvoni::oiView);
  const std::int32_t hidden = pdf.CreateOCGA("Hidden", false, false, 0);
  const std::int32_t locked = pdf.CreateOCGW(W(u"Locked \u00e9\u4e2d"), false, true, 0);
  ASSERT_EQ(shown, 0);
  ASSERT_EQ(hidden, 1);
  ASSERT_EQ(locked, 2);
  EXPECT_EQ(pdf.GetPDFVersion(), 5);

  const std::uint32_t both[] = {0, 1};
  const std::int32_t anyOn = pdf.CreateOCMD(Tarvoni::ovAnyOn, both, 2);
  const std::int32_t allOn = pdf.CreateOCMD(Tarvoni::ovAllOn, both, 2);
  ASSERT_EQ(U(anyOn), kMembershipBit);
  ASSERT_EQ(U(allOn), kMembershipBit | 1);

  // Tree: [Shown, [(Group) Hidden, [(Inner) Locked]]].
  Tarvoni::IPDFOCGroupNode* group = pdf.AddLayerToDisplTreeA(nullptr, -1, nullptr);
  ASSERT_NE(group, nullptr);
  Tarvoni::IPDFOCGroupNode* sub = pdf.AddLayerToDisplTreeA(group, -1, "Group");
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(pdf.AddLayerToDisplTreeA(sub, hidden, nullptr), sub);
  Tarvoni::IPDFOCGroupNode* inner = pdf.AddLayerToDisplTreeW(sub, -1, W(u"Inner"));
  ASSERT_EQ(pdf.AddLayerToDisplTreeA(inner, locked, nullptr), inner);

  ASSERT_EQ(pdf.LockLayer(U(locked)), 0);

  Tarvoni::TPDFOCGContUsage usage{};
  usage.StructSize = sizeof(usage);
  usage.ExportState = 1;
  usage.InfoCreatorA = "Tests";
  usage.InfoSubtype = "Technical";
  usage.LanguageA = "de-DE";
  usage.LangPreferred = 1;
  usage.PageElement = Tarvoni::peLogo;
  usage.PrintState = 0;
  usage.PrintSubtype = "Watermark";
  usage.ViewState = 1;
  usage.ZoomMin = 0.5f;
  usage.ZoomMax = 4.0f;
  ASSERT_EQ(pdf.SetOCGContUsage(U(shown), &usage), 0);
  ASSERT_EQ(pdf.AddOCGToAppEvent(U(shown), Tarvoni::aeView | Tarvoni::aePrint,
                                 Tarvoni::oucView | Tarvoni::oucPrint | Tarvoni::oucZoom), 0);

  SquareIn(U(shown), kRed, 50, 650);
  SquareIn(U(hidden), kBlue, 200, 650);
  SquareIn(U(locked), kGreen, 350, 650);
  SquareIn(U(anyOn), kRed, 50, 450);   // visible: one of its groups is on
  SquareIn(U(allOn), kBlue, 200, 450);  // hidden: one of its groups is off
  Close();

  const std::string qdf = Qdf(path);
  EXPECT_NE(qdf.find("/Type /OCG"), std::string::npos);
  EXPECT_NE(qdf.find("/Type /OCMD"), std::string::npos);
  EXPECT_NE(qdf.find("/P /AnyOn"), std::string::npos);
  EXPECT_NE(qdf.find("/Intent [\n"), std::string::npos);
  EXPECT_NE(qdf.find("/OC/OC"), std::string::npos) << "marked content of the layers";
  EXPECT_NE(qdf.find("/Usage"), std::string::npos);
  EXPECT_NE(qdf.find("/PageElement"), std::string::npos);
  EXPECT_NE(qdf.find("/Zoom"), std::string::npos);
  EXPECT_NE(qdf.find("/AS ["), std::string::npos);
  EXPECT_NE(qdf.find("/Event /Print"), std::string::npos);
  EXPECT_NE(qdf.find("/Locked ["), std::string::npos);
  EXPECT_NE(qdf.find("(Group)"), std::string::npos);

  // qpdf reads the groups back as objects of the document.
  const std::string json = RunTool("qpdf --json '" + path + "'");
  EXPECT_NE(json.find("\"u:Shown\""), std::string::npos) << json.substr(0, 2000);
  EXPECT_NE(json.find("\"u:Hidden\""), std::string::npos);
  EXPECT_NE(json.find("\"/OCProperties\""), std::string::npos);

  const std::string info = RunTool("pdfinfo '" + path + "'");
  EXPECT_EQ(InfoField(info, "PDF version"), "1.5");

  const GrayPage poppler = RenderGray(path, 1, "layers_model");
  const GrayPage mupdf = RenderMutool(path, "layers_model_mu");
  for (const GrayPage* page : {&poppler, &mupdf}) {
    ASSERT_FALSE(page->pixels.empty());
    EXPECT_LT(GrayAt(*page, 100, 700), 200) << "the shown layer is drawn";
    EXPECT_EQ(GrayAt(*page, 250, 700), 255) << "the hidden layer is not drawn";
    EXPECT_LT(GrayAt(*page, 400, 700), 250) << "the locked layer is on";
    EXPECT_LT(GrayAt(*page, 100, 500), 200) << "AnyOn over one group on";
  }
  // MuPDF 1.21 draws an AllOn membership whatever its groups' states;
  // poppler (and Ghostscript) follow the policy.
  EXPECT_EQ(GrayAt(poppler, 250, 500), 255) << "AllOn over one group off";
}

// The saved state of a layer decides what a viewer shows.
TEST_F(Layers, LayerSwitchedOnWithSavedStateIsRendered) {
  Begin("layers_switched_on.pdf");
  const std::int32_t layer = pdf.CreateOCGA("Later", true, false, 0);
  ASSERT_EQ(pdf.SetOCGState(U(layer), true, true), 0);
  SquareIn(U(layer), kBlue, 200, 650);
  Close();
  const std::string qdf = Qdf(path);
  EXPECT_EQ(qdf.find("/OFF"), std::string::npos) << "the layer left the OFF list";
  EXPECT_NE(qdf.find("/ON ["), std::string::npos);
  for (const GrayPage& page : {RenderGray(path, 1, "layers_on"), RenderMutool(path, "layers_on_mu")}) {
    ASSERT_FALSE(page.pixels.empty());
    EXPECT_LT(GrayAt(page, 250, 700), 200);
  }
}

// An image bound to a hidden layer is not drawn; its dictionary names it.
TEST_F(Layers, ImageBoundToHiddenLayerIsNotDrawn) {
  Begin("layers_image.pdf");
  const std::int32_t layer = pdf.CreateOCGA("Pictures", true, false, 0);
  std::vector<std::uint8_t> rows(16 * 16 * 3, 0);  // a black RGB image
  ASSERT_EQ(pdf.InsertRawImage(rows.data(), 24, 0, 16, 16, 100, 600, 100, 100), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.AddObjectToLayer(U(layer), 2, 0), 0);
  Close();
  EXPECT_NE(Qdf(path).find("/OC "), std::string::npos);
  const GrayPage page = RenderGray(path, 1, "layers_image");
  ASSERT_FALSE(page.pixels.empty());
  EXPECT_EQ(GrayAt(page, 150, 650), 255);
}

// Annotations and form fields bound to a layer follow it: those on the
// hidden layer are not drawn by poppler or MuPDF, those on the shown layer
// are. A pop-up cannot have a layer of its own.
TEST_F(Layers, AnnotationsAndFieldsFollowTheirLayer) {
  Begin("layers_annots.pdf");
  const std::int32_t shown = pdf.CreateOCGA("Shown", true, true, 0);
  const std::int32_t hidden = pdf.CreateOCGA("Hidden", true, false, 0);
  struct Placed {
    std::int32_t layer;
    double y;
  };
  const Placed places[] = {{shown, 650}, {hidden, 400}};
  for (const Placed& at : places) {
    const std::int32_t square = pdf.CircleOrSquareAnnotA(false, 100, at.y, 100, 100, 1, 0, 0, 0, "", "", "");
    ASSERT_GE(square, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.AddObjectToLayer(U(at.layer), 0, square), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetFieldBackColor(0), 0);
    const std::int32_t field =
        pdf.CreateTextField(at.y > 500 ? "shownField" : "hiddenField", -1, false, 0, 300, at.y, 100, 100);
    ASSERT_GE(field, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.AddObjectToLayer(U(at.layer), 1, field), 0) << pdf.GetErrorMessage();
  }
  const std::int32_t note = pdf.TextAnnotA(100, 200, 30, 30, "a", "note", 0, false);
  ASSERT_GE(note, 0);
  ASSERT_EQ(pdf.GetAnnotType(note + 1), 10) << "the note's pop-up";
  EXPECT_EQ(U(pdf.AddObjectToLayer(U(shown), 0, note + 1)), 0xFBFFFEA7u);
  EXPECT_EQ(U(pdf.AddObjectToLayer(U(shown), 0, 999)), 0xF7FFFF74u);
  EXPECT_EQ(U(pdf.AddObjectToLayer(U(shown), 1, 999)), 0xF7FFFF74u);
  Close();
  for (const GrayPage& page : {RenderGray(path, 1, "layers_annots"), RenderMutool(path, "layers_annots_mu")}) {
    ASSERT_FALSE(page.pixels.empty());
    EXPECT_LT(GrayAt(page, 150, 700), 100) << "annotation on the shown layer";
    EXPECT_LT(GrayAt(page, 350, 700), 100) << "field on the shown layer";
    EXPECT_EQ(GrayAt(page, 150, 450), 255) << "annotation on the hidden layer";
    EXPECT_EQ(GrayAt(page, 350, 450), 255) << "field on the hidden layer";
  }
}

// The layer tree's bytes: references and titled arrays in order.
TEST_F(Layers, DisplayTreeIsWrittenInOrder) {
  Begin("layers_tree.pdf");
  for (const char* name : {"A", "B", "C", "D"}) ASSERT_GE(pdf.CreateOCGA(name, false, true, 0), 0);
  Tarvoni::IPDFOCGroupNode* root = pdf.AddLayerToDisplTreeA(nullptr, 0, nullptr);
  Tarvoni::IPDFOCGroupNode* images = pdf.AddLayerToDisplTreeA(root, -1, "Images");
  pdf.AddLayerToDisplTreeA(images, 1, nullptr);
  pdf.AddLayerToDisplTreeA(images, 2, nullptr);
  pdf.AddLayerToDisplTreeA(root, 3, nullptr);
  Close();
  // The catalog is written plain: the tree as the engine wrote it.
  const std::string file = ReadFile(path);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(file, m, std::regex(R"(/Order\[(\d+) 0 R\[\(Images\)(\d+) 0 R (\d+) 0 R\](\d+) 0 R\])")))
      << file.substr(file.find("/OCProperties"), 300);
  // The references are the groups A to D, in the order of the tree.
  const std::string ocgs = "/OCGs[" + m[1].str() + " 0 R " + m[2].str() + " 0 R " + m[3].str() + " 0 R " +
                           m[4].str() + " 0 R]";
  EXPECT_NE(file.find(ocgs), std::string::npos) << ocgs;
}

// Layers still open when the page ends are closed with it, so that the
// content stays balanced.
TEST_F(Layers, LayersLeftOpenAreClosedWithThePage) {
  Begin("layers_left_open.pdf");
  ASSERT_EQ(pdf.CreateOCGA("Outer", true, true, 0), 0);
  ASSERT_EQ(pdf.CreateOCGA("Inner", true, true, 0), 1);
  ASSERT_EQ(pdf.BeginLayer(0), 0);
  ASSERT_EQ(pdf.BeginLayer(1), 0);
  ASSERT_EQ(pdf.Rectangle(50, 50, 10, 10, fmFill), 0);
  Close();
  const std::string qdf = Qdf(path);
  const std::string content = qdf.substr(qdf.find("%% Contents for page 1"));
  std::size_t bdc = 0, emc = 0;
  for (std::size_t at = content.find(" BDC\n"); at != std::string::npos; at = content.find(" BDC\n", at + 1)) ++bdc;
  for (std::size_t at = content.find("EMC\n"); at != std::string::npos; at = content.find("EMC\n", at + 1)) ++emc;
  EXPECT_EQ(bdc, 2u);
  EXPECT_EQ(emc, 2u);
}

struct ErrorCase {
  const char* what;
  std::uint32_t expected;
};

// Bad input is refused with the engine's error, never a crash.
TEST_F(Layers, BadInputGetsClearErrors) {
  Begin("layers_errors.pdf");
  ASSERT_EQ(pdf.CreateOCGA("One", false, true, 0), 0);
  CPDF other;
  ASSERT_EQ(other.CreateOCGA("Foreign", false, true, 0), 0);
  Tarvoni::IPDFOCGroupNode* foreign = other.AddLayerToDisplTreeA(nullptr, 0, "Theirs");
  ASSERT_NE(foreign, nullptr);
  Tarvoni::IPDFOCGroupNode* emptyRoot = pdf.AddLayerToDisplTreeA(nullptr, -1, nullptr);
  ASSERT_NE(emptyRoot, nullptr);

  Tarvoni::TPDFOCG record{};
  record.StructSize = 8;
  const std::uint32_t unknown[] = {0, 7};
  const std::int32_t results[] = {
      pdf.CreateOCGA("", true, true, 0),
      pdf.CreateOCGW(nullptr, true, true, 0),
      pdf.CreateOCMD(Tarvoni::ovAnyOn, nullptr, 0),
      pdf.CreateOCMD(Tarvoni::ovAnyOn, unknown, 2),
      pdf.BeginLayer(5),
      pdf.BeginLayer(kMembershipBit | 1),
      pdf.EndLayer(),
      pdf.LockLayer(3),
      pdf.SetOCGState(kMembershipBit, true, true),
      pdf.AddObjectToLayer(0, 9, 0),
      pdf.AddObjectToLayer(0, 2, 40),
      pdf.AddOCGToAppEvent(0, Tarvoni::aeView, Tarvoni::oucView),
      pdf.GetOCG(0, nullptr),
      pdf.GetOCG(0, &record),
      pdf.GetOCGUsageUserName(0, 0, nullptr, nullptr),
  };
  const ErrorCase cases[] = {
      {"empty name", 0xF7FFFF6Au},        {"null name", 0xF7FFFF6Au},
      {"no groups", 0xF7FFFF8Du},         {"unknown group", 0xF7FFFF74u},
      {"unknown layer", 0xF7FFFF74u},     {"unknown membership", 0xF7FFFF74u},
      {"no open layer", 0xFDFFFE56u},     {"lock unknown", 0xF7FFFF74u},
      {"membership state", 0xF7FFFF74u},  {"object kind", 0xF7FFFF16u},
      {"unknown image", 0xF7FFFF74u},     {"no usage", 0xFBFFFE2Au},
      {"null record", 0xF7FFFF18u},       {"record size", 0xFBFFFE68u},
      {"no user names", 0xF7FFFF74u},
  };
  static_assert(sizeof(results) / sizeof(results[0]) == sizeof(cases) / sizeof(cases[0]), "one result per case");
  for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    EXPECT_EQ(U(results[i]), cases[i].expected) << cases[i].what;

  // Nodes of another document, and an empty parent without a title.
  EXPECT_EQ(pdf.AddLayerToDisplTreeA(foreign, 0, nullptr), nullptr);
  EXPECT_EQ(U(pdf.LastError()), 0xF7FFFF74u);
  EXPECT_EQ(pdf.AddLayerToDisplTreeA(emptyRoot, -1, nullptr), nullptr);
  EXPECT_EQ(U(pdf.LastError()), 0xFBFFFE3Fu);
  // Arrays nest only so deep: the tree is written recursively.
  Tarvoni::IPDFOCGroupNode* node = emptyRoot;
  std::int32_t depth = 0;
  while (node && depth < 1000) {
    node = pdf.AddLayerToDisplTreeA(node, -1, "Level");
    ++depth;
  }
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(depth, Tarvoni::CPDFOCGroupArray::kMaxDepth + 1);
  Close();
}

// Locks, usage and application events change what the layer query reports.
TEST_F(Layers, LocksUsageAndEventsAsQueried) {
  Begin("layers_usage.pdf");
  ASSERT_EQ(pdf.CreateOCGA("L", true, true, Tarvoni::oiDesign | Tarvoni::oiView | 64), 0);
  ASSERT_EQ(pdf.LockLayer(0), 0);
  ASSERT_EQ(pdf.LockLayer(0), 0);
  ASSERT_EQ(pdf.UnLockLayer(0), 0);
  ASSERT_NE(pdf.Layers().DefaultConfig()->Locked, nullptr);
  EXPECT_EQ(pdf.Layers().DefaultConfig()->Locked->size(), 1u) << "locked twice, unlocked once";

  // A creator alone is no usage.
  Tarvoni::TPDFOCGContUsage usage{};
  usage.StructSize = sizeof(usage);
  usage.ExportState = usage.ViewState = usage.PrintState = usage.LangPreferred = Tarvoni::kOCStateNotSet;
  usage.PageElement = Tarvoni::peNone;
  usage.ZoomMin = usage.ZoomMax = -1;
  usage.InfoCreatorA = "Someone";
  ASSERT_EQ(pdf.SetOCGContUsage(0, &usage), 0);
  Tarvoni::TPDFOCG ocg{};
  ocg.StructSize = sizeof(ocg);
  ASSERT_EQ(pdf.GetOCG(0, &ocg), 0);
  EXPECT_EQ(ocg.HaveContUsage, 0);
  EXPECT_EQ(ocg.Intent, Tarvoni::oiDesign | Tarvoni::oiView | Tarvoni::oiVisible) << "bits above 4 dropped";
  EXPECT_STREQ(ocg.NameA, "L");

  // Print usage only: a view request records nothing, a print request Print.
  usage.PrintState = 0;
  ASSERT_EQ(pdf.SetOCGContUsage(0, &usage), 0);
  ASSERT_EQ(pdf.AddOCGToAppEvent(0, Tarvoni::aeView, Tarvoni::oucPrint), 0);
  EXPECT_EQ(pdf.Layers().AppUsageCount(), 0);
  ASSERT_EQ(pdf.AddOCGToAppEvent(0, Tarvoni::aePrint, Tarvoni::oucPrint | Tarvoni::oucView), 0);
  ASSERT_EQ(pdf.Layers().AppUsageCount(), 1);
  EXPECT_EQ(pdf.Layers().AppUsage(0)->Categories, Tarvoni::oucPrint);
  ASSERT_EQ(pdf.GetOCG(0, &ocg), 0);
  EXPECT_EQ(ocg.AppEvents, Tarvoni::aePrint);
  EXPECT_EQ(ocg.Categories, Tarvoni::oucPrint);

  // Applying the print event switches the layer off by its print state.
  ASSERT_EQ(pdf.ApplyAppEvent(Tarvoni::aePrint, true), 0);
  ASSERT_EQ(pdf.GetOCG(0, &ocg), 0);
  EXPECT_EQ(ocg.Intent & Tarvoni::oiVisible, 0);
  ASSERT_NE(pdf.Layers().DefaultConfig()->OFF, nullptr);

  Tarvoni::TPDFOCGContUsage back{};
  back.StructSize = sizeof(back);
  ASSERT_EQ(pdf.GetOCGContUsage(0, &back), 0);
  EXPECT_EQ(back.PrintState, 0);
  EXPECT_EQ(back.ViewState, Tarvoni::kOCStateNotSet);
  EXPECT_STREQ(back.InfoCreatorA, "Someone");
  EXPECT_STREQ(back.InfoSubtype, "Artwork");

  // Removing the last category drops the entry from /AS as well.
  ASSERT_EQ(pdf.DeleteOCGFromAppEvent(0, Tarvoni::aePrint, Tarvoni::oucPrint, true), 0);
  EXPECT_EQ(pdf.Layers().AppUsageCount(), 0);
  EXPECT_EQ(pdf.Layers().DefaultConfig()->AS, nullptr);
  EXPECT_EQ(pdf.DeleteAppEvents(false, Tarvoni::aeView), 0) << "no entries left";
  Close();
}

} // namespace

}  // namespace layers_test
