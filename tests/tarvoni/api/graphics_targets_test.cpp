// Extended graphics states, templates, tiling and hatch patterns,
// transparency groups and soft masks through the engine interface. Every
// file is checked with qpdf and rendered with pdftoppm and mutool, whose
// pixels are read at chosen points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"
#include "rendered_page.h"

namespace graphics_targets_test {

using namespace engineobj_test;
using Tarvoni::IPDF;
using Tarvoni::TPDFExtGState;
using namespace rendered_page;

namespace {

constexpr std::int32_t fmFill = 3, fmNoFill = 10;
constexpr std::int32_t esDeviceRGB = 0, esDeviceGray = 2, esLab = 5;
constexpr std::uint32_t kNoColor = 0xFFFFFFF1u;

std::int32_t Code(int category, int number) { return -static_cast<std::int32_t>(category | number); }
constexpr int kSyntax = 0x04000000, kValue = 0x08000000, kFont = 0x10000000;

// Every page here is sampled in the first page rendered by poppler and by
// MuPDF.
std::vector<Raster> RenderBoth(const std::string& pdf) {
  std::vector<Raster> out;
  for (auto& [tool, raster] : RenderFirstPageInBoth(pdf)) out.push_back(std::move(raster));
  return out;
}

// The content of the first page, decompressed.
std::string PageContent(const std::string& pdf) {
  const std::string qdf = pdf + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'");
  const std::string text = ReadFile(qdf);
  std::remove(qdf.c_str());
  const std::size_t at = text.find("%% Contents for page 1");
  if (at == std::string::npos) return {};
  const std::size_t begin = text.find("stream\n", at);
  const std::size_t end = text.find("endstream", begin);
  return text.substr(begin + 7, end - begin - 7);
}

// The file with every stream decompressed.
std::string PlainFile(const std::string& pdf) {
  const std::string qdf = pdf + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'");
  const std::string text = ReadFile(qdf);
  std::remove(qdf.c_str());
  return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The streams of the form XObjects in a file written by qpdf --qdf, in
// file order.
std::vector<std::string> FormStreams(const std::string& qdf) {
  std::vector<std::string> forms;
  for (std::size_t at = qdf.find("/Subtype /Form"); at != std::string::npos; at = qdf.find("/Subtype /Form", at + 1)) {
    const std::size_t begin = qdf.find("stream\n", at);
    const std::size_t end = qdf.find("endstream", begin);
    if (begin == std::string::npos || end == std::string::npos) break;
    forms.push_back(qdf.substr(begin + 7, end - begin - 7));
  }
  return forms;
}

// The blend functions of the PDF transparency model for one colour, used to
// predict what a blend mode paints.
struct Blend {
  using V = std::array<double, 3>;
  static double Lum(const V& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }
  static V ClipColor(V c) {
    const double l = Lum(c);
    const double n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
      if (n < 0) v = l + (v - l) * l / (l - n);
      if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
  }
  static V SetLum(V c, double l) {
    const double d = l - Lum(c);
    for (double& v : c) v += d;
    return ClipColor(c);
  }
  static double Sat(const V& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
  static V SetSat(V c, double s) {
    int imax = 0, imin = 0;
    for (int i = 1; i < 3; ++i) {
      if (c[i] > c[imax]) imax = i;
      if (c[i] < c[imin]) imin = i;
    }
    if (imax == imin) return {0, 0, 0};
    const int imid = 3 - imax - imin;
    V r{};
    r[imid] = (c[imid] - c[imin]) * s / (c[imax] - c[imin]);
    r[imax] = s;
    r[imin] = 0;
    return r;
  }
  static double Separable(int mode, double b, double s) {
    switch (mode) {
      case 1: return s;
      case 3: return b == 1 ? 1 : (s == 0 ? 0 : 1 - std::min(1.0, (1 - b) / s));  // ColorBurn
      case 4: return b == 0 ? 0 : (s == 1 ? 1 : std::min(1.0, b / (1 - s)));     // ColorDodge
      case 5: return std::min(b, s);
      case 6: return std::fabs(b - s);
      case 7: return b + s - 2 * b * s;
      case 8: return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);  // HardLight
      case 10: return std::max(b, s);
      case 12: return b * s;
      case 13: return Separable(8, s, b);  // Overlay
      case 15: return b + s - b * s;
      case 16: {  // SoftLight
        if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
        const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * s - 1) * (d - b);
      }
      default: return s;
    }
  }
  static V Apply(int mode, const V& b, const V& s) {
    switch (mode) {
      case 2: return SetLum(s, Lum(b));                    // Color
      case 9: return SetLum(SetSat(s, Sat(b)), Lum(b));    // Hue
      case 11: return SetLum(b, Lum(s));                   // Luminosity
      case 14: return SetLum(SetSat(b, Sat(s)), Lum(b));   // Saturation
      default: return {Separable(mode, b[0], s[0]), Separable(mode, b[1], s[1]), Separable(mode, b[2], s[2])};
    }
  }
};

class GraphicsTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    ASSERT_NE(pdf, nullptr);
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }
  void Begin(const std::string& name, bool page = true) {
    path = TmpPath(name);
    ASSERT_EQ(pdf->CreateNewPDFA(path.c_str()), 0);
    if (page) {
      ASSERT_EQ(pdf->Append(), 0);
    }
  }
  void Close(bool endPage = true) {
    if (endPage) {
      ASSERT_EQ(pdf->EndPage(), 0);
    }
    ASSERT_EQ(pdf->CloseFile(), 0);
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  static TPDFExtGState Values() {
    TPDFExtGState v;
    Tarvoni::CPDF::InitExtGState(v);
    return v;
  }
  IPDF* pdf = nullptr;
  std::string path;
};

TEST_F(GraphicsTargets, ExtGStateRecordsAreCheckedAndEqualValuesShareOneState) {
  Begin("gs_records.pdf");
  TPDFExtGState v = Values();
  EXPECT_EQ(pdf->CreateExtGState(&v), Code(kSyntax, 300));
  EXPECT_EQ(pdf->CreateExtGState(nullptr), Code(kValue, 232));
  v.FlatnessTol = 0;  // zero counts as set, though no /FL is written
  EXPECT_EQ(pdf->CreateExtGState(&v), 0);
  v = Values();
  v.FillAlpha = 0.5f;
  EXPECT_EQ(pdf->CreateExtGState(&v), 1);
  EXPECT_EQ(pdf->CreateExtGState(&v), 1);
  v.SoftMaskNone = 1;
  EXPECT_EQ(pdf->CreateExtGState(&v), 2);
  v.BlendMode = 17;
  EXPECT_EQ(pdf->CreateExtGState(&v), Code(kValue, 234));
  EXPECT_EQ(pdf->SetExtGState(-1), Code(kValue, 140));
  EXPECT_EQ(pdf->SetExtGState(3), Code(kValue, 140));
  // Set twice in a row: one "gs".
  EXPECT_EQ(pdf->SetExtGState(1), 0);
  EXPECT_EQ(pdf->SetExtGState(1), 0);
  // Setting a state drops a pending start point.
  EXPECT_EQ(pdf->MoveTo(10, 10), 0);
  EXPECT_EQ(pdf->SetExtGState(0), 0);
  EXPECT_EQ(pdf->LineTo(20, 20), Code(kSyntax, 117));
  EXPECT_EQ(pdf->Rectangle(10, 10, 20, 20, fmFill), 0);
  Close();
  const std::string content = PageContent(path);
  EXPECT_EQ(Count(content, " gs\n"), 2u) << content;
  const std::string file = PlainFile(path);
  EXPECT_NE(file.find("/Type /ExtGState\n  /ca .5"), std::string::npos) << file;
  EXPECT_EQ(file.find("/FL"), std::string::npos);
}

// The states belong to the engine object: one made before the document
// exists is there to be set on its pages.
TEST_F(GraphicsTargets, ExtGStatesCanBeMadeBeforeTheDocument) {
  TPDFExtGState v = Values();
  v.FillAlpha = 0.5f;
  const std::int32_t half = pdf->CreateExtGState(&v);
  ASSERT_EQ(half, 0) << pdf->GetErrorMessage();
  Begin("gs_before_document.pdf");
  EXPECT_EQ(pdf->CreateExtGState(&v), half);
  ASSERT_EQ(pdf->SetExtGState(half), 0);
  ASSERT_EQ(pdf->Rectangle(10, 10, 20, 20, fmFill), 0);
  Close();
  EXPECT_EQ(Count(PageContent(path), " gs\n"), 1u);
  EXPECT_NE(PlainFile(path).find("/Type /ExtGState\n  /ca .5"), std::string::npos);
}

TEST_F(GraphicsTargets, OpacityAndEveryBlendModeRenderAsTheModelPredicts) {
  Begin("gs_blend.pdf");
  const Blend::V backdrop{0.8, 0.4, 0.2}, source{0.2, 0.6, 0.9};
  auto packed = [](const Blend::V& c) {
    return static_cast<std::uint32_t>(std::lround(c[0] * 255)) | static_cast<std::uint32_t>(std::lround(c[1] * 255)) << 8 |
           static_cast<std::uint32_t>(std::lround(c[2] * 255)) << 16;
  };
  // Row of 16 cells: cell m shows the source blended with blend mode m over
  // the backdrop; a 17th cell shows the source at half opacity.
  ASSERT_EQ(pdf->SetFillColor(packed(backdrop)), 0);
  ASSERT_EQ(pdf->Rectangle(0, 400, 595, 40, fmFill), 0);
  for (int mode = 1; mode <= 17; ++mode) {
    TPDFExtGState v = Values();
    if (mode <= 16) v.BlendMode = mode;
    else v.FillAlpha = 0.5f;
    const std::int32_t handle = pdf->CreateExtGState(&v);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(pdf->SaveGraphicState(), 0);
    ASSERT_EQ(pdf->SetExtGState(handle), 0);
    ASSERT_EQ(pdf->SetFillColor(packed(source)), 0);
    ASSERT_EQ(pdf->Rectangle((mode - 1) * 34.0 + 2, 405, 30, 30, fmFill), 0);
    ASSERT_EQ(pdf->RestoreGraphicState(), 0);
  }
  // After the restores the fill is opaque and normal again.
  ASSERT_EQ(pdf->Rectangle(2, 300, 30, 30, fmFill), 0);
  Close();
  const std::vector<Raster> renders = RenderBoth(path);
  for (std::size_t renderer = 0; renderer < renders.size(); ++renderer) {
    const Raster& r = renders[renderer];
    ASSERT_GT(r.width, 0);
    for (int mode = 1; mode <= 17; ++mode) {
      if (renderer == 0 && (mode == 9 || mode == 14)) {
        // Poppler computes Hue and Saturation by a rule of its own; it
        // still has to blend (neither colour alone).
        const Rgb got = r.At((mode - 1) * 34.0 + 17, 420);
        EXPECT_FALSE(Near(got, {204, 102, 51}, 6) || Near(got, {51, 153, 230}, 6)) << mode << " " << Str(got);
        continue;
      }
      Blend::V want = mode <= 16 ? Blend::Apply(mode, backdrop, source)
                                 : Blend::V{(backdrop[0] + source[0]) / 2, (backdrop[1] + source[1]) / 2,
                                            (backdrop[2] + source[2]) / 2};
      const Rgb expect{static_cast<int>(std::lround(want[0] * 255)), static_cast<int>(std::lround(want[1] * 255)),
                       static_cast<int>(std::lround(want[2] * 255))};
      const Rgb got = r.At((mode - 1) * 34.0 + 17, 420);
      EXPECT_TRUE(Near(got, expect, 6)) << "mode " << mode << " got " << Str(got) << " want " << Str(expect);
    }
    EXPECT_TRUE(Near(r.At(17, 315), {204, 102, 51})) << Str(r.At(17, 315));
  }
}

TEST_F(GraphicsTargets, NestedTemplatesArePlacedScaledMirroredAndTopDown) {
  Begin("templates.pdf", false);
  // Templates can be made before any page.
  const std::int32_t red = pdf->BeginTemplate(100, 50);
  ASSERT_EQ(red, 0);
  ASSERT_EQ(pdf->GetTemplHandle(), 0);
  ASSERT_EQ(pdf->SetFillColor(0x0000FF), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 100, 50, fmFill), 0);
  EXPECT_EQ(pdf->PlaceTemplate(red, 0, 0, 0, 0), Code(kSyntax, 372));
  ASSERT_EQ(pdf->EndTemplate(), 0);
  const std::int32_t pair = pdf->BeginTemplate(200, 100);
  ASSERT_EQ(pair, 1);
  ASSERT_EQ(pdf->PlaceTemplate(red, 0, 0, 0, 0), 0);
  ASSERT_EQ(pdf->PlaceTemplate(red, 100, 50, 0, 0), 0);
  ASSERT_EQ(pdf->GetTemplCount(), 1);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  EXPECT_EQ(pdf->GetTemplWidth(pair), 200.0);
  EXPECT_EQ(pdf->GetTemplHeight(pair), 100.0);
  EXPECT_EQ(pdf->GetTemplWidth(99), static_cast<double>(Code(kValue, 140)));
  // The red template cannot take the pair, which holds it already.
  ASSERT_EQ(pdf->EditTemplate2(red), 0);
  EXPECT_EQ(pdf->PlaceTemplate(pair, 0, 0, 0, 0), Code(kSyntax, 372));
  ASSERT_EQ(pdf->EndTemplate(), 0);

  ASSERT_EQ(pdf->Append(), 0);
  EXPECT_EQ(pdf->EndTemplate(), Code(kSyntax, 155));
  ASSERT_EQ(pdf->PlaceTemplate(pair, 50, 600, 0, 0), 0);        // natural size
  ASSERT_EQ(pdf->PlaceTemplate(red, 10, 20, 200, 0), 0);        // twice as large
  ASSERT_EQ(pdf->PlaceTemplate(red, 300, 20, -100, 50), 0);     // mirrored
  ASSERT_EQ(pdf->SetPageCoords(1), 0);
  ASSERT_EQ(pdf->PlaceTemplate(red, 400, 0, 100, 50), 0);       // top edge at the page top
  ASSERT_EQ(pdf->SetPageCoords(0), 0);
  ASSERT_EQ(pdf->GetTemplCount(), 2);
  Close();
  const std::string content = PageContent(path);
  EXPECT_NE(content.find("2 0 0 2 10 20 cm"), std::string::npos) << content;
  EXPECT_NE(content.find("-1 0 0 1 400 20 cm"), std::string::npos) << content;
  for (const Raster& r : RenderBoth(path)) {
    ASSERT_GT(r.width, 0);
    EXPECT_TRUE(Near(r.At(60, 610), {255, 0, 0})) << Str(r.At(60, 610));
    EXPECT_TRUE(Near(r.At(160, 660), {255, 0, 0})) << Str(r.At(160, 660));
    EXPECT_TRUE(Near(r.At(160, 610), {255, 255, 255})) << Str(r.At(160, 610));
    EXPECT_TRUE(Near(r.At(205, 115), {255, 0, 0})) << Str(r.At(205, 115));   // inside the doubled copy
    EXPECT_TRUE(Near(r.At(305, 25), {255, 0, 0})) << Str(r.At(305, 25));
    EXPECT_TRUE(Near(r.At(450, 835), {255, 0, 0})) << Str(r.At(450, 835));
    EXPECT_TRUE(Near(r.At(450, 785), {255, 255, 255})) << Str(r.At(450, 785));
  }
}

// What a caller draws into a template it begins or edits is saved as a
// whole: the content starts with "q" and ending the template closes it.
TEST_F(GraphicsTargets, TemplatesBegunOrEditedSaveTheirContentAsAWhole) {
  Begin("template_saved.pdf");
  const auto content = [&]() {
    const char* bytes = nullptr;
    const std::int32_t n = pdf->GetContent(&bytes);
    return n > 0 && bytes ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
  };
  const Tarvoni::TPDFBoxRect box{0, 0, 40, 40};
  const std::int32_t wide = pdf->BeginTemplate(100, 50);
  ASSERT_GE(wide, 0);
  EXPECT_EQ(content(), "q\n");
  ASSERT_EQ(pdf->SetLineWidth(5), 0);
  ASSERT_EQ(pdf->SetFillColor(0xFF0000), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 100, 50, fmFill), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  const std::int32_t square = pdf->BeginTemplateEx(&box, nullptr);
  ASSERT_GE(square, 0);
  EXPECT_EQ(content(), "q\n");
  ASSERT_EQ(pdf->Rectangle(0, 0, 40, 40, fmFill), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  ASSERT_EQ(pdf->PlaceTemplate(wide, 100, 100, 0, 0), 0);
  ASSERT_EQ(pdf->PlaceTemplate(square, 300, 100, 0, 0), 0);
  // Editing appends a saved part of its own: by index among the page's
  // templates and by handle.
  ASSERT_EQ(pdf->EditTemplate(0), 0);
  std::string edited = content();
  ASSERT_GE(edited.size(), 3u);
  EXPECT_EQ(edited.substr(edited.size() - 3), "\nq\n") << edited;
  ASSERT_EQ(pdf->SetFillColor(0x00FF00), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 50, 50, fmFill), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  ASSERT_EQ(pdf->EditTemplate2(square), 0);
  edited = content();
  ASSERT_GE(edited.size(), 3u);
  EXPECT_EQ(edited.substr(edited.size() - 3), "\nq\n") << edited;
  ASSERT_EQ(pdf->SetFillColor(0x00FF00), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 20, 40, fmFill), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  Close();
  const std::vector<std::string> forms = FormStreams(PlainFile(path));
  ASSERT_EQ(forms.size(), 2u);
  for (const std::string& form : forms) {
    EXPECT_EQ(form.compare(0, 2, "q\n"), 0) << form;
    ASSERT_GE(form.size(), 2u);
    EXPECT_EQ(form.substr(form.size() - 2), "Q\n") << form;
    EXPECT_EQ(Count("\n" + form, "\nq\n"), 2u) << form;
    EXPECT_EQ(Count(form, "\nQ\n"), 2u) << form;
  }
  for (const Raster& r : RenderBoth(path)) {
    ASSERT_GT(r.width, 0);
    EXPECT_TRUE(Near(r.At(125, 125), {0, 255, 0})) << Str(r.At(125, 125));    // the edited part
    EXPECT_TRUE(Near(r.At(175, 125), {0, 0, 255})) << Str(r.At(175, 125));    // the first part
    EXPECT_TRUE(Near(r.At(310, 120), {0, 255, 0})) << Str(r.At(310, 120));
    EXPECT_TRUE(Near(r.At(330, 120), {0, 0, 0})) << Str(r.At(330, 120));
  }
}

// Ending a template brings back the page's line and text parameters but no
// font: text after it needs a SetFont of its own.
TEST_F(GraphicsTargets, EndingATemplateLeavesNoFontAndThePageParameters) {
  Begin("targets_template_font.pdf");
  ASSERT_GE(pdf->SetFontA("Helvetica", 0, 12, false, 2), 0);
  ASSERT_EQ(pdf->SetLineWidth(2), 0);
  ASSERT_EQ(pdf->SetCharacterSpacing(1), 0);
  ASSERT_EQ(pdf->SetWordSpacing(3), 0);
  const std::int32_t tpl = pdf->BeginTemplate(100, 100);
  ASSERT_GE(tpl, 0);
  ASSERT_GE(pdf->SetFontA("Courier", 0, 20, false, 2), 0);
  ASSERT_EQ(pdf->SetLineWidth(5), 0);
  ASSERT_EQ(pdf->SetCharacterSpacing(4), 0);
  ASSERT_EQ(pdf->WriteTextA(10, 10, "inside"), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  EXPECT_EQ(pdf->GetActiveFont(), -1);
  EXPECT_EQ(pdf->GetLineWidth(), 2.0);
  EXPECT_EQ(pdf->GetCharacterSpacing(), 1.0);
  EXPECT_EQ(pdf->GetWordSpacing(), 3.0);
  EXPECT_LT(pdf->WriteTextA(50, 700, "no font"), 0);
  ASSERT_EQ(pdf->PlaceTemplate(tpl, 50, 50, 0, 0), 0);
  Close();
}

// The text render mode and the font origin of the page come back when a
// template, a pattern or a group that changed them ends.
TEST_F(GraphicsTargets, EndingATargetBringsBackTheTextRenderModeAndFontOrigin) {
  Begin("targets_text_mode.pdf");
  const struct {
    const char* what;
    std::int32_t (*begin)(IPDF* p);
    std::int32_t (*end)(IPDF* p);
  } targets[] = {
      {"template", [](IPDF* p) { return p->BeginTemplate(100, 100); }, [](IPDF* p) { return p->EndTemplate(); }},
      {"pattern", [](IPDF* p) { return p->BeginPattern(0, 1, 10, 10); }, [](IPDF* p) { return p->EndPattern(); }},
      {"group", [](IPDF* p) { return p->BeginTransparencyGroup(0, 0, 10, 10, true, false, esDeviceRGB, 0); },
       [](IPDF* p) { return p->EndTemplate(); }},
  };
  ASSERT_EQ(pdf->SetTextDrawMode(1), 0);
  ASSERT_EQ(pdf->SetFontOrigin(1), 0);
  for (const auto& t : targets) {
    ASSERT_GE(t.begin(pdf), 0) << t.what;
    ASSERT_EQ(pdf->SetTextDrawMode(2), 0);
    ASSERT_EQ(pdf->SetFontOrigin(0), 0);
    ASSERT_EQ(pdf->Rectangle(0, 0, 5, 5, fmFill), 0);
    ASSERT_EQ(t.end(pdf), 0) << t.what << pdf->GetErrorMessage();
    EXPECT_EQ(pdf->GetTextDrawMode(), 1) << t.what;
    EXPECT_EQ(pdf->GetFontOrigin(), 1) << t.what;
  }
  Close();
}

// Six hatch patterns with their lines D = 16 apart and 6 wide, black, one
// with a yellow background, each filling a square of the page. The pattern
// cell starts at the page origin, so the lines lie at known positions; the
// points sampled lie 3 or more points inside a line or a gap, since
// renderers may place a tiling a pixel apart.
TEST_F(GraphicsTargets, HatchPatternsAndAColouredTilingPatternPaintTheirCells) {
  Begin("patterns.pdf");
  EXPECT_EQ(pdf->CreateStdPattern(6, 1, 2, 0, kNoColor), Code(kValue, 234));
  EXPECT_EQ(pdf->CreateStdPattern(-1, 1, 0, 0, kNoColor), Code(kValue, 234));
  EXPECT_EQ(pdf->CreateStdPattern(4, 1, 2, 0, kNoColor), Code(kValue, 253));
  EXPECT_EQ(pdf->CreateStdPattern(4, 1, 0, 0, kNoColor), Code(kValue, 115));
  struct Cell {
    std::int32_t kind;
    double x, y;
    std::uint32_t back;
  };
  const Cell cells[6] = {{0, 32, 640, kNoColor}, {1, 224, 640, kNoColor}, {2, 416, 640, kNoColor},
                         {3, 32, 448, kNoColor}, {4, 224, 448, 0x00FFFF}, {5, 416, 448, kNoColor}};
  for (const Cell& c : cells) {
    const std::int32_t handle = pdf->CreateStdPattern(c.kind, 6, 16, 0, c.back);
    ASSERT_GE(handle, 0) << c.kind;
    ASSERT_EQ(pdf->ApplyPattern(handle, 0, 0), 0);
    ASSERT_EQ(pdf->Rectangle(c.x, c.y, 128, 128, fmFill), 0);
  }
  EXPECT_EQ(pdf->ApplyPattern(0, 3, 0), 0);  // an unknown colour mode changes nothing
  EXPECT_EQ(pdf->ApplyPattern(99, 0, 0), Code(kValue, 140));
  // A coloured pattern: red and blue squares on the diagonal of a 20 x 20 cell.
  const std::int32_t tile = pdf->BeginPattern(0, 1, 20, 20);
  ASSERT_GE(tile, 0);
  ASSERT_EQ(pdf->SetFillColor(0x0000FF), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 10, 10, fmFill), 0);
  ASSERT_EQ(pdf->SetFillColor(0xFF0000), 0);
  ASSERT_EQ(pdf->Rectangle(10, 10, 10, 10, fmFill), 0);
  ASSERT_EQ(pdf->EndPattern(), 0);
  EXPECT_EQ(pdf->EndPattern(), Code(kSyntax, 156));
  ASSERT_EQ(pdf->ApplyPattern(tile, 0, 0), 0);
  ASSERT_EQ(pdf->Rectangle(40, 200, 200, 200, fmFill), 0);
  // An uncoloured pattern paints in the colour given where it is applied.
  const std::int32_t stencil = pdf->BeginPattern(1, 1, 20, 20);
  ASSERT_GE(stencil, 0);
  ASSERT_EQ(pdf->SetFillColor(0xFF0000), 0);  // ignored: the pattern has no colour of its own
  ASSERT_EQ(pdf->Rectangle(0, 0, 10, 10, fmFill), 0);
  ASSERT_EQ(pdf->EndPattern(), 0);
  ASSERT_EQ(pdf->ApplyPattern(stencil, 0, 0x00FF00), 0);
  ASSERT_EQ(pdf->Rectangle(300, 200, 200, 200, fmFill), 0);
  Close();
  const Rgb black{0, 0, 0}, white{255, 255, 255}, yellow{255, 255, 0};
  for (const Raster& r : RenderBoth(path)) {
    ASSERT_GT(r.width, 0);
    // Horizontal lines at y = 16k + 8, vertical ones at x = 16k + 8; falling
    // diagonals where x + y is a multiple of 32, rising ones where y - x is.
    const struct {
      double x, y;
      Rgb want;
    } samples[] = {
        {80.5, 696.5, black},  {80.5, 704.5, white},                         // horizontal
        {280.5, 700.5, black}, {288.5, 700.5, white},                        // vertical
        {464, 719, black},     {464, 703, white},                            // falling
        {80, 496, black},      {80, 512, white},                             // rising
        {280.5, 500.5, black}, {272.5, 488.5, black}, {272.5, 496.5, yellow},  // cross on yellow
        {464, 495, black},     {464, 511, white},                            // diagonal cross
    };
    for (const auto& s : samples)
      EXPECT_TRUE(Near(r.At(s.x, s.y), s.want, 40)) << s.x << "," << s.y << " " << Str(r.At(s.x, s.y));
    // The coloured tiles; the cell starts at the page origin.
    EXPECT_TRUE(Near(r.At(45, 205), {255, 0, 0})) << Str(r.At(45, 205));
    EXPECT_TRUE(Near(r.At(55, 215), {0, 0, 255})) << Str(r.At(55, 215));
    EXPECT_TRUE(Near(r.At(45, 215), white)) << Str(r.At(45, 215));
    EXPECT_TRUE(Near(r.At(305, 205), {0, 255, 0})) << Str(r.At(305, 205));
    EXPECT_TRUE(Near(r.At(315, 215), white)) << Str(r.At(315, 215));
  }
}

TEST_F(GraphicsTargets, PatternsBegunWithoutPageAndHatchInTopDownMode) {
  Begin("patterns_nopage.pdf", false);
  const std::int32_t handle = pdf->BeginPattern(0, 1, 10, 10);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 5, 5, fmFill), 0);
  ASSERT_EQ(pdf->EndPattern(), 0);
  EXPECT_EQ(pdf->HaveOpenPage(), 0);
  EXPECT_EQ(pdf->BeginPattern(2, 1, 10, 10), Code(kValue, 234));
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->SetPageCoords(1), 0);
  const std::int32_t hatch = pdf->CreateStdPattern(0, 0.9, 2, 0, 0xFFFFFF);
  ASSERT_GE(hatch, 0);
  EXPECT_EQ(pdf->GetPageCoords(), 1);
  ASSERT_EQ(pdf->ApplyPattern(hatch, 0, 0), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 100, 100, fmFill), 0);
  Close();
  const std::string file = PlainFile(path);
  // A 32 x 32 cell whose content starts with its background.
  EXPECT_NE(file.find("/BBox [\n    0\n    0\n    32\n    32\n  ]"), std::string::npos) << file.substr(0, 3000);
  EXPECT_NE(file.find("0 0 32 32 re\nf\n"), std::string::npos);
}

// A pattern or template with a path that was never painted does not end:
// the caller gets the error and can still paint the path inside it.
TEST_F(GraphicsTargets, PatternsAndTemplatesDoNotEndWithAnUnpaintedPath) {
  Begin("patterns_open_path.pdf");
  struct Case {
    const char* what;
    std::int32_t (IPDF::*begin)(double, double);
    std::int32_t (IPDF::*end)();
  } cases[] = {
      {"pattern", nullptr, &IPDF::EndPattern},
      {"template", &IPDF::BeginTemplate, &IPDF::EndTemplate},
  };
  for (const Case& c : cases) {
    const std::int32_t handle = c.begin ? (pdf->*c.begin)(20, 20) : pdf->BeginPattern(0, 1, 20, 20);
    ASSERT_GE(handle, 0) << c.what;
    ASSERT_EQ(pdf->MoveTo(1, 1), 0);
    ASSERT_EQ(pdf->LineTo(7, 9), 0);
    EXPECT_EQ((pdf->*c.end)(), Code(kSyntax, 123)) << c.what;
    ASSERT_EQ(pdf->StrokePath(), 0) << c.what << ": the target stays open";
    ASSERT_EQ((pdf->*c.end)(), 0) << c.what << pdf->GetErrorMessage();
    if (c.begin)
      ASSERT_EQ(pdf->PlaceTemplate(handle, 50, 50, 20, 20), 0);
    else
      ASSERT_EQ(pdf->ApplyPattern(handle, 0, 0), 0);
    ASSERT_EQ(pdf->Rectangle(0, 0, 40, 40, fmFill), 0);
  }
  Close();
  EXPECT_EQ(Count(PlainFile(path), "1 1 m\n7 9 l\nS\n"), 2u);
}

// Patterns belong to the engine object like the graphics states: one can
// be begun before any document exists.
TEST_F(GraphicsTargets, PatternsCanBeBegunBeforeTheDocument) {
  const std::int32_t handle = pdf->BeginPattern(0, 1, 10, 10);
  ASSERT_EQ(handle, 0) << pdf->GetErrorMessage();
  ASSERT_EQ(pdf->Rectangle(0, 0, 5, 5, fmFill), 0);
  ASSERT_EQ(pdf->EndPattern(), 0);
  Begin("patterns_before_document.pdf");
  ASSERT_EQ(pdf->ApplyPattern(handle, 0, 0), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 100, 100, fmFill), 0);
  Close();
  EXPECT_NE(PlainFile(path).find("/PatternType 1"), std::string::npos);
}

// Any distance above zero makes a hatch pattern, also one whose cell is
// far larger than a page.
TEST_F(GraphicsTargets, HatchPatternsTakeLargeDistances) {
  Begin("patterns_large_distance.pdf");
  const std::int32_t hatch = pdf->CreateStdPattern(0, 1, 2e4, 0, 0xFFFFFFF1u);
  ASSERT_GE(hatch, 0) << pdf->GetErrorMessage();
  ASSERT_EQ(pdf->ApplyPattern(hatch, 0, 0), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 100, 100, fmFill), 0);
  Close();
  EXPECT_NE(PlainFile(path).find("/XStep 320000"), std::string::npos);
}

// A pattern does not end inside a tag (the fatal report ends the
// document), and a shading pattern is not applied as a tiling pattern.
TEST_F(GraphicsTargets, PatternsRefuseAnOpenTagAndShadingPatterns) {
  ASSERT_EQ(pdf->CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf->CreateStructureTree(), 0);
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_GE(pdf->BeginPattern(0, 1, 10, 10), 0);
  ASSERT_EQ(pdf->OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 5, 5, fmFill), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf->EndPattern()), 0xDFFFFE87u);
  EXPECT_EQ(pdf->HaveOpenDoc(), 0);

  Begin("patterns_tag_shading.pdf", false);
  ASSERT_EQ(pdf->CreateStructureTree(), 0);
  ASSERT_EQ(pdf->Append(), 0);
  const std::int32_t tile = pdf->BeginPattern(0, 1, 10, 10);
  ASSERT_GE(tile, 0);
  ASSERT_EQ(pdf->OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pdf->CloseTag(), 0);
  ASSERT_EQ(pdf->EndPattern(), 0) << pdf->GetErrorMessage();
  auto* engine = static_cast<Tarvoni::CPDF*>(pdf);
  const std::int32_t shading = pdf->CreateAxialShading(0, 0, 100, 0, 0.5, 0x0000FF, 0xFF0000, true, true);
  ASSERT_GE(shading, 0);
  const std::int32_t smooth = engine->CreateShadingPattern(shading, nullptr);
  ASSERT_GE(smooth, 0);
  EXPECT_EQ(pdf->ApplyPattern(smooth, 0, 0), Code(kValue, 140));
  EXPECT_EQ(engine->ApplyShadingPattern(tile, 0), Code(kValue, 140));
  ASSERT_EQ(engine->ApplyShadingPattern(smooth, 0), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 100, 100, fmFill), 0);
  ASSERT_EQ(pdf->ApplyPattern(tile, 0, 0), 0);
  ASSERT_EQ(pdf->Rectangle(100, 0, 100, 100, fmFill), 0);
  Close();
}

// Choosing a colour space after a pattern replaces the pattern: what is
// filled next has that space's colour, also when the space is the one that
// was current before the pattern.
TEST_F(GraphicsTargets, AColourSpaceChosenAfterAPatternReplacesIt) {
  Begin("pattern_then_space.pdf");
  const std::int32_t hatch = pdf->CreateStdPattern(0, 1, 4, 0, kNoColor);
  ASSERT_GE(hatch, 0);
  const std::int32_t spot = pdf->CreateSeparationCS("Spot", 1, -1, 0x00FF0000u);
  ASSERT_GE(spot, 0) << pdf->GetErrorMessage();
  ASSERT_EQ(pdf->SetExtFillColorSpace(spot), 0);
  ASSERT_EQ(pdf->SetFillColor(255), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 50, 50, fmFill), 0);
  ASSERT_EQ(pdf->ApplyPattern(hatch, 0, 0), 0);
  ASSERT_EQ(pdf->Rectangle(50, 0, 50, 50, fmFill), 0);
  ASSERT_EQ(pdf->SetExtFillColorSpace(spot), 0);
  ASSERT_EQ(pdf->Rectangle(100, 0, 50, 50, fmFill), 0);
  ASSERT_EQ(pdf->ApplyPattern(hatch, 0, 0), 0);
  ASSERT_EQ(pdf->Rectangle(150, 0, 50, 50, fmFill), 0);
  ASSERT_EQ(pdf->SetFillColorSpace(esDeviceGray), 0);
  ASSERT_EQ(pdf->Rectangle(200, 0, 50, 50, fmFill), 0);
  Close();
  const std::string content = PageContent(path);
  // Each rectangle after its colour: spot, pattern, spot again, pattern, gray.
  const std::size_t rects[5] = {content.find("0 0 50 50 re"), content.find("50 0 50 50 re"),
                                content.find("100 0 50 50 re"), content.find("150 0 50 50 re"),
                                content.find("200 0 50 50 re")};
  for (std::size_t r : rects) ASSERT_NE(r, std::string::npos) << content;
  const std::string third = content.substr(rects[1], rects[2] - rects[1]);
  EXPECT_NE(third.find(" cs\n"), std::string::npos) << content;
  EXPECT_EQ(third.find("/Pattern"), std::string::npos) << content;
  const std::string fifth = content.substr(rects[3], rects[4] - rects[3]);
  EXPECT_NE(fifth.find(" g\n"), std::string::npos) << content;
}

TEST_F(GraphicsTargets, AGroupAsLuminositySoftMaskLetsItsWhiteHalfThrough) {
  Begin("softmask.pdf");
  EXPECT_EQ(pdf->BeginTransparencyGroup(0, 0, 10, 10, false, false, esLab, 0), Code(kSyntax, 359));
  EXPECT_EQ(pdf->BeginTransparencyGroup(0, 0, 10, 10, false, false, 3, 0), Code(kValue, 140));
  // The mask: white left half, black right half (corners in either order).
  const std::int32_t group = pdf->BeginTransparencyGroup(595, 842, 0, 0, true, false, esDeviceGray, 0);
  ASSERT_GE(group, 0);
  ASSERT_EQ(pdf->SetFillColor(0xFFFFFF), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 297, 842, fmFill), 0);
  ASSERT_EQ(pdf->SetFillColor(0), 0);
  ASSERT_EQ(pdf->Rectangle(297, 0, 298, 842, fmFill), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  // A second group with the same attributes shares the group dictionary.
  const std::int32_t twin = pdf->BeginTransparencyGroup(0, 0, 50, 50, true, false, esDeviceGray, 0);
  ASSERT_GE(twin, 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 50, 50, fmFill), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  const std::int32_t plain = pdf->BeginTemplate(10, 10);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  EXPECT_EQ(pdf->CreateSoftMask(plain, 1, 0), nullptr);
  void* mask = pdf->CreateSoftMask(group, 1, 0);
  ASSERT_NE(mask, nullptr);
  TPDFExtGState v = Values();
  v.SoftMask = static_cast<Tarvoni::CPDFSoftMask*>(mask);
  const std::int32_t masked = pdf->CreateExtGState(&v);
  ASSERT_GE(masked, 0);
  EXPECT_NE(pdf->CreateExtGState(&v), masked);  // states with a soft mask are never shared
  TPDFExtGState forged = Values();
  forged.SoftMask = reinterpret_cast<Tarvoni::CPDFSoftMask*>(&forged);
  EXPECT_EQ(pdf->CreateExtGState(&forged), Code(kValue, 140));

  ASSERT_EQ(pdf->SetFillColor(0x0000FF), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 595, 842, fmFill), 0);
  ASSERT_EQ(pdf->SaveGraphicState(), 0);
  ASSERT_EQ(pdf->SetExtGState(masked), 0);
  ASSERT_EQ(pdf->SetFillColor(0xFF0000), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 595, 842, fmFill), 0);
  ASSERT_EQ(pdf->RestoreGraphicState(), 0);
  ASSERT_EQ(pdf->PlaceTemplate(twin, 500, 20, 0, 0), 0);
  Close();
  const std::string file = PlainFile(path);
  EXPECT_EQ(Count(file, "/S /Transparency"), 1u);
  EXPECT_NE(file.find("/S /Luminosity"), std::string::npos);
  EXPECT_NE(file.find("/BC [\n    0\n  ]"), std::string::npos);
  for (const Raster& r : RenderBoth(path)) {
    ASSERT_GT(r.width, 0);
    EXPECT_TRUE(Near(r.At(100, 400), {0, 0, 255}, 8)) << Str(r.At(100, 400));
    EXPECT_TRUE(Near(r.At(450, 400), {255, 0, 0}, 8)) << Str(r.At(450, 400));
    EXPECT_TRUE(Near(r.At(520, 40), {0, 0, 0}, 8)) << Str(r.At(520, 40));
  }
}

} // namespace

namespace {

TEST_F(GraphicsTargets, AutomaticTemplatesAndPlacementFromTheBoxOrigin) {
  Begin("auto_templates.pdf", false);
  // A template whose box does not start at 0 0: PlaceTemplateEx moves the
  // box corner to the position given.
  const Tarvoni::TPDFBoxRect box{10, 10, 110, 60};
  const std::int32_t offset = pdf->BeginTemplateEx(&box, nullptr);
  ASSERT_GE(offset, 0);
  ASSERT_EQ(pdf->SetFillColor(0xFF0000), 0);
  ASSERT_EQ(pdf->Rectangle(10, 10, 100, 50, fmFill), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  EXPECT_EQ(pdf->BeginTemplateEx(nullptr, nullptr), Code(kFont, 213));
  EXPECT_STREQ(pdf->GetErrorMessage(), "Cannot find bounding box in PFB file!");
  const std::int32_t mark = pdf->BeginTemplate(20, 20);
  ASSERT_EQ(pdf->Rectangle(0, 0, 20, 20, fmFill), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  ASSERT_EQ(pdf->AutoTemplate(mark, 500, 800, 0, 0), 0);
  ASSERT_EQ(pdf->AutoTemplate(mark, 10, 10, 0, 0), 0);  // listed already: the first position stays
  EXPECT_EQ(pdf->AutoTemplate(42, 0, 0, 0, 0), Code(kValue, 140));
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->PlaceTemplateEx(offset, 100, 100, 0, 0), 0);
  ASSERT_EQ(pdf->EndPage(), 0);
  ASSERT_EQ(pdf->Append(), 0);
  ASSERT_EQ(pdf->EndPage(), 0);
  ASSERT_EQ(pdf->ClearAutoTemplates(), 0);
  ASSERT_EQ(pdf->Append(), 0);
  Close();
  const std::vector<Raster> first = RenderBoth(path);
  for (const Raster& r : first) {
    ASSERT_GT(r.width, 0);
    EXPECT_TRUE(Near(r.At(105, 105), {0, 0, 255})) << Str(r.At(105, 105));
    EXPECT_TRUE(Near(r.At(195, 145), {0, 0, 255})) << Str(r.At(195, 145));
    EXPECT_TRUE(Near(r.At(205, 155), {255, 255, 255})) << Str(r.At(205, 155));
    EXPECT_TRUE(Near(r.At(510, 810), {0, 0, 0})) << Str(r.At(510, 810));
    EXPECT_TRUE(Near(r.At(15, 15), {255, 255, 255})) << Str(r.At(15, 15));
  }
  const std::string file = PlainFile(path);
  // The mark is placed on pages 1 and 2, not on page 3.
  EXPECT_EQ(Count(file, "cm\n0 G 0 g 1 w []0 d 0 Tc 0 Tw 0 Tr 100 Tz\n"), 3u);
}

} // namespace

}  // namespace graphics_targets_test
