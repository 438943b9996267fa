// A host program that draws through TarvoniZVK: every shape with several
// line styles and dash patterns, gray, RGB and CMYK colours, coordinate
// changes and clipping. The file is checked with qpdf and rendered with
// pdftoppm to read pixels at chosen points.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document_fixture.h"

namespace drawing_host_test {

namespace {

using simhost::Object;

constexpr std::int32_t fmFill = 3, fmStroke = 4, fmFillStroke = 5, fmFillEvOdd = 6, fmNoFill = 10;
constexpr std::int32_t cmEvenOdd = 0, cmWinding = 1;
constexpr std::int32_t csRGB = 0, csCMYK = 1, csGray = 2;

struct Pixel {
  int r, g, b;
};

// A page rendered at 72 dpi: one pixel per point, y counted upwards.
struct Raster {
  int width = 0, height = 0;
  std::string data;
  Pixel At(double x, double yUp) const {
    const int px = int(x), py = height - 1 - int(yUp);
    const std::size_t i = (std::size_t(py) * std::size_t(width) + std::size_t(px)) * 3;
    if (i + 2 >= data.size()) return {-1, -1, -1};
    return {(unsigned char)data[i], (unsigned char)data[i + 1], (unsigned char)data[i + 2]};
  }
};

class DrawingHost : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  bool Do(const char* method) { return host.Call<bool>(doc, method); }
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  Raster Render(const std::string& pdf) {
    const std::string stem = pdf + "_page";
    std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "' >/dev/null 2>&1").c_str());
    Raster r;
    const std::string bytes = ReadFile(stem + ".ppm");
    std::size_t pos = 0;
    auto next = [&]() {
      while (pos < bytes.size() && std::isspace((unsigned char)bytes[pos])) ++pos;
      const std::size_t start = pos;
      while (pos < bytes.size() && !std::isspace((unsigned char)bytes[pos])) ++pos;
      return bytes.substr(start, pos - start);
    };
    if (next() != "P6") return r;
    r.width = std::atoi(next().c_str());
    r.height = std::atoi(next().c_str());
    next();
    r.data = bytes.substr(pos + 1);
    return r;
  }
};

TEST_F(DrawingHost, EveryShapeStyleColourTransformAndClipRendersWhereExpected) {
  const std::string path = TempPath("shapes.pdf");
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(Do("Append"));

  // RGB: a red filled rectangle with a blue dashed outline.
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0x0000FF)));
  ASSERT_TRUE(Do("SetStrokeColor", std::int32_t(0xFF0000)));
  ASSERT_TRUE(Do("SetLineWidth", 4.0));
  ASSERT_TRUE(Do("SetLineDashPattern", Text("8 4"), std::int32_t(0)));
  ASSERT_TRUE(Do("Rectangle", 40.0, 700.0, 100.0, 100.0, fmFillStroke));
  ASSERT_TRUE(Do("ResetLineDashPattern"));
  // Gray: a circle and an ellipse.
  ASSERT_TRUE(Do("SetFillColorSpace", csGray));
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(64)));
  ASSERT_TRUE(Do("DrawCircle", 220.0, 750.0, 40.0, fmFill));
  ASSERT_TRUE(Do("Ellipse", 280.0, 710.0, 120.0, 80.0, fmFill));
  // CMYK: a yellow rounded rectangle and a pie with round caps and joins.
  ASSERT_TRUE(Do("SetFillColorSpace", csCMYK));
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0x0000FF00)));
  ASSERT_TRUE(Do("RoundRect", 420.0, 700.0, 140.0, 100.0, 20.0, fmFill));
  ASSERT_TRUE(Do("SetStrokeColorSpace", csCMYK));
  ASSERT_TRUE(Do("SetStrokeColor", std::int32_t(0x00FF0000)));
  ASSERT_TRUE(Do("SetLineCapStyle", std::int32_t(1)));
  ASSERT_TRUE(Do("SetLineJoinStyle", std::int32_t(1)));
  ASSERT_TRUE(Do("SetLineWidth", 2.0));
  ASSERT_TRUE(Do("DrawPie", 100.0, 580.0, 120.0, 120.0, 0.0, 270.0, fmFillStroke));
  ASSERT_TRUE(Do("RoundRectEx", 200.0, 530.0, 120.0, 100.0, 30.0, 15.0, fmStroke));
  ASSERT_TRUE(Do("DrawChord", 420.0, 580.0, 120.0, 80.0, 30.0, 210.0, fmFillEvOdd));
  ASSERT_TRUE(Do("SetLineDashPattern", Text("2 3 6 3"), std::int32_t(1)));
  ASSERT_TRUE(Do("Triangle", 480.0, 450.0, 560.0, 450.0, 520.0, 520.0, fmStroke));
  ASSERT_TRUE(Do("ResetLineDashPattern"));
  // Open paths.
  ASSERT_TRUE(Do("MoveTo", 40.0, 400.0));
  ASSERT_TRUE(Do("LineTo", 200.0, 420.0));
  ASSERT_TRUE(Do("DrawArc", 260.0, 420.0, 40.0, 180.0, 0.0));
  ASSERT_TRUE(Do("ClosePath", fmStroke));
  ASSERT_TRUE(Do("DrawArcEx", 380.0, 420.0, 80.0, 40.0, 0.0, 180.0));
  ASSERT_TRUE(Do("ClosePath", fmStroke));

  // A green square rotated by 45 degrees about (120, 250), in a save level.
  ASSERT_TRUE(Do("SetFillColorSpace", csRGB));
  ASSERT_TRUE(Do("SaveGraphicState"));
  ASSERT_TRUE(Do("TranslateCoords", 120.0, 250.0));
  ASSERT_TRUE(Do("RotateCoords", 45.0, 0.0, 0.0));
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0x00FF00)));
  ASSERT_TRUE(Do("Rectangle", -30.0, -30.0, 60.0, 60.0, fmFill));
  ASSERT_TRUE(Do("RestoreGraphicState"));
  // Scaled and skewed, through a matrix object.
  ASSERT_TRUE(Do("SaveGraphicState"));
  Object* m = host.NewInstance("TarvoniMatrixZVK");
  ASSERT_NE(m, nullptr);
  auto* md = static_cast<double*>(host.InstanceData(m, "TarvoniMatrixZVK"));
  const double scale[6] = {2, 0, 0, 2, 250, 200};
  for (int i = 0; i < 6; ++i) md[i] = scale[i];
  ASSERT_TRUE(Do("SetMatrix", m));
  host.Unlock(m);
  ASSERT_TRUE(Do("ScaleCoords", 1.0, 1.0));
  ASSERT_TRUE(Do("SkewCoords", 10.0, 0.0, 0.0, 0.0));
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0xFF00FF)));
  ASSERT_TRUE(Do("Rectangle", 0.0, 0.0, 20.0, 20.0, fmFill));
  ASSERT_TRUE(Do("RestoreGraphicState"));
  // An even-odd clip to a ring hides the middle of a large blue square.
  ASSERT_TRUE(Do("SaveGraphicState"));
  ASSERT_TRUE(Do("DrawCircle", 450.0, 250.0, 60.0, fmNoFill));
  ASSERT_TRUE(Do("DrawCircle", 450.0, 250.0, 30.0, fmNoFill));
  ASSERT_TRUE(Do("ClipPath", cmEvenOdd, fmNoFill));
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0xFF0000)));
  ASSERT_TRUE(Do("Rectangle", 350.0, 150.0, 200.0, 200.0, fmFill));
  ASSERT_TRUE(Do("RestoreGraphicState"));
  // After the restore nothing is clipped any more.
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0x0000FF)));
  ASSERT_TRUE(Do("Rectangle", 40.0, 60.0, 60.0, 60.0, fmFill));
  // A winding clip whose inside stays empty writes nothing.
  ASSERT_TRUE(Do("SaveGraphicState"));
  ASSERT_TRUE(Do("Rectangle", 200.0, 60.0, 50.0, 50.0, fmNoFill));
  ASSERT_TRUE(Do("ClipPath", cmWinding, fmNoFill));
  ASSERT_TRUE(Do("RestoreGraphicState"));
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));

  EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
  const Raster page = Render(path);
  ASSERT_EQ(page.width, 595);
  ASSERT_EQ(page.height, 842);
  struct Probe {
    const char* what;
    double x, y;
    Pixel expected;
  } probes[] = {
      {"red rectangle", 90, 750, {255, 0, 0}},
      {"left of the red rectangle", 30, 750, {255, 255, 255}},
      {"gray circle", 220, 750, {64, 64, 64}},
      {"outside the circle's corner", 186, 716, {255, 255, 255}},
      {"gray ellipse", 340, 750, {64, 64, 64}},
      {"rotated square centre", 120, 250, {0, 255, 0}},
      {"rotated square tip", 120, 288, {0, 255, 0}},
      {"unrotated corner moved away", 148, 278, {255, 255, 255}},
      {"scaled square", 265, 215, {255, 0, 255}},
      {"inside the clip ring", 450, 295, {0, 0, 255}},
      {"hole of the clip ring", 450, 250, {255, 255, 255}},
      {"outside the clip ring", 370, 170, {255, 255, 255}},
      {"square after the restore", 70, 90, {255, 0, 0}},
  };
  for (const Probe& p : probes) {
    const Pixel got = page.At(p.x, p.y);
    EXPECT_NEAR(got.r, p.expected.r, 8) << p.what;
    EXPECT_NEAR(got.g, p.expected.g, 8) << p.what;
    EXPECT_NEAR(got.b, p.expected.b, 8) << p.what;
  }
  // CMYK yellow: no blue, full red and green.
  const Pixel yellow = page.At(490, 750);
  EXPECT_GT(yellow.r, 200);
  EXPECT_GT(yellow.g, 200);
  EXPECT_LT(yellow.b, 60);
}

TEST_F(DrawingHost, MatrixObjectsAndTraceLabels) {
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(Do("Append"));
  ASSERT_TRUE(Do("ScaleCoords", 2.0, 3.0));
  // A nil variable receives a new matrix object.
  Object* m = nullptr;
  ASSERT_TRUE(host.Call<bool>(doc, "GetMatrix", &m));
  ASSERT_NE(m, nullptr);
  const auto* md = static_cast<const double*>(host.InstanceData(m, "TarvoniMatrixZVK"));
  EXPECT_EQ(md[0], 2.0);
  EXPECT_EQ(md[3], 3.0);
  // An existing object is filled again, not replaced.
  Object* same = m;
  ASSERT_TRUE(Do("TranslateCoords", 10.0, 0.0));
  ASSERT_TRUE(host.Call<bool>(doc, "GetMatrix", &m));
  EXPECT_EQ(m, same);
  EXPECT_EQ(md[4], 20.0);
  host.Unlock(m);
  // A nil matrix is an all-zero one; the engine takes it.
  EXPECT_TRUE(Do("SetMatrix", static_cast<Object*>(nullptr)));
  EXPECT_FALSE(Do("SetOpacity", 1.5));
  EXPECT_TRUE(Do("SetOpacity", 0.0));
  EXPECT_EQ(host.Call<double>(doc, "GetOpacity"), 0.0);
  ASSERT_TRUE(Do("SetMiterLimit", 0.5));
  EXPECT_EQ(host.Call<double>(doc, "GetMiterLimit"), 1.0);
  ASSERT_TRUE(Do("SetDrawDirection", std::int32_t(1)));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetDrawDirection"), 1);
  host.Call<void>(doc, "SetGStateFlags", std::int32_t(1), true);
  EXPECT_TRUE(Do("SetLineDashPattern", static_cast<simhost::String*>(nullptr), std::int32_t(3)));
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));
  SetTraceFile("");
  const std::string text = ReadFile(trace);
  EXPECT_NE(text.find("ScaleCoords\n\tx: 2.000000\n\ty: 3.000000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SetGStateFlags\n\tFlags: 1\n\treset: true\n"), std::string::npos) << text;
  const std::size_t flags = text.find("SetGStateFlags\n");
  ASSERT_NE(flags, std::string::npos);
  // Neither the flags setter nor a dash setter without a pattern traces a result.
  const std::size_t dash = text.find("\nSetLineDashPattern\n", flags);
  const std::size_t end = text.find("\nEndPage\n", flags);
  ASSERT_NE(dash, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text.substr(flags, end - flags).find("Result"), std::string::npos) << text;
}

// ParamArray components: one byte each (the low byte of every element), at
// most 32, in the order of the current colour space; an absent, empty or
// longer list sets nothing.
TEST_F(DrawingHost, ComponentColoursFromParamArrays) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(Do("Append"));
  ASSERT_TRUE(Do("SetColorSpace", csRGB));
  const auto array = [&](std::vector<std::int32_t> values) {
    Object* a = host.NewArray(simhost::arraytype::kInteger, std::int64_t(values.size()) - 1);
    for (std::size_t i = 0; i < values.size(); ++i)
      *static_cast<std::int32_t*>(host.ArrayElement(a, std::int64_t(i))) = values[i];
    return a;
  };
  const std::uint32_t before = 0x00332211;  // bytes 0x11, 0x22, 0x33
  struct Case {
    const char* name;
    std::vector<std::int32_t> values;
    bool absent;
    bool accepted;
    std::uint32_t packed;
  } cases[] = {
      {"three components", {1, 2, 3}, false, true, 0x00030201},
      {"low bytes count", {300, 0, -1}, false, true, 0x00FF002C},
      {"empty list", {}, false, false, before},
      {"no list", {}, true, false, before},
      {"more than 32", std::vector<std::int32_t>(33, 7), false, false, before},
      {"wrong count for the colour space", {9, 9}, false, false, before},
  };
  for (const char* method : {"SetFillColorEx", "SetStrokeColorEx"}) {
    const std::string getter = std::string(method) == "SetFillColorEx" ? "GetFillColor" : "GetStrokeColor";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(method) + ": " + c.name);
      Object* reset = array({0x11, 0x22, 0x33});
      ASSERT_TRUE(Do(method, reset));
      host.Unlock(reset);
      Object* values = c.absent ? nullptr : array(c.values);
      EXPECT_EQ(Do(method, values), c.accepted);
      EXPECT_FALSE(host.HasPendingException());
      EXPECT_EQ(std::uint32_t(host.Call<std::int32_t>(doc, getter)), c.packed);
      if (values) host.Unlock(values);
    }
  }
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));
}

} // namespace

}  // namespace drawing_host_test
