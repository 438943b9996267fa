// A host program that draws through TarvoniZVK with templates, nested
// templates, hatch and tiling patterns, an ExtGState with opacity, a
// transparency group used as a soft mask, and Bezier paths. The file is
// checked with qpdf and rendered with pdftoppm to read pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document_fixture.h"

namespace template_pattern_host_test {

namespace {

using simhost::Object;

constexpr std::int32_t fmFill = 3;

struct Pixel {
  int r, g, b;
};

struct Raster {
  int width = 0, height = 0;
  std::string data;
  Pixel At(double x, double yUp) const {
    const int px = int(x), py = height - 1 - int(yUp);
    const std::size_t i = (std::size_t(py) * std::size_t(width) + std::size_t(px)) * 3;
    if (px < 0 || py < 0 || i + 2 >= data.size()) return {-1, -1, -1};
    return {(unsigned char)data[i], (unsigned char)data[i + 1], (unsigned char)data[i + 2]};
  }
};

bool Near(const Pixel& p, int r, int g, int b, int tolerance = 8) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

class TemplatePatternHost : public DocumentTest {
 protected:
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  template <class... A>
  std::int32_t Int(const char* method, A... args) {
    return host.Call<std::int32_t>(doc, method, args...);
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

TEST_F(TemplatePatternHost, DrawsWithTemplatesPatternsGroupsAndExtGStates) {
  const std::string path = TempPath("templates.pdf");
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);

  // A red 100 x 50 template and one that holds it twice, made before the page.
  const std::int32_t red = Int("BeginTemplate(Width as double, Height as double) as integer", 100.0, 50.0);
  ASSERT_EQ(red, 0);
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0x0000FF)));
  ASSERT_TRUE(Do("Rectangle", 0.0, 0.0, 100.0, 50.0, fmFill));
  ASSERT_TRUE(Do("EndTemplate"));
  const std::int32_t pair = Int("BeginTemplate(Width as double, Height as double) as integer", 200.0, 100.0);
  ASSERT_EQ(pair, 1);
  ASSERT_TRUE(Do("PlaceTemplate", red, 0.0, 0.0, 0.0, 0.0));
  ASSERT_TRUE(Do("PlaceTemplate", red, 100.0, 50.0, 0.0, 0.0));
  ASSERT_TRUE(Do("EndTemplate"));
  EXPECT_EQ(host.Call<double>(doc, "GetTemplWidth", pair), 200.0);
  EXPECT_EQ(host.Call<double>(doc, "GetTemplHeight", pair), 100.0);
  EXPECT_FALSE(Do("EndTemplate"));  // none open

  ASSERT_TRUE(Do("AutoTemplate", red, 450.0, 20.0, 0.0, 0.0));
  ASSERT_TRUE(Do("Append"));
  ASSERT_TRUE(Do("ClearAutoTemplates"));
  ASSERT_TRUE(Do("PlaceTemplateEx", pair, 50.0, 600.0, 0.0, 0.0));

  // A cross hatch on yellow, lines 16 apart and 6 wide.
  const std::int32_t hatch = Int("CreateStdPattern", std::int32_t(4), 6.0, 16.0, std::int32_t(0), std::int32_t(0x00FFFF));
  ASSERT_GE(hatch, 0);
  ASSERT_TRUE(Do("ApplyPattern", hatch, std::int32_t(0), std::int32_t(0)));
  ASSERT_TRUE(Do("Rectangle", 300.0, 600.0, 128.0, 128.0, fmFill));

  // A tiling pattern drawn like a template: a blue square in a 20 x 20 cell.
  const std::int32_t tile = Int("BeginPattern", std::int32_t(0), std::int32_t(1), 20.0, 20.0);
  ASSERT_GE(tile, 0);
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0xFF0000)));
  ASSERT_TRUE(Do("Rectangle", 0.0, 0.0, 10.0, 10.0, fmFill));
  ASSERT_TRUE(Do("EndPattern"));
  ASSERT_TRUE(Do("ApplyPattern", tile, std::int32_t(0), std::int32_t(0)));
  ASSERT_TRUE(Do("Rectangle", 40.0, 400.0, 100.0, 100.0, fmFill));

  // Half-opaque green over black through an ExtGState record.
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0)));
  ASSERT_TRUE(Do("Rectangle", 300.0, 400.0, 100.0, 100.0, fmFill));
  Object* gs = host.NewInstance("TarvoniExtGStateZVK");
  ASSERT_NE(gs, nullptr);
  ASSERT_TRUE(host.SetProperty(gs, "FillAlpha", 0.5));
  const std::int32_t half = Int("CreateExtGState", gs);
  ASSERT_GE(half, 0);
  ASSERT_TRUE(Do("SaveGraphicState"));
  ASSERT_TRUE(Do("SetExtGState", half));
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0x00FF00)));
  ASSERT_TRUE(Do("Rectangle", 300.0, 400.0, 100.0, 100.0, fmFill));
  ASSERT_TRUE(Do("RestoreGraphicState"));

  // A luminosity soft mask from a group: white lets the red through on the
  // left, black hides it on the right.
  const std::int32_t group = Int("BeginTransparencyGroup", 0.0, 200.0, 595.0, 300.0, true, false, std::int32_t(2),
                                 std::int32_t(0));
  ASSERT_GE(group, 0);
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0xFFFFFF)));
  ASSERT_TRUE(Do("Rectangle", 0.0, 200.0, 297.0, 100.0, fmFill));
  ASSERT_TRUE(Do("EndTemplate"));
  const std::intptr_t mask = host.Call<std::intptr_t>(doc, "CreateSoftMask", std::uint32_t(group), std::int32_t(1),
                                                      std::uint32_t(0));
  ASSERT_NE(mask, 0);
  Object* masked = host.NewInstance("TarvoniExtGStateZVK");
  ASSERT_TRUE(host.SetProperty(masked, "SoftMask", std::int64_t(mask)));
  const std::int32_t maskState = Int("CreateExtGState", masked);
  ASSERT_GE(maskState, 0);
  ASSERT_TRUE(Do("SaveGraphicState"));
  ASSERT_TRUE(Do("SetExtGState", maskState));
  ASSERT_TRUE(Do("SetFillColor", std::int32_t(0x0000FF)));
  ASSERT_TRUE(Do("Rectangle", 0.0, 200.0, 595.0, 100.0, fmFill));
  ASSERT_TRUE(Do("RestoreGraphicState"));

  // A closed Bezier outline.
  ASSERT_TRUE(Do("SetStrokeColor", std::int32_t(0)));
  ASSERT_TRUE(Do("MoveTo", 400.0, 100.0));
  ASSERT_TRUE(Do("Bezier_1_2_3", 450.0, 150.0, 500.0, 50.0, 550.0, 100.0));
  ASSERT_TRUE(Do("Bezier_1_3", 500.0, 150.0, 450.0, 100.0));
  ASSERT_TRUE(Do("Bezier_2_3", 420.0, 80.0, 400.0, 100.0));
  ASSERT_TRUE(Do("StrokePath"));

  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));
  host.Unlock(gs);
  host.Unlock(masked);

  std::string out;
  FILE* p = popen(("qpdf --check '" + path + "' 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;

  const Raster r = Render(path);
  ASSERT_GT(r.width, 0);
  EXPECT_TRUE(Near(r.At(460, 30), 255, 0, 0));      // placed automatically
  EXPECT_TRUE(Near(r.At(60, 610), 255, 0, 0));      // first copy in the pair
  EXPECT_TRUE(Near(r.At(160, 660), 255, 0, 0));     // second copy
  EXPECT_TRUE(Near(r.At(160, 610), 255, 255, 255)); // between them
  // Hatch lines at x, y = 16k + 8 from the page origin.
  EXPECT_TRUE(Near(r.At(320.5, 624.5), 255, 255, 0, 40));  // a gap, yellow
  EXPECT_TRUE(Near(r.At(320.5, 616.5), 0, 0, 0, 40));      // a line
  EXPECT_TRUE(Near(r.At(45, 405), 0, 0, 255));      // tile square
  EXPECT_TRUE(Near(r.At(55, 415), 255, 255, 255));  // tile gap
  EXPECT_TRUE(Near(r.At(350, 450), 0, 128, 0, 10)); // half green over black
  EXPECT_TRUE(Near(r.At(100, 250), 255, 0, 0));     // soft mask white: painted
  EXPECT_TRUE(Near(r.At(450, 250), 255, 255, 255)); // soft mask black: hidden
}

// The soft mask comes back as an Integer and its trace line is that integer.
TEST_F(TemplatePatternHost, SoftMaskResultIsTracedAsTheReturnedInteger) {
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(Do("Append"));
  const std::int32_t group = Int("BeginTransparencyGroup", 0.0, 0.0, 100.0, 100.0, true, false, std::int32_t(2),
                                 std::int32_t(0));
  ASSERT_GE(group, 0);
  ASSERT_TRUE(Do("EndTemplate"));
  const std::intptr_t mask = host.Call<std::intptr_t>(doc, "CreateSoftMask", std::uint32_t(group), std::int32_t(0),
                                                      std::uint32_t(0));
  ASSERT_NE(mask, 0);
  SetTraceFile("");
  const std::string expected = "CreateSoftMask\n\tTranspGroup: " + std::to_string(group) +
                               "\n\tMaskType: 0\n\tBackColor: 0\n\tResult: " +
                               std::to_string(static_cast<long long>(mask)) + "\n";
  const std::string text = ReadFile(trace);
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

} // namespace

}  // namespace template_pattern_host_test
