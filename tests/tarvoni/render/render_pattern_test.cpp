// Tiling patterns (coloured and uncoloured, filled and stroked, skewed,
// nested) and mesh shadings (free-form, lattice, Coons and tensor patches)
// of imported pages, rendered by the engine and by mutool: the pictures
// must agree. Hostile patterns render with a clear log message and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "imported_render.h"
#include "test_build.h"

namespace render_pattern_test {

using imported_render::Stream;

// Steps and cells of 12-unit multiples land on whole pixels at 72 dpi,
// where the renderers agree closely; at 150 dpi the page scale differs by a
// fraction of a pixel and every hard tile edge may move by one pixel, so
// less is asked there. Edges of rotated cells (painted tile by tile) and of
// mesh pieces are anti-aliased differently: those cases accept less.
struct PatternCase {
  const char* name;
  double minimum;
  std::string content;
  std::string resources;
  std::vector<ReaderTest::TObject> objects;
};

std::string Hex(const std::vector<int>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (int b : bytes) {
    out += digits[(b >> 4) & 15];
    out += digits[b & 15];
    out += ' ';
  }
  return out + ">";
}

std::string Tiling(int paintType, const std::string& box, double step, const std::string& content,
                   const std::string& extra = "") {
  return Stream("/PatternType 1 /PaintType " + std::to_string(paintType) + " /TilingType 1 /BBox " + box +
                    " /XStep " + std::to_string(step) + " /YStep " + std::to_string(step) + " " + extra,
                content);
}

// The four corners of a patch on a 160 x 160 square, its sides bent, in
// the order of the mesh data (p00 p01 p02 p03 p13 p23 p33 p32 p31 p30 p20
// p10), bytes as coordinates.
std::vector<int> PatchBoundary() {
  return {20, 20, 10, 70, 30, 130, 20, 180, 70, 170, 130, 190, 180, 180, 190, 130, 170, 70, 180, 20, 130, 30, 70, 10};
}

std::vector<PatternCase> Cases() {
  const std::string checker = "1 0 0 rg 0 0 12 12 re f 0 0 1 rg 12 12 12 12 re f 0 0.5 0 rg 2 14 8 8 re f";
  const std::string meshDecode = "/Decode [0 255 0 255 0 1 0 1 0 1]";
  std::vector<int> coons = {0};
  for (int v : PatchBoundary()) coons.push_back(v);
  for (int t : {0, 90, 170, 255}) coons.push_back(t);
  std::vector<int> tensor = {0};
  for (int v : PatchBoundary()) tensor.push_back(v);
  for (int v : {60, 60, 60, 140, 140, 140, 140, 60}) tensor.push_back(v);
  for (int c : {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}) tensor.push_back(c);
  return {
      {"tiling_fill", 30, "/Pattern cs /P0 scn 12 12 168 168 re f", "/Pattern << /P0 5 0 R >>",
       {{5, Tiling(1, "[0 0 24 24]", 24, checker)}}},
      {"tiling_matrix", 30, "/Pattern cs /P0 scn 24 24 144 144 re f", "/Pattern << /P0 5 0 R >>",
       {{5, Tiling(1, "[0 0 24 24]", 36, checker, "/Matrix [2 0 0 2 12 0]")}}},
      // Uncoloured cells without colour operators of their own.
      {"tiling_uncoloured", 30,
       "/Pattern cs /P0 scn 24 24 144 144 re f q /Cs1 cs 0 0.6 0 /P1 scn 48 48 96 72 re f Q",
       "/Pattern << /P0 5 0 R /P1 6 0 R >> /ColorSpace << /Cs1 [/Pattern /DeviceRGB] >>",
       {{5, Tiling(1, "[0 0 24 24]", 24, checker)}, {6, Tiling(2, "[0 0 12 12]", 12, "0 0 6 6 re f 6 6 4 4 re f")}}},
      {"tiling_stroke", 28, "/Pattern CS /P0 SCN 14 w 30 30 m 170 100 l 30 170 l S", "/Pattern << /P0 5 0 R >>",
       {{5, Tiling(1, "[0 0 24 24]", 24, checker)}}},
      {"tiling_rotated", 15, "/Pattern cs /P0 scn 10 10 180 180 re f", "/Pattern << /P0 5 0 R >>",
       {{5, Tiling(1, "[0 0 24 24]", 24, checker, "/Matrix [0.8 0.6 -0.6 0.8 100 0]")}}},
      // Filled tile by tile, then stroked: the stroke keeps its path.
      {"tiling_rotated_fill_stroke", 15, "/Pattern cs /P0 scn 0 0 0 RG 8 w 20 20 160 160 re B",
       "/Pattern << /P0 5 0 R >>", {{5, Tiling(1, "[0 0 24 24]", 24, checker, "/Matrix [0.8 0.6 -0.6 0.8 100 0]")}}},
      {"tiling_nested", 30, "/Pattern cs /P0 scn 0 0 192 192 re f", "/Pattern << /P0 5 0 R >>",
       {{5, Tiling(1, "[0 0 48 48]", 48, "/Pattern cs /P1 scn 0 0 36 36 re f 0 0 0 RG 2 w 0 0 m 48 48 l S",
                   "/Resources << /Pattern << /P1 6 0 R >> >>")},
        {6, Tiling(1, "[0 0 24 24]", 24, checker)}}},
      {"shading_stroke", 30, "/Pattern CS /P0 SCN 16 w 30 30 m 170 100 l 30 170 l S", "/Pattern << /P0 5 0 R >>",
       {{5, "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 200] "
            "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>"}}},
      {"mesh_free_form", 22, "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, Stream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 " +
                       meshDecode + " /Filter /ASCIIHexDecode",
                   Hex({0, 20, 20, 255, 0, 0, 0, 180, 30, 0, 255, 0, 0, 100, 180, 0, 0, 255, 1, 190, 190, 255, 255, 0}))}}},
      {"mesh_lattice", 22, "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, Stream("/ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /VerticesPerRow 3 " +
                       meshDecode + " /Filter /ASCIIHexDecode",
                   Hex({20, 20, 255, 0, 0, 100, 30, 0, 255, 0, 180, 20, 0, 0, 255,
                        20, 180, 255, 255, 0, 100, 170, 0, 255, 255, 180, 180, 255, 0, 255}))}}},
      {"mesh_coons_function", 22, "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, Stream("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
                   "/Decode [0 255 0 255 0 1] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0 1] /N 1 >> "
                   "/Filter /ASCIIHexDecode",
                   Hex(coons))}}},
      // An image mask (an 8 x 8 checkerboard stencil) painted with a tiling
      // pattern: the pattern shows through the stencil.
      {"stencil_with_pattern", 22, "/Pattern cs /P0 scn q 160 0 0 160 20 20 cm /Im0 Do Q",
       "/Pattern << /P0 5 0 R >> /XObject << /Im0 6 0 R >>",
       {{5, Tiling(1, "[0 0 24 24]", 24, checker)},
        {6, Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1 "
                   "/Filter /ASCIIHexDecode",
                   "AA 55 AA 55 AA 55 AA 55>")}}},
      {"mesh_tensor", 22, "/Sh0 sh", "/Shading << /Sh0 5 0 R >>",
       {{5, Stream("/ShadingType 7 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 " +
                       meshDecode + " /Filter /ASCIIHexDecode",
                   Hex(tensor))}}},
  };
}

TEST(RenderPatterns, EachPatternAndMeshAgreesWithMutool) {
  for (const PatternCase& c : Cases()) {
    const std::string file = engineobj_test::TmpPath(std::string("render_pattern_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(c.content, c.resources, c.objects));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    for (int dpi : {72, 150}) {
      const std::string tag = std::string("render_pattern_") + c.name + "_" + std::to_string(dpi);
      std::string log;
      const render_compare::Picture ours = imported_render::RenderImported(file, tag, dpi, &log);
      const double psnr = render_compare::PSNR(ours, render_compare::MutoolPage(file, 1, dpi));
      std::printf("%-22s %3d dpi PSNR %6.2f\n", c.name, dpi, psnr);
      EXPECT_GE(psnr, dpi == 72 ? c.minimum : std::min(c.minimum, 20.0)) << c.name << " at " << dpi << " dpi: " << log;
    }
  }
}

// Patterns that paint themselves, have no steps, huge cells or more tiles
// than can be painted (cells of a thousandth of a pixel, thousands of
// millions of them): each page renders and ends soon, and a pattern left
// out says why in the log.
TEST(RenderPatterns, HostilePatternsEndWithAMessage) {
  struct Hostile {
    const char* name;
    std::string pattern;
    const char* message;
  };
  const std::vector<Hostile> cases = {
      {"recursive", Tiling(1, "[0 0 20 20]", 20, "/Pattern cs /P0 scn 0 0 15 15 re f", "/Resources << /Pattern << /P0 5 0 R >> >>"),
       "paints itself"},
      // No steps: nothing to paint, nothing to say.
      {"zero_step", Tiling(1, "[0 0 20 20]", 0, "0 0 10 10 re f"), nullptr},
      {"huge_cell", Tiling(1, "[0 0 1000000000 1000000000]", 1e9, "0 0 10 10 re f 0 0 m 1000000000 1000000000 l S"),
       nullptr},
      {"too_many_tiles", Tiling(1, "[0 0 0.001 0.001]", 0.001, "0 0 0.0005 0.0005 re f", "/Matrix [0.5 0.5 -0.5 0.5 0 0]"),
       "too many tiles"},
  };
  for (const Hostile& h : cases) {
    const std::string file = engineobj_test::TmpPath(std::string("render_pattern_hostile_") + h.name + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile("/Pattern cs /P0 scn 0 0 200 200 re f",
                                                                 "/Pattern << /P0 5 0 R >>", {{5, h.pattern}}));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << h.name;
    std::string log;
    const auto start = std::chrono::steady_clock::now();
    const render_compare::Picture ours = imported_render::RenderImported(file, std::string("hostile_") + h.name, 72, &log);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(ours.width, 200) << h.name;
    EXPECT_LT(seconds, test_build::TimeLimit(20)) << h.name;
    if (h.message) {
      EXPECT_NE(log.find(h.message), std::string::npos) << h.name << ": " << log;
    }
  }
}

}  // namespace render_pattern_test
