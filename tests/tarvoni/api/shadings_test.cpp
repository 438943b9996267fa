// Axial and radial shadings through the engine interface: every file passes
// qpdf and renders in pdftoppm and mutool to the blend expected at sampled
// points, inside and beyond the ends that Extend continues.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/pdf_document.h"
#include "rendered_page.h"

namespace shadings_test {

using namespace engineobj_test;
using Tarvoni::IPDF;
using namespace rendered_page;

namespace {

// Creates axial and radial shadings, paints them and checks both the rendered pixels and the
// written dictionaries. Begin opens a file and a page, the test creates and applies shadings
// through their handles, and Close ends the page and file and runs qpdf; rendering and searching
// come after that. Handles count up from 0 in the order of creation. Other tests cover refused
// arguments and shadings altered in memory before the file is closed.
constexpr std::int32_t fmNoFill = 10;
constexpr int kSyntax = 0x04000000, kValue = 0x08000000, kFatal = 0x20000000;
// Errors are the negated combination of a category bit and a number: kSyntax with 100 gives
// -67108964.
std::int32_t Code(int category, int number) { return -static_cast<std::int32_t>(category | number); }

// Returns the file with its streams expanded, so operators in page content can be found as text.
// The intermediate file is removed again.
std::string PlainFile(const std::string& pdf) {
  const std::string qdf = pdf + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'");
  const std::string text = ReadFile(qdf);
  std::remove(qdf.c_str());
  return text;
}

// A straight blend of two colours at t in [0, 1].
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  // Each channel is blended and rounded by itself: red to blue at 0.25 gives 191, 0, 64.
  auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

class Shadings : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    ASSERT_NE(pdf, nullptr);
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }
  // A failed ASSERT in a helper leaves only the helper; the calling test goes on with its next
  // line.
  void Begin(const std::string& name) {
    path = TmpPath(name);
    ASSERT_EQ(pdf->CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf->Append(), 0);
  }
  // Must run before the file is read or rendered, because closing completes it.
  void Close() {
    ASSERT_EQ(pdf->EndPage(), 0);
    ASSERT_EQ(pdf->CloseFile(), 0);
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  // Paints the shading inside a rectangle only.
  void PaintIn(std::int32_t shading, double x, double y, double w, double h) {
    // A clip can only shrink until the state is restored. Without the save and restore the next
    // shading would be cut to the overlap of both rectangles.
    ASSERT_EQ(pdf->SaveGraphicState(), 0);
    ASSERT_EQ(pdf->Rectangle(x, y, w, h, fmNoFill), 0);
    ASSERT_EQ(pdf->ClipPath(0, fmNoFill), 0);
    // A shading fills the whole current clip area, so the rectangle decides where it can appear.
    ASSERT_EQ(pdf->ApplyShading(shading), 0);
    ASSERT_EQ(pdf->RestoreGraphicState(), 0);
  }

  IPDF* pdf = nullptr;
  std::string path;
};

TEST_F(Shadings, AxialAndRadialShadingsRenderWithAndWithoutExtend) {
  Begin("shadings_render.pdf");
  const Rgb red{255, 0, 0}, blue{0, 0, 255}, white{255, 255, 255}, green{0, 255, 0};
  // Red to blue from x 100 to x 300, continued at both ends in the first
  // band and not at all in the second.
  const std::int32_t extended = pdf->CreateAxialShading(100, 0, 300, 0, 1, 0x0000FF, 0xFF0000, true, true);
  // Red is in the low byte of a packed colour, so 0x0000FF is red and 0xFF0000 is blue.
  const std::int32_t bare = pdf->CreateAxialShading(100, 0, 300, 0, 1, 0x0000FF, 0xFF0000, false, false);
  ASSERT_EQ(extended, 0);
  ASSERT_EQ(bare, 1);
  PaintIn(extended, 50, 700, 300, 60);
  PaintIn(bare, 50, 600, 300, 60);
  // Green at the centre fading to white at radius 80, continued outwards.
  const std::int32_t radial = pdf->CreateRadialShading(200, 400, 0, 200, 400, 80, 1, 0x00FF00, 0xFFFFFF, false, true);
  // This one ends at radius 60 in black and is not continued, so the area beyond keeps whatever
  // was painted before.
  const std::int32_t radialBare = pdf->CreateRadialShading(450, 400, 0, 450, 400, 60, 1, 0x00FF00, 0x000000, false, false);
  ASSERT_EQ(radial, 2);
  ASSERT_EQ(radialBare, 3);
  // A yellow backdrop shows where the shading without Extend paints nothing.
  ASSERT_EQ(pdf->SetFillColor(0x00FFFF), 0);
  // Covers the same rectangle that the last PaintIn clips to, so its corners stay yellow outside
  // the circle. It has to be painted first, or it would hide the shading.
  ASSERT_EQ(pdf->Rectangle(360, 300, 180, 200, 3), 0);
  PaintIn(radial, 50, 250, 300, 300);
  PaintIn(radialBare, 360, 300, 180, 200);
  Close();

  struct Sample {
    double x, y;
    Rgb want;
    const char* what;
  };
  const Rgb yellow{255, 255, 0};
  // Points inside the blends lie about half a unit beside the exact fraction: x 150.5 is 50.5 of
  // 200 units along the axis, 0.2525 instead of 0.25, a difference of less than one colour level.
  // The yellow sample at 370, 310 is about 120 units from a centre whose circle has radius 60.
  const std::vector<Sample> samples = {
      {60, 730, red, "axial extended before the start"},
      {340, 730, blue, "axial extended after the end"},
      {150.5, 730, Mix(red, blue, 0.25), "axial a quarter along"},
      {200.5, 730, Mix(red, blue, 0.5), "axial half way"},
      {60, 630, white, "axial without Extend leaves the start side unpainted"},
      {340, 630, white, "axial without Extend leaves the end side unpainted"},
      {200.5, 630, Mix(red, blue, 0.5), "axial without Extend inside the axis"},
      {200.5, 400.5, green, "radial centre"},
      {240.5, 400.5, Mix(green, white, 0.5), "radial half the radius"},
      {60, 260, white, "radial extended beyond the outer circle"},
      {450.5, 400.5, green, "bare radial centre"},
      {480.5, 400.5, Mix(green, Rgb{0, 0, 0}, 0.5), "bare radial half the radius"},
      {370, 310, yellow, "bare radial paints nothing beyond its outer circle"},
  };
  for (const auto& [tool, raster] : RenderFirstPageInBoth(path)) {
    // A width of zero means that the tool delivered no usable page, and sampling it would say
    // nothing.
    ASSERT_GT(raster.width, 0) << tool;
    for (const Sample& s : samples) {
      const Rgb got = raster.At(s.x, s.y);
      // Ten levels per channel leave room for the offset of the sample points and for the rounding
      // of two different renderers.
      EXPECT_TRUE(Near(got, s.want, 10)) << tool << ": " << s.what << " got " << Str(got) << " want " << Str(s.want);
    }
  }
}

TEST_F(Shadings, DictionaryTakesColoursFromTheFillSpace) {
  Begin("shadings_dict.pdf");
  // Gray uses the low byte, RGB R | G<<8 | B<<16, CMYK C<<24 | ... | K.
  ASSERT_EQ(pdf->SetFillColorSpace(2), 0);
  // Gray keeps the low byte of 0x1FF, which is 0xFF, so C0 becomes 1. The exponent -2 is expected
  // as /N 2 in the file.
  ASSERT_EQ(pdf->CreateAxialShading(0, 0, 10, 0, -2, 0x1FF, 0, true, false), 0);
  ASSERT_EQ(pdf->SetFillColorSpace(0), 0);
  // The same packed value 0xFF means red in this space and, two calls below, full black in CMYK,
  // hence C0[1 0 0] here and C0[0 0 0 1] there.
  ASSERT_EQ(pdf->CreateAxialShading(0, 0, 10, 0, 1, 0xFF, 0, false, true), 1);
  ASSERT_EQ(pdf->SetFillColorSpace(1), 0);
  ASSERT_EQ(pdf->CreateRadialShading(5, 5, 1, 5, 5, 4, 1, 0xFF, 0, false, false), 2);
  for (std::int32_t h = 0; h < 3; ++h) ASSERT_EQ(pdf->ApplyShading(h), 0);
  Close();
  // The objects are written as plain dictionaries: the bytes are read as they are.
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("/ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 10 0]/Extend[true false]"), std::string::npos);
  EXPECT_NE(text.find("/ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 10 0]/Extend[false true]"), std::string::npos);
  EXPECT_NE(text.find("/ShadingType 3/ColorSpace/DeviceCMYK/Coords[5 5 1 5 5 4]/Function"), std::string::npos);
  EXPECT_NE(text.find("/FunctionType 2/N 2/Domain[0 1]/C0[1]/C1[0]"), std::string::npos);
  EXPECT_NE(text.find("/C0[1 0 0]/C1[0 0 0]"), std::string::npos);
  EXPECT_NE(text.find("/C0[0 0 0 1]/C1[0 0 0 0]"), std::string::npos);
  // With both flags false the Extend entry is left out, since the format's default is no extension
  // at either end.
  EXPECT_EQ(text.find("/ShadingType 3/ColorSpace/DeviceCMYK/Coords[5 5 1 5 5 4]/Extend"), std::string::npos);
  // The painting operator stands in the page content, so it is looked for in the expanded copy
  // rather than in the raw bytes.
  EXPECT_NE(PlainFile(path).find(" sh\n"), std::string::npos);
}

TEST_F(Shadings, TopDownCoordinatesCountFromTheUpperEdge) {
  Begin("shadings_topdown.pdf");
  ASSERT_EQ(pdf->SetPageCoords(1), 0);
  // Read while the page is still open, as Close ends it.
  const double height = pdf->GetPageHeight();
  ASSERT_EQ(pdf->CreateAxialShading(10, 0, 20, 100, 1, 0, 0xFFFFFF, false, false), 0);
  ASSERT_EQ(pdf->ApplyShading(0), 0);
  Close();
  char coords[96];
  // Each y is subtracted from the page height: with a height of 842, the values 0 and 100 are
  // written as 842 and 742.
  std::snprintf(coords, sizeof(coords), "/Coords[10 %g 20 %g]", height, height - 100);
  EXPECT_NE(ReadFile(path).find(coords), std::string::npos) << coords;
}

TEST_F(Shadings, RefusesBadRequests) {
  // Without a page nothing can be made or painted.
  ASSERT_EQ(pdf->CreateNewPDFA(TmpPath("shadings_refused.pdf").c_str()), 0);
  EXPECT_EQ(pdf->CreateAxialShading(0, 0, 1, 1, 1, 0, 0, false, false), Code(kSyntax, 100));
  EXPECT_EQ(pdf->CreateRadialShading(0, 0, 1, 1, 1, 2, 1, 0, 0, false, false), Code(kSyntax, 100));
  EXPECT_EQ(pdf->ApplyShading(0), Code(kSyntax, 100));
  ASSERT_EQ(pdf->Append(), 0);
  // The document has no shading yet, so even handle 0 is out of range.
  EXPECT_EQ(pdf->ApplyShading(0), Code(kValue, 140));
  EXPECT_EQ(pdf->ApplyShading(-1), Code(kValue, 140));
  EXPECT_EQ(pdf->CreateRadialShading(0, 0, -1, 1, 1, 2, 1, 0, 0, false, false), Code(kValue, 115));
  // A coordinate that is not a number is refused with the same code as the negative radius above.
  EXPECT_EQ(pdf->CreateAxialShading(0, NAN, 1, 1, 1, 0, 0, false, false), Code(kValue, 115));
  // Getting handle 0 shows that the refused calls before it left no shading behind.
  ASSERT_EQ(pdf->CreateAxialShading(0, 0, 1, 1, 1, 0, 0, false, false), 0);
  // One past the last handle, the nearest value that must be refused.
  EXPECT_EQ(pdf->ApplyShading(1), Code(kValue, 140));
  ASSERT_EQ(pdf->EndPage(), 0);
  ASSERT_EQ(pdf->CloseFile(), 0);
}

// A shading without a type of the format, or a function-based one without
// function, cannot be written: the close fails. Every other shading is
// written as the caller left it; an axial or radial one without function is
// logged.
TEST_F(Shadings, WritesShadingsAsTheyAreUnlessTheyHaveNoDictionary) {
  // Change alters the shading in memory, code is what CloseFile must then return, and logged is
  // the one message expected in the error log, or null for none.
  struct Case {
    const char* name;
    void (*Change)(Tarvoni::CPDFShading&);
    std::int32_t code;
    const char* logged;
  };
  const std::int32_t unknown = Code(kFatal, 105);
  const Case cases[] = {
      {"wrong type", [](Tarvoni::CPDFShading& s) { s.ShadingType = 8; }, unknown, nullptr},
      {"function-based without function",
       [](Tarvoni::CPDFShading& s) {
         s.ShadingType = Tarvoni::stFunctionBased;
         s.Functions.clear();
       },
       unknown, nullptr},
      {"missing function", [](Tarvoni::CPDFShading& s) { s.Functions.clear(); }, 0,
       "Missing PDF function in shading object!"},
      {"null function", [](Tarvoni::CPDFShading& s) { s.Functions[0] = nullptr; }, 0,
       "Missing PDF function in shading object!"},
      {"two functions for RGB", [](Tarvoni::CPDFShading& s) { s.Functions.push_back(s.Functions[0]); }, 0, nullptr},
      {"background of one value", [](Tarvoni::CPDFShading& s) { s.Background = {0.5f}; }, 0, nullptr},
      {"reversed domain", [](Tarvoni::CPDFShading& s) { s.Domain = {1, 0}; }, 0, nullptr},
      {"short coordinates", [](Tarvoni::CPDFShading& s) { s.Coords.pop_back(); }, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IPDF* doc = Tarvoni::NewPDF();
    ASSERT_NE(doc, nullptr);
    const std::string file = TmpPath("shading_changed.pdf");
    // The cases share one file name, so a file left by the previous case must not be taken for the
    // result of this one.
    std::remove(file.c_str());
    ASSERT_EQ(doc->CreateNewPDFA(file.c_str()), 0);
    ASSERT_EQ(doc->SetCompressionLevel(0), 0);
    ASSERT_EQ(doc->Append(), 0);
    ASSERT_EQ(doc->CreateAxialShading(0, 0, 100, 0, 1, 0xFF, 0xFF00, false, false), 0);
    ASSERT_EQ(doc->ApplyShading(0), 0);
    auto* engine = static_cast<Tarvoni::CPDF*>(doc);
    // The change comes after the shading was created and applied, so the checks at creation do not
    // see it; it takes effect when CloseFile writes the dictionary.
    c.Change(*static_cast<Tarvoni::CPDFShading*>(engine->Doc().Shadings[0]));
    ASSERT_EQ(doc->EndPage(), 0);
    EXPECT_EQ(doc->CloseFile(), c.code);
    if (c.code == 0) {
      std::string report;
      EXPECT_TRUE(QpdfCheck(file, &report)) << report;
      EXPECT_NE(ReadFile(file).find("/Type/Shading/ShadingType 2"), std::string::npos);
    } else {
      // After a failed close, whatever is on disk must not pass as a valid PDF.
      EXPECT_FALSE(QpdfCheck(file));
    }
    std::vector<std::string> messages;
    for (std::int32_t i = 0; i < doc->GetErrLogMessageCount(); ++i) {
      Tarvoni::TErrLogRecord record{};
      // The caller fills in the structure size before the call.
      record.StructSize = sizeof(record);
      if (doc->GetErrLogMessage(i, &record) == 0 && record.Message) messages.push_back(record.Message);
    }
    if (c.logged) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.logged);
    } else if (c.code == 0) {
      // A case whose close fails and that names no message skips both checks, so its log is left
      // open. The message in the output is read only when the check fails, that is when the list
      // has an entry.
      EXPECT_TRUE(messages.empty()) << messages[0];
    }
    Tarvoni::DeletePDF(doc);
  }
}

} // namespace

}  // namespace shadings_test
