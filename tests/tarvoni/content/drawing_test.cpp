// Shapes, line styles, colours, coordinate changes and clipping drawn
// through the flat entry points; the files are checked with qpdf and the
// pages rendered with pdftoppm to read pixels at chosen points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_ext_gstate.h"

namespace drawing_test {

using namespace engineobj_test;
using Tarvoni::IPDF;

namespace {

constexpr std::int32_t fmFill = 3, fmStroke = 4, fmFillStroke = 5, fmFillEvOdd = 6, fmNoFill = 10;
constexpr std::int32_t cmWinding = 1;
constexpr std::int32_t csRGB = 0, csCMYK = 1, csGray = 2;
constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

struct Pixel {
  int r, g, b;
};

// A page rendered at 72 dpi as a PPM image: one pixel per point, y down.
struct Raster {
  int width = 0, height = 0;
  std::string data;
  Pixel At(double x, double yUp) const {
    const int px = static_cast<int>(x), py = height - 1 - static_cast<int>(yUp);
    const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)) * 3;
    return {static_cast<unsigned char>(data[i]), static_cast<unsigned char>(data[i + 1]),
            static_cast<unsigned char>(data[i + 2])};
  }
};

Raster Render(const std::string& pdf, const std::string& stem, int page = 1) {
  const std::string n = std::to_string(page);
  RunTool("pdftoppm -r 72 -f " + n + " -l " + n + " -singlefile '" + pdf + "' '" + stem + "'");
  Raster r;
  const std::string bytes = ReadFile(stem + ".ppm");
  std::size_t pos = 0;
  auto next = [&]() {
    while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    std::size_t start = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    return bytes.substr(start, pos - start);
  };
  if (next() != "P6") return r;
  r.width = std::atoi(next().c_str());
  r.height = std::atoi(next().c_str());
  next();
  r.data = bytes.substr(pos + 1);
  return r;
}

// The content of a page (the first by default), decompressed.
std::string PageContent(const std::string& pdf, int page = 1) {
  const std::string qdf = pdf + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'");
  const std::string text = ReadFile(qdf);
  const std::size_t at = text.find("%% Contents for page " + std::to_string(page) + "\n");
  if (at == std::string::npos) return {};
  const std::size_t begin = text.find("stream\n", at);
  const std::size_t end = text.find("endstream", begin);
  return text.substr(begin + 7, end - begin - 7);
}

std::size_t CountOp(const std::string& content, const std::string& op) {
  std::size_t n = 0;
  for (std::size_t at = content.find(op); at != std::string::npos; at = content.find(op, at + 1)) {
    const bool lineEnd = at + op.size() < content.size() && content[at + op.size()] == '\n';
    const bool lineStart = at == 0 || content[at - 1] == ' ' || content[at - 1] == '\n';
    if (lineEnd && lineStart) ++n;
  }
  return n;
}

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    ASSERT_NE(pdf, nullptr);
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }
  void Begin(const std::string& name) {
    path = TmpPath(name);
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
  }
  void Close() {
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
    ASSERT_EQ(Tarvoni::CloseFile(pdf), 1);
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
  IPDF* pdf = nullptr;
  std::string path;
};

TEST_F(Drawing, ShapesColoursTransformsAndClipRenderWhereExpected) {
  using namespace Tarvoni;
  Begin("drawing_shapes.pdf");
  // RGB red square.
  ASSERT_EQ(SetFillColor(pdf, kRed), 1);
  ASSERT_EQ(Rectangle(pdf, 50, 700, 100, 100, fmFill), 1);
  // Gray circle.
  ASSERT_EQ(SetFillColorSpace(pdf, csGray), 1);
  ASSERT_EQ(SetFillColor(pdf, 128), 1);
  ASSERT_EQ(DrawCircle(pdf, 300, 750, 40, fmFill), 1);
  // CMYK cyan ellipse with a thick dashed black outline.
  ASSERT_EQ(SetFillColorSpace(pdf, csCMYK), 1);
  ASSERT_EQ(SetFillColor(pdf, 0xFF000000u), 1);
  ASSERT_EQ(SetLineWidth(pdf, 3), 1);
  ASSERT_EQ(SetLineDashPattern(pdf, "6 3", 0), 1);
  ASSERT_EQ(Ellipse(pdf, 400, 700, 150, 100, fmFillStroke), 1);
  ASSERT_EQ(ResetLineDashPattern(pdf), 1);
  // A rotated green square about (100, 400) inside a save level.
  ASSERT_EQ(SetFillColorSpace(pdf, csRGB), 1);
  ASSERT_EQ(SetFillColor(pdf, kRed), 1);
  ASSERT_EQ(SaveGraphicState(pdf), 1);
  ASSERT_EQ(TranslateCoords(pdf, 100, 400), 1);
  ASSERT_EQ(RotateCoords(pdf, 45, 0, 0), 1);
  ASSERT_EQ(SetFillColor(pdf, kGreen), 1);
  ASSERT_EQ(Rectangle(pdf, -30, -30, 60, 60, fmFill), 1);
  ASSERT_EQ(RestoreGraphicState(pdf), 1);
  // A clip to a small square hides most of a large blue one.
  ASSERT_EQ(SaveGraphicState(pdf), 1);
  ASSERT_EQ(Rectangle(pdf, 300, 350, 50, 50, fmNoFill), 1);
  ASSERT_EQ(ClipPath(pdf, cmWinding, fmNoFill), 1);
  ASSERT_EQ(SetFillColor(pdf, kBlue), 1);
  ASSERT_EQ(Rectangle(pdf, 250, 300, 200, 200, fmFill), 1);
  ASSERT_EQ(RestoreGraphicState(pdf), 1);
  // After the restore the fill is red again: the colour set before the save.
  ASSERT_EQ(Rectangle(pdf, 500, 350, 40, 40, fmFill), 1);
  // Further shapes with several line styles.
  ASSERT_EQ(SetStrokeColorSpace(pdf, csCMYK), 1);
  ASSERT_EQ(SetStrokeColor(pdf, 0x00FF0000u), 1);  // magenta
  ASSERT_EQ(SetLineCapStyle(pdf, 1), 1);
  ASSERT_EQ(SetLineJoinStyle(pdf, 1), 1);
  ASSERT_EQ(SetLineWidth(pdf, 2), 1);
  ASSERT_EQ(MoveTo(pdf, 50, 200), 1);
  ASSERT_EQ(LineTo(pdf, 200, 200), 1);
  ASSERT_EQ(Bezier_1_2_3(pdf, 250, 250, 300, 150, 350, 200), 1);
  ASSERT_EQ(StrokePath(pdf), 1);
  const double dashes[] = {10, 4, 2, 4};
  ASSERT_EQ(SetLineDashPatternEx(pdf, dashes, 4, 2), 1);
  ASSERT_EQ(RoundRect(pdf, 50, 50, 120, 80, 15, fmStroke), 1);
  ASSERT_EQ(RoundRectEx(pdf, 200, 50, 120, 80, 30, 15, fmStroke), 1);
  ASSERT_EQ(Triangle(pdf, 350, 50, 450, 50, 400, 130, fmFillStroke), 1);
  ASSERT_EQ(DrawPie(pdf, 500, 100, 80, 80, 0, 90, fmFill), 1);
  ASSERT_EQ(DrawChord(pdf, 500, 250, 80, 60, 30, 200, fmFillEvOdd), 1);
  ASSERT_EQ(DrawArc(pdf, 450, 300, 30, 0, 180), 1);
  ASSERT_EQ(StrokePath(pdf), 1);
  // An open save level is closed when the page ends.
  ASSERT_EQ(SaveGraphicState(pdf), 1);
  ASSERT_EQ(ScaleCoords(pdf, 2, 2), 1);
  ASSERT_EQ(SkewCoords(pdf, 10, 0, 0, 0), 1);
  ASSERT_EQ(Rectangle(pdf, 10, 10, 5, 5, fmFill), 1);
  Close();

  const Raster page = Render(path, TmpPath("drawing_shapes"));
  ASSERT_EQ(page.width, 595);
  ASSERT_EQ(page.height, 842);
  struct Probe {
    const char* what;
    double x, y;
    Pixel expected;
  };
  const Probe probes[] = {
      {"red square", 100, 750, {255, 0, 0}},
      {"left of the red square", 40, 750, {255, 255, 255}},
      {"gray circle", 300, 750, {128, 128, 128}},
      {"outside the circle's bounding corner", 265, 715, {255, 255, 255}},
      {"rotated green square centre", 100, 400, {0, 255, 0}},
      {"rotated square tip (beyond the unrotated corner)", 100, 438, {0, 255, 0}},
      {"unrotated corner that rotation moved away", 128, 428, {255, 255, 255}},
      {"inside the clip", 325, 375, {0, 0, 255}},
      {"blue square outside the clip", 270, 320, {255, 255, 255}},
      {"fill restored to red", 520, 370, {255, 0, 0}},
  };
  for (const Probe& p : probes) {
    const Pixel got = page.At(p.x, p.y);
    EXPECT_NEAR(got.r, p.expected.r, 6) << p.what;
    EXPECT_NEAR(got.g, p.expected.g, 6) << p.what;
    EXPECT_NEAR(got.b, p.expected.b, 6) << p.what;
  }
  // CMYK cyan renders with no red and full blue.
  const Pixel cyan = page.At(475, 750);
  EXPECT_LT(cyan.r, 60);
  EXPECT_GT(cyan.b, 200);

  const std::string content = PageContent(path);
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(CountOp(content, "q"), CountOp(content, "Q"));
  // Only the clip needs a save level of its own in the stream.
  EXPECT_EQ(CountOp(content, "q"), 1u) << content;
  EXPECT_NE(content.find("[6 3]0 d\n"), std::string::npos) << content;
  EXPECT_NE(content.find("[10 4 2 4]2 d\n"), std::string::npos) << content;
}

TEST_F(Drawing, StateOperatorsAreWrittenOnlyWhenTheStateChanges) {
  using namespace Tarvoni;
  Begin("drawing_redundant.pdf");
  ASSERT_EQ(SetFillColor(pdf, kRed), 1);
  ASSERT_EQ(Rectangle(pdf, 10, 10, 20, 20, fmFill), 1);
  ASSERT_EQ(SetFillColor(pdf, kRed), 1);  // the same colour again
  ASSERT_EQ(SetLineWidth(pdf, 1), 1);     // the initial width
  ASSERT_EQ(Rectangle(pdf, 40, 10, 20, 20, fmFill), 1);
  ASSERT_EQ(SetFillColor(pdf, 0), 1);     // black: the initial fill
  ASSERT_EQ(Rectangle(pdf, 70, 10, 20, 20, fmFill), 1);
  ASSERT_EQ(SetLineWidth(pdf, 2), 1);
  ASSERT_EQ(SetLineWidth(pdf, 2), 1);
  ASSERT_EQ(Rectangle(pdf, 100, 10, 20, 20, fmStroke), 1);
  ASSERT_EQ(Rectangle(pdf, 130, 10, 20, 20, fmStroke), 1);
  // A coordinate change: the point (0, 0) lands on (200, 200).
  ASSERT_EQ(TranslateCoords(pdf, 100, 100), 1);
  ASSERT_EQ(ScaleCoords(pdf, 2, 2), 1);
  ASSERT_EQ(Rectangle(pdf, 0, 0, 10, 10, fmStroke), 1);
  Close();
  const std::string content = PageContent(path);
  EXPECT_EQ(CountOp(content, "1 0 0 rg"), 1u) << content;
  EXPECT_EQ(CountOp(content, "0 g"), 1u) << content;
  EXPECT_EQ(content.find("1 w\n"), std::string::npos) << content;
  EXPECT_EQ(CountOp(content, "2 w"), 1u) << content;
  // The line width follows the scaled coordinates.
  EXPECT_EQ(CountOp(content, "4 w"), 1u) << content;
  EXPECT_NE(content.find("200 200 20 20 re\n"), std::string::npos) << content;
  EXPECT_EQ(content.find(" cm\n"), std::string::npos);
}

TEST_F(Drawing, RefusedCallsReportTheirErrorAndWriteNothing) {
  using namespace Tarvoni;
  // Without a page.
  EXPECT_LT(pdf->Rectangle(0, 0, 10, 10, fmFill), 0);
  EXPECT_NE(std::string(pdf->GetErrorMessage()).find("No open page"), std::string::npos);
  EXPECT_EQ(pdf->ResetLineDashPattern(), 0);
  Begin("drawing_refused.pdf");
  struct Case {
    const char* what;
    std::int32_t rc;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"LineTo without start point", pdf->LineTo(10, 10), "No start point"});
  EXPECT_EQ(pdf->MoveTo(10, 10), 0);
  cases.push_back({"StrokePath after only a move", pdf->StrokePath(), "No open path"});
  cases.push_back({"ClosePath(fmFill) on an empty path", pdf->ClosePath(fmFill), "No open path"});
  cases.push_back({"DrawCircle radius 0", pdf->DrawCircle(50, 50, 0, fmFill), "Radius must be greater zero"});
  cases.push_back({"RoundRect radius 0", pdf->RoundRect(0, 0, 50, 50, 0, fmFill), "Invalid value"});
  cases.push_back({"RoundRect radius above half the width", pdf->RoundRect(0, 0, 50, 80, 26, fmFill), "Invalid value"});
  cases.push_back({"DrawArc radius 0", pdf->DrawArc(50, 50, 0, 0, 90), "Invalid value"});
  cases.push_back({"SkewCoords 180", pdf->SkewCoords(180, 0, 0, 0), "Invalid value"});
  cases.push_back({"ScaleCoords 0", pdf->ScaleCoords(0, 1), "Invalid value"});
  cases.push_back({"negative dash", pdf->SetLineDashPattern("3 -2", 0), "Invalid value"});
  cases.push_back({"dash without numbers", pdf->SetLineDashPattern("x", 0), "Invalid value"});
  cases.push_back({"SetFillColorSpace 3", pdf->SetFillColorSpace(3), "Enum constant"});
  cases.push_back({"SetFillColorEx count", pdf->SetFillColorEx(reinterpret_cast<const std::uint8_t*>("ab"), 2), "Number of components"});
  for (const Case& c : cases) {
    EXPECT_LT(c.rc, 0) << c.what;
  }
  // Accepted edges.
  EXPECT_EQ(pdf->RoundRect(0, 0, 50, 80, 25, fmFill), 0);
  EXPECT_EQ(pdf->SkewCoords(45, 0, 0, 0), 0);
  EXPECT_EQ(pdf->DrawArc(50, 50, -20, 0, 90), 0);
  EXPECT_EQ(pdf->StrokePath(), 0);
  EXPECT_EQ(pdf->ClosePath(fmNoFill), 0);
  EXPECT_EQ(pdf->RestoreGraphicState(), 0);  // no save level: nothing happens
  Tarvoni::TPDFMatrix m{};
  EXPECT_EQ(pdf->GetMatrix(&m), 0);
  EXPECT_NE(m.b, 0.0);  // the skew is in the user matrix
  Close();
}

TEST_F(Drawing, DashPatternTextStopsAtTheFirstNonNumberAndScalesWithTheMatrix) {
  using namespace Tarvoni;
  Begin("drawing_dash.pdf");
  ASSERT_EQ(SetLineDashPattern(pdf, "3,2", 0), 1);
  ASSERT_EQ(Rectangle(pdf, 10, 10, 50, 50, fmStroke), 1);
  ASSERT_EQ(ScaleCoords(pdf, 2, 2), 1);
  ASSERT_EQ(SetLineDashPattern(pdf, "3 2", 1), 1);
  ASSERT_EQ(Rectangle(pdf, 10, 10, 50, 50, fmStroke), 1);
  Close();
  const std::string content = PageContent(path);
  EXPECT_NE(content.find("[3]0 d\n"), std::string::npos) << content;
  EXPECT_NE(content.find("[6 4]1 d\n"), std::string::npos) << content;
}

// A null dash array asks for a solid line, whatever count comes with it.
TEST_F(Drawing, DashValuesWithoutAnArrayGiveASolidLine) {
  using namespace Tarvoni;
  Begin("drawing_dash_cleared.pdf");
  const double dashes[] = {5, 3};
  ASSERT_EQ(SetLineDashPatternEx(pdf, dashes, 2, 1), 1);
  ASSERT_EQ(Rectangle(pdf, 10, 10, 50, 50, fmStroke), 1);
  ASSERT_EQ(SetLineDashPatternEx(pdf, nullptr, 3, 4), 1);
  ASSERT_EQ(Rectangle(pdf, 100, 10, 50, 50, fmStroke), 1);
  Close();
  const std::string content = PageContent(path);
  const std::size_t dashed = content.find("[5 3]1 d\n");
  ASSERT_NE(dashed, std::string::npos) << content;
  EXPECT_NE(content.find("[]0 d\n", dashed), std::string::npos) << content;
}

// A path ended without painting (ClosePath with fmNoFill) keeps its start
// point: the next line starts a new path there, and only that path is
// filled.
TEST_F(Drawing, APathEndedWithoutPaintingStartsAgainAtItsStartPoint) {
  using namespace Tarvoni;
  Begin("drawing_path_restart.pdf");
  ASSERT_EQ(MoveTo(pdf, 100, 100), 1);
  ASSERT_EQ(LineTo(pdf, 300, 100), 1);
  ASSERT_EQ(LineTo(pdf, 300, 300), 1);
  ASSERT_EQ(ClosePath(pdf, fmNoFill), 1);
  ASSERT_EQ(LineTo(pdf, 100, 300), 1);
  ASSERT_EQ(LineTo(pdf, 50, 200), 1);
  ASSERT_EQ(ClosePath(pdf, fmFill), 1);
  Close();
  EXPECT_NE(PageContent(path).find("100 100 m\n100 300 l\n50 200 l\nf\n"), std::string::npos) << PageContent(path);
  const Raster r = Render(path, TmpPath("drawing_path_restart"));
  ASSERT_GT(r.width, 0);
  const Pixel inside = r.At(90, 200), unpainted = r.At(250, 150);
  EXPECT_LT(inside.r + inside.g + inside.b, 30);
  EXPECT_GT(unpainted.r + unpainted.g + unpainted.b, 720);
}

// With gfRealTopDownCoords the coordinate changes act on the top-down
// system itself: it stays top-down, and the user matrix stays as it was.
TEST_F(Drawing, RealTopDownCoordinatesStayTopDown) {
  using namespace Tarvoni;
  constexpr std::uint32_t gfRealTopDownCoords = 2;
  Begin("drawing_real_top_down.pdf");
  ASSERT_EQ(SetPageCoords(pdf, 1), 1);
  SetGStateFlags(pdf, gfRealTopDownCoords, false);
  ASSERT_EQ(TranslateCoords(pdf, 100, 100), 1);
  ASSERT_EQ(Rectangle(pdf, 0, 0, 50, 50, fmFill), 1);  // 100..150 from the upper edge
  ASSERT_EQ(ScaleCoords(pdf, 2, 2), 1);
  // Scaled with the origin moved before: 400..440 from the left, 200..240
  // from the top.
  ASSERT_EQ(Rectangle(pdf, 100, 0, 20, 20, fmFill), 1);
  TPDFMatrix m{};
  ASSERT_EQ(GetMatrix(pdf, &m), 1);
  EXPECT_EQ(m.a, 1.0);
  EXPECT_EQ(m.x, 0.0);
  EXPECT_EQ(m.y, 0.0);
  EXPECT_EQ(GetPageCoords(pdf), 1);
  Close();
  const Raster r = Render(path, TmpPath("drawing_real_top_down"));
  ASSERT_GT(r.width, 0);
  const struct {
    double x, yFromTop;
    bool ink;
  } points[] = {{125, 125, true}, {420, 220, true}, {125, 842 - 125, false}, {320, 220, false}};
  for (const auto& p : points) {
    const Pixel px = r.At(p.x, 842 - p.yFromTop);
    EXPECT_EQ(px.r + px.g + px.b < 30, p.ink) << p.x << ", " << p.yFromTop;
  }
}

// The older ClosePath form (no flat entry of its own, reached through the
// interface) paints with the same operators as the newer one for every mode.
TEST_F(Drawing, OlderClosePathFormPaintsLikeTheNewerOne) {
  using namespace Tarvoni;
  Begin("drawing_close_forms.pdf");
  for (const std::int32_t mode : {fmFill, fmStroke, fmFillStroke, fmFillEvOdd}) {
    ASSERT_EQ(pdf->MoveTo(10, 10), 0);
    ASSERT_EQ(pdf->LineTo(50, 10), 0);
    ASSERT_EQ(pdf->LineTo(50, 50), 0);
    ASSERT_EQ(pdf->ClosePath(mode), 0);
    ASSERT_EQ(pdf->MoveTo(110, 10), 0);
    ASSERT_EQ(pdf->LineTo(150, 10), 0);
    ASSERT_EQ(pdf->LineTo(150, 50), 0);
    ASSERT_EQ(pdf->ClosePath(static_cast<TPathFillMode>(mode)), 0);
  }
  EXPECT_LT(pdf->ClosePath(static_cast<TPathFillMode>(fmFill)), 0);
  EXPECT_NE(std::string(pdf->GetErrorMessage()).find("No open path"), std::string::npos);
  Close();
  const std::string content = PageContent(path);
  for (const char* op : {"f", "s", "b", "f*"}) EXPECT_EQ(CountOp(content, op), 2u) << op << "\n" << content;
}

// An ellipse sweeps past the full turn (to 360.5 degrees) and a circle a
// hair past it: the arc ends after its fourth quarter curve, with no short
// piece for what is left; so do sweeps of several turns and of huge angles.
// Below a full turn, what is left after the quarters is the last piece.
TEST_F(Drawing, ArcsEndAfterTheirFourthQuarterCurve) {
  using namespace Tarvoni;
  struct Case {
    const char* what;
    std::int32_t (*draw)(IPDF* pdf);
    std::size_t moves, curves;
    bool atMost;
  } cases[] = {
      {"ellipse", [](IPDF* p) { return p->Ellipse(100, 100, 200, 100, fmFill); }, 1, 4, false},
      {"circle", [](IPDF* p) { return p->DrawCircle(300, 300, 50, fmFill); }, 1, 4, false},
      {"half arc", [](IPDF* p) { return p->DrawChord(300, 500, 100, 100, 0, 180, fmFill); }, 1, 2, false},
      {"quarter and a half", [](IPDF* p) { return p->DrawChord(300, 500, 100, 100, 0, 135, fmFill); }, 1, 2, false},
      {"two turns", [](IPDF* p) { return p->DrawChord(300, 500, 100, 100, 0, 720, fmFill); }, 1, 4, false},
      {"huge sweep", [](IPDF* p) { return p->DrawChord(300, 500, 100, 100, 0, 1e12, fmFill); }, 1, 4, false},
  };
  Begin("drawing_ellipse.pdf");
  bool first = true;
  for (const Case& c : cases) {
    if (!first) {
      ASSERT_EQ(pdf->Append(), 0) << c.what;
    }
    first = false;
    ASSERT_EQ(c.draw(pdf), 0) << c.what << pdf->GetErrorMessage();
    ASSERT_EQ(pdf->EndPage(), 0) << c.what;
  }
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1);
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  int page = 1;
  for (const Case& c : cases) {
    const std::string content = PageContent(path, page++);
    std::size_t moves = 0, curves = 0;
    for (std::size_t at = 0; (at = content.find('\n', at)) != std::string::npos; ++at) {
      if (at >= 2 && content.compare(at - 2, 2, " m") == 0) ++moves;
      if (at >= 2 && content.compare(at - 2, 2, " c") == 0) ++curves;
    }
    EXPECT_EQ(moves, c.moves) << c.what << "\n" << content;
    if (c.atMost) {
      EXPECT_LE(curves, c.curves) << c.what;
    } else {
      EXPECT_EQ(curves, c.curves) << c.what << "\n" << content;
    }
    EXPECT_NE(content.find("\nf\n"), std::string::npos) << c.what << "\n" << content;
  }
}

// A circular arc drawn clockwise; the direction is put back afterwards.
std::int32_t Clockwise(IPDF* pdf, double start, double end) {
  if (pdf->SetDrawDirection(1) != 0) return -1;
  const std::int32_t rc = pdf->DrawArc(100, 100, 50, start, end);
  pdf->SetDrawDirection(0);
  return rc;
}

// Sweeps of many turns and huge angles end after one turn of four quarter
// curves: a short path, never an endless one, and no undefined numbers.
TEST_F(Drawing, ArcsOfManyTurnsAndHugeAnglesEndAfterOneTurn) {
  using namespace Tarvoni;
  struct Case {
    const char* what;
    std::int32_t (*draw)(IPDF* pdf);
    std::size_t minCurves, maxCurves;
  } cases[] = {
      {"17 turns", [](IPDF* p) { return p->DrawArc(100, 100, 50, 0, 6120); }, 4, 4},
      {"16.25 turns", [](IPDF* p) { return p->DrawArc(100, 100, 50, 0, 5850); }, 4, 4},
      {"arc to 1e80", [](IPDF* p) { return p->DrawArc(100, 100, 50, 0, 1e80); }, 1, 4},
      {"arc to 2.5e100", [](IPDF* p) { return p->DrawArc(100, 100, 50, 0, 2.5e100); }, 1, 4},
      {"arc from -1e300", [](IPDF* p) { return p->DrawArc(100, 100, 50, -1e300, 90); }, 1, 4},
      {"elliptic arc to 1e300", [](IPDF* p) { return p->DrawArcEx(100, 100, 100, 60, 0, 1e300); }, 1, 4},
      {"elliptic arc to 2e300", [](IPDF* p) { return p->DrawArcEx(100, 100, 100, 60, 0, 2e300); }, 1, 4},
      {"elliptic arc to 1e120", [](IPDF* p) { return p->DrawArcEx(100, 100, 100, 60, 0, 1e120); }, 1, 4},
      {"chord to 1e300", [](IPDF* p) { return p->DrawChord(100, 100, 100, 60, 0, 1e300, fmNoFill); }, 1, 4},
      {"clockwise 17 turns", [](IPDF* p) { return Clockwise(p, 0, -6120); }, 4, 4},
      {"clockwise to 1e300", [](IPDF* p) { return Clockwise(p, 0, 1e300); }, 1, 4},
      {"clockwise from 1e300", [](IPDF* p) { return Clockwise(p, 1e300, 0); }, 1, 4},
      {"clockwise from -3e200", [](IPDF* p) { return Clockwise(p, -3e200, 45); }, 1, 4},
  };
  Begin("drawing_many_turns.pdf");
  bool first = true;
  for (const Case& c : cases) {
    if (!first) {
      ASSERT_EQ(pdf->Append(), 0) << c.what;
    }
    first = false;
    ASSERT_EQ(pdf->MoveTo(100, 100), 0);
    ASSERT_EQ(c.draw(pdf), 0) << c.what << pdf->GetErrorMessage();
    ASSERT_EQ(pdf->StrokePath(), 0) << c.what;
    ASSERT_EQ(pdf->EndPage(), 0) << c.what;
  }
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1);
  std::string out;
  ASSERT_TRUE(QpdfCheck(path, &out)) << out;
  int page = 1;
  for (const Case& c : cases) {
    const std::string content = PageContent(path, page++);
    std::size_t curves = 0;
    for (std::size_t at = 0; (at = content.find('\n', at)) != std::string::npos; ++at)
      if (at >= 2 && content.compare(at - 2, 2, " c") == 0) ++curves;
    EXPECT_GE(curves, c.minCurves) << c.what << "\n" << content;
    EXPECT_LE(curves, c.maxCurves) << c.what << "\n" << content;
    EXPECT_EQ(content.find("nan"), std::string::npos) << c.what << "\n" << content;
  }
}

// An ExtGState with the fill and stroke alpha 0.5.
std::int32_t HalfAlpha(IPDF* pdf) {
  Tarvoni::TPDFExtGState v;
  Tarvoni::CPDF::InitExtGState(v);
  v.FillAlpha = v.StrokeAlpha = 0.5f;
  return pdf->CreateExtGState(&v);
}

// Setting an ExtGState while a path is being built keeps the path: it is
// painted after the "gs", with the new state.
TEST_F(Drawing, ExtGStateSetWhileAPathIsBuiltKeepsThePath) {
  using namespace Tarvoni;
  Begin("drawing_gs_path.pdf");
  const std::int32_t half = HalfAlpha(pdf);
  ASSERT_GE(half, 0);
  ASSERT_EQ(pdf->MoveTo(10, 10), 0);
  ASSERT_EQ(pdf->LineTo(100, 10), 0);
  ASSERT_EQ(pdf->LineTo(100, 100), 0);
  ASSERT_EQ(pdf->SetExtGState(half), 0);
  EXPECT_EQ(pdf->StrokePath(), 0) << pdf->GetErrorMessage();
  Close();
  const std::string content = PageContent(path);
  const std::size_t gs = content.find(" gs\n");
  const std::size_t line = content.find("10 10 m\n100 10 l\n100 100 l\nS\n");
  ASSERT_NE(gs, std::string::npos) << content;
  ASSERT_NE(line, std::string::npos) << content;
  EXPECT_LT(gs, line) << content;
}

// The ExtGState stays current when the page ends: whatever paints on the
// next page writes its "gs" there first (and lists it in that page's
// resources), so that a fill, a stroke and a shading all come out half
// transparent.
TEST_F(Drawing, CurrentExtGStateIsWrittenOnTheNextPageBeforeWhatPaints) {
  using namespace Tarvoni;
  Begin("drawing_gs_pages.pdf");
  const std::int32_t half = HalfAlpha(pdf);
  ASSERT_GE(half, 0);
  ASSERT_EQ(pdf->SetExtGState(half), 0);
  ASSERT_EQ(pdf->Rectangle(10, 10, 20, 20, fmFill), 0);
  const std::int32_t shading = pdf->CreateAxialShading(0, 0, 595, 0, 0.5, kRed, kRed, false, false);
  ASSERT_GE(shading, 0);
  // A red template drawn without any ExtGState of its own.
  const std::int32_t tpl = pdf->BeginTemplate(200, 200);
  ASSERT_GE(tpl, 0);
  ASSERT_EQ(pdf->SetFillColor(kRed), 0);
  ASSERT_EQ(pdf->Rectangle(0, 0, 200, 200, fmFill), 0);
  ASSERT_EQ(pdf->EndTemplate(), 0);
  struct Case {
    const char* what;
    std::int32_t (*paint)(IPDF* pdf, std::int32_t shading, std::int32_t tpl);
    const char* op;     // the painting operator's line
    double x, y;        // a point it paints
    bool black;         // what it paints is black, else red
  } cases[] = {
      {"fill", [](IPDF* p, std::int32_t, std::int32_t) { return p->Rectangle(100, 100, 200, 200, fmFill); },
       "\nf\n", 200, 200, false},
      {"stroke", [](IPDF* p, std::int32_t, std::int32_t) { return p->Rectangle(100, 100, 200, 200, fmStroke); },
       "\ns\n", 100, 200, false},
      {"shading", [](IPDF* p, std::int32_t sh, std::int32_t) { return p->ApplyShading(sh); }, " sh\n", 200, 200, false},
      {"template", [](IPDF* p, std::int32_t, std::int32_t t) { return p->PlaceTemplate(t, 100, 100, 0, 0); },
       " Do\n", 200, 200, false},
      {"image",
       [](IPDF* p, std::int32_t, std::int32_t) {
         const std::vector<std::uint8_t> black(2 * 8, 0);  // rows padded to four bytes
         p->SetCompressionFilter(0);  // Flate: exact samples
         return p->InsertRawImage(black.data(), 24, 0, 2, 2, 100, 100, 200, 200);
       },
       " Do\n", 200, 200, true},
  };
  const int count = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
  for (const Case& c : cases) {
    ASSERT_EQ(pdf->EndPage(), 0);
    ASSERT_EQ(pdf->Append(), 0);
    // A new page starts with black and a width of 1 again.
    ASSERT_EQ(pdf->SetFillColor(kRed), 0);
    ASSERT_EQ(pdf->SetStrokeColor(kRed), 0);
    ASSERT_EQ(pdf->SetLineWidth(40), 0);
    ASSERT_GE(c.paint(pdf, shading, tpl), 0) << c.what << ": " << pdf->GetErrorMessage();
  }
  Close();
  for (int i = 0; i < count; ++i) {
    const Case& c = cases[i];
    const std::string content = PageContent(path, i + 2);
    const std::size_t gs = content.find(" gs\n");
    EXPECT_NE(gs, std::string::npos) << c.what << "\n" << content;
    EXPECT_LT(gs, content.find(c.op)) << c.what << "\n" << content;
    const Raster r = Render(path, TmpPath("drawing_gs_pages"), i + 2);
    ASSERT_GT(r.width, 0);
    const Pixel p = r.At(c.x, c.y);
    // Half over white.
    if (c.black) {
      EXPECT_NEAR(p.r, 128, 8) << c.what;
    } else {
      EXPECT_GT(p.r, 240) << c.what;
    }
    EXPECT_NEAR(p.g, 128, 8) << c.what;
    EXPECT_NEAR(p.b, 128, 8) << c.what;
  }
}

} // namespace

}  // namespace drawing_test
