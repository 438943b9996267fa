// Forms, pattern fills and pattern-filled stencil masks of imported pages
// rendered into a caller's buffer: what is painted, and what the page
// statistics count. Forms that cannot be visible are skipped whole, every
// transparency group opens a layer, a knockout group that is not isolated
// draws aliased, an error in a soft mask's group ends the content, shading
// patterns count as shadings, cached pattern cells land on whole pixels and
// count as layers, and a stencil filled with a pattern paints only where
// its unit square meets the clip and counts its layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imported_render.h"
#include "tarvoni/api/pdf_render_types.h"
#include "tarvoni/render/render_options.h"
#include "tarvoni/render/renderer.h"

namespace render_forms_patterns_stencils_test {

using imported_render::Stream;

constexpr std::uint32_t kSize = 200;

struct Rendered {
  std::int32_t rc = -1;
  Tarvoni::TRasterImageRecord stats;
  std::vector<std::uint8_t> pixels;
  std::string log;
  const std::uint8_t* Pixel(std::uint32_t x, std::uint32_t y) const { return &pixels[(std::size_t(y) * kSize + x) * 3]; }
  bool IsWhite(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = Pixel(x, y);
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  }
};

// Writes a one-page file (checked by qpdf) and renders its page, imported,
// into an RGB buffer of the page's size at 72 dpi.
Rendered Render(const std::string& name, const std::string& content, const std::string& resources,
                const std::vector<ReaderTest::TObject>& objects, std::string* path = nullptr) {
  Rendered out;
  const std::string file = engineobj_test::TmpPath("render_fps_" + name + ".pdf");
  engineobj_test::WriteFile(file, imported_render::OnePageFile(content, resources, objects));
  EXPECT_TRUE(engineobj_test::QpdfCheck(file)) << name;
  if (path) *path = file;
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  EXPECT_EQ(pdf.OpenImportFileA(file.c_str(), 0, ""), 0) << name;
  pdf.ImportPDFFile(1, 1, 1);
  pdf.CloseImportFile();
  out.pixels.assign(std::size_t(kSize) * kSize * 3, 0x55);
  Tarvoni::CRenderer* r = pdf.CreateRasterizer(nullptr, out.pixels.data(), kSize, kSize, kSize * 3, 2);
  EXPECT_NE(r, nullptr) << name;
  if (!r) return out;
  out.stats.Flags = 0;
  out.stats.InitWhite = 1;
  out.stats.DefScale = 0;
  out.rc = pdf.RenderPage(pdf.GetPageObject(1), r, &out.stats);
  for (std::int32_t i = 0; i < pdf.GetErrLogMessageCount(); ++i) {
    Tarvoni::TErrLogRecord e{};
    e.StructSize = sizeof e;
    pdf.GetErrLogMessage(i, &e);
    out.log += std::string(e.Message ? e.Message : "") + "|" + (e.SrcFile ? e.SrcFile : "") + "\n";
  }
  delete r;
  return out;
}

std::string Form(const std::string& extra, const std::string& content) {
  return Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] " + extra, content);
}

// A form whose box lies outside the clip is not interpreted: its operators
// are not counted and it draws nothing; a visible one is.
TEST(RenderForms, AFormOutsideTheClipIsSkippedWhole) {
  struct Case {
    const char* name;
    const char* matrix;
    std::int32_t paths;
  };
  const Case cases[] = {{"inside", "1 0 0 1 20 20", 2}, {"outside", "1 0 0 1 300 300", 1}, {"left", "1 0 0 1 -150 0", 1}};
  for (const Case& c : cases) {
    const Rendered r = Render(std::string("form_") + c.name,
                              std::string("q ") + c.matrix + " cm /F Do Q 0 0 1 rg 0 0 10 10 re f", "/XObject << /F 5 0 R >>",
                              {{5, Form("", "1 0 0 rg 0 0 50 50 re f")}});
    EXPECT_EQ(r.rc, 0) << c.name;
    EXPECT_EQ(r.stats.NumPaths, c.paths) << c.name;
    EXPECT_EQ(r.stats.NumRectangles, c.paths) << c.name;
    // The page's own square after the form is drawn either way.
    EXPECT_EQ(r.Pixel(5, 195)[2], 255) << c.name;
    EXPECT_EQ(r.Pixel(5, 195)[0], 0) << c.name;
  }
}

// Every form with transparency-group attributes opens a layer (counted as
// a soft mask), also one painted opaque in Normal mode; the picture stays
// the one mutool draws.
TEST(RenderForms, EveryTransparencyGroupOpensALayer) {
  std::string file;
  const Rendered r = Render("group_plain", "0 1 0 rg 0 0 200 100 re f q 1 0 0 1 50 50 cm /F Do Q", "/XObject << /F 5 0 R >>",
                            {{5, Form("/Group << /S /Transparency >>", "1 0 0 rg 0 0 100 100 re f")}}, &file);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.stats.NumSoftMasks, 1);
  const rendered_page::Raster mutool = render_compare::MutoolPage(file, 1, 72);
  ASSERT_EQ(mutool.width, int(kSize));
  for (std::uint32_t y : {20u, 100u, 180u})
    for (std::uint32_t x : {20u, 100u, 180u})
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(r.Pixel(x, y)[k], std::uint8_t(mutool.data[(std::size_t(y) * kSize + x) * 3 + k]), 2) << x << "," << y;
}

// On 1-bit output too a group is composited as a whole: inside the group a
// white rectangle covers part of a black one, so under a group alpha of 0.5
// that part stays white while the rest of the black one is dithered half
// black (painted object by object, the white rectangle at half alpha would
// leave the dithered black beneath it).
TEST(RenderForms, AGroupOnOneBitOutputTakesItsAlphaAsAWhole) {
  const std::string file = engineobj_test::TmpPath("render_fps_onebit_group.pdf");
  const std::string form = Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>",
                                  "0 g 0 0 120 200 re f 1 g 80 0 120 200 re f");
  engineobj_test::WriteFile(file, imported_render::OnePageFile("/G gs /F Do", "/XObject << /F 5 0 R >> /ExtGState << /G 6 0 R >>",
                                                                  {{5, form}, {6, "<< /ca 0.5 /CA 0.5 >>"}}));
  ASSERT_TRUE(engineobj_test::QpdfCheck(file));
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.OpenImportFileA(file.c_str(), 0, ""), 0);
  pdf.ImportPDFFile(1, 1, 1);
  pdf.CloseImportFile();
  constexpr std::uint32_t kStride = kSize / 8;
  std::vector<std::uint8_t> bits(std::size_t(kSize) * kStride, 0);
  Tarvoni::CRenderer* r = pdf.CreateRasterizer(nullptr, bits.data(), kSize, kSize, kStride, 0);
  ASSERT_NE(r, nullptr);
  Tarvoni::TRasterImageRecord stats{};
  stats.InitWhite = 1;
  EXPECT_EQ(pdf.RenderPage(pdf.GetPageObject(1), r, &stats), 0);
  delete r;
  auto blackShare = [&](std::uint32_t x0, std::uint32_t x1) {
    std::uint32_t black = 0, all = 0;
    for (std::uint32_t y = 10; y < 190; ++y)
      for (std::uint32_t x = x0; x < x1; ++x, ++all)
        if (!(bits[std::size_t(y) * kStride + (x >> 3)] & (0x80u >> (x & 7)))) ++black;
    return double(black) / all;
  };
  EXPECT_NEAR(blackShare(10, 70), 0.5, 0.05);
  EXPECT_EQ(blackShare(85, 115), 0.0);
}

// A knockout group that is not isolated is drawn without anti-aliasing:
// the edge of a rectangle through the middle of a pixel column leaves that
// column black or white, not gray. An isolated knockout group keeps
// anti-aliasing, and after the group the page draws anti-aliased again.
TEST(RenderForms, AKnockoutGroupThatIsNotIsolatedDrawsAliased) {
  const struct {
    const char* name;
    const char* group;
    bool aliased;
  } cases[] = {{"knockout", "/Group << /S /Transparency /K true >>", true},
               {"isolated_knockout", "/Group << /S /Transparency /K true /I true >>", false},
               {"plain", "/Group << /S /Transparency >>", false}};
  for (const auto& c : cases) {
    const Rendered r = Render(std::string("knockout_aa_") + c.name, "/F Do 0 g 10.5 150 30 20 re f",
                              "/XObject << /F 5 0 R >>", {{5, Form(c.group, "0 g 10.5 10 30 30 re f")}});
    EXPECT_EQ(r.rc, 0) << c.name;
    const int edge = r.Pixel(10, 175)[0];
    if (c.aliased) {
      EXPECT_TRUE(edge == 0 || edge == 255) << c.name << ": " << edge;
    } else {
      EXPECT_NEAR(edge, 127, 3) << c.name;
    }
    EXPECT_NEAR(r.Pixel(10, 40)[0], 127, 3) << c.name;
  }
}

// An error in the content of a soft mask's group is logged by the renderer
// and ends the page's content as the same error in the page's own content
// does: no mask is put in force and nothing after it is painted.
TEST(RenderSoftMasks, AnErrorOfTheMaskGroupIsLoggedAndEndsTheContent) {
  const std::string group = Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>",
                                   "1 g 0 0 100 200 re f W");
  const Rendered r = Render("mask_group_error", "/S gs 0 g 0 0 200 200 re f", "/ExtGState << /S 5 0 R >>",
                            {{5, "<< /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>"}, {6, group}});
  EXPECT_EQ(static_cast<std::uint32_t>(r.rc), 0xF7FFFF1Au);
  EXPECT_NE(r.log.find("Content stream contains undefined operators!|source/quelmir/qlm_rasterizer"), std::string::npos)
      << r.log;
  EXPECT_TRUE(r.IsWhite(50, 100));
  EXPECT_TRUE(r.IsWhite(150, 100));
}

// A soft mask opens a layer, counted, only when its group is a
// transparency group that can reach the clip; a group outside the clip
// leaves the backdrop's luminosity as the mask everywhere.
TEST(RenderSoftMasks, OnlyAVisibleMaskGroupIsCounted) {
  struct Case {
    const char* name;
    const char* group;
    const char* box;
    std::int32_t masks;
    bool painted;
  };
  const Case cases[] = {{"visible", "/Group << /S /Transparency >>", "[0 0 200 200]", 1, true},
                        {"outside", "/Group << /S /Transparency >>", "[300 300 400 400]", 0, true},
                        {"no_group", "", "[0 0 200 200]", 0, true}};
  for (const Case& c : cases) {
    const std::string group = Stream(std::string("/Type /XObject /Subtype /Form /BBox ") + c.box + " " + c.group,
                                     "1 g 0 0 400 400 re f");
    const Rendered r = Render(std::string("mask_") + c.name, "/S gs 1 0 0 rg 50 50 100 100 re f", "/ExtGState << /S 5 0 R >>",
                              {{5, "<< /SMask << /Type /Mask /S /Luminosity /G 6 0 R /BC [1] >> >>"}, {6, group}});
    EXPECT_EQ(r.rc, 0) << c.name;
    EXPECT_EQ(r.stats.NumSoftMasks, c.masks) << c.name;
    EXPECT_EQ(!r.IsWhite(100, 100), c.painted) << c.name;
  }
}

std::string Shading() {
  return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1] "
         "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
}

std::string Tile(const std::string& box, const std::string& step, const std::string& content) {
  return Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox " + box + " /XStep " + step +
                    " /YStep " + step + " /Resources << >>",
                content);
}

// Shading patterns count as patterns and as shadings, tiling patterns as
// patterns, a tiling pattern without steps not at all (and without a word
// in the log); a shading pattern without a shading says so in the log and
// paints nothing.
TEST(RenderPatterns, PatternFillsAreCountedByKind) {
  struct Case {
    const char* name;
    std::string pattern;
    std::int32_t patterns, shadings;
    bool painted;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"shading_fill", "<< /Type /Pattern /PatternType 2 /Shading " + Shading() + " >>", 1, 1, true, nullptr},
      {"shading_missing", "<< /Type /Pattern /PatternType 2 >>", 0, 0, false,
       "Damaged shading pattern found!|source/quelmir/qlm_rasterizer"},
      {"tiling", Tile("[0 0 10 10]", "20", "1 0 0 rg 0 0 10 10 re f"), 1, 0, true, nullptr},
      {"tiling_no_step", Tile("[0 0 10 10]", "0", "1 0 0 rg 0 0 10 10 re f"), 0, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    const Rendered r = Render(std::string("count_") + c.name, "0 1 0 rg /Pattern cs /P0 scn 50 50 100 100 re f",
                              "/Pattern << /P0 5 0 R >>", {{5, c.pattern}});
    EXPECT_EQ(r.rc, 0) << c.name;
    EXPECT_EQ(r.stats.NumPatterns, c.patterns) << c.name;
    EXPECT_EQ(r.stats.NumShadings, c.shadings) << c.name;
    EXPECT_EQ(!r.IsWhite(62, 138), c.painted) << c.name;
    if (c.message) {
      EXPECT_NE(r.log.find(c.message), std::string::npos) << c.name << ": " << r.log;
    } else {
      EXPECT_EQ(r.log.find("tiling pattern"), std::string::npos) << c.name << ": " << r.log;
    }
  }
}

// A tiling pattern painted from a cached cell draws the cell into a layer
// of its own, counted with the page's layers once per cell drawn; one
// painted tile by tile opens none.
TEST(RenderPatterns, ACachedCellCountsItsLayer) {
  const struct {
    const char* name;
    const char* content;
    std::string tile;
    std::int32_t layers;
  } cases[] = {
      {"cached", "/Pattern cs /P0 scn 0 0 200 200 re f", Tile("[0 0 4 4]", "5", "0 0 1 rg 0 0 4 4 re f"), 1},
      {"cached_twice", "/Pattern cs /P0 scn 0 0 200 100 re f 0 100 200 100 re f",
       Tile("[0 0 4 4]", "5", "0 0 1 rg 0 0 4 4 re f"), 1},
      {"tile_by_tile", "/Pattern cs /P0 scn 50 50 100 100 re f", Tile("[0 0 10 10]", "20", "0 0 1 rg 0 0 10 10 re f"),
       0},
  };
  for (const auto& c : cases) {
    const Rendered r = Render(std::string("cell_layer_") + c.name, c.content, "/Pattern << /P0 5 0 R >>", {{5, c.tile}});
    EXPECT_EQ(r.rc, 0) << c.name;
    EXPECT_EQ(r.stats.NumPatterns, c.name == std::string("cached_twice") ? 2 : 1) << c.name;
    EXPECT_EQ(r.stats.NumSoftMasks, c.layers) << c.name;
  }
}

std::string TurnedTile(const std::string& box, const std::string& step, const std::string& matrix,
                       const std::string& content) {
  return Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox " + box + " /XStep " + step +
                    " /YStep " + step + " /Matrix [" + matrix + "] /Resources << >>",
                content);
}

// A tiling pattern's cell is cached when it is at most 512 pixels each way
// on the device and at least twenty steps of pattern space cross the
// visible area one way or the other, whether the pattern matrix turns the
// cell or not; the cached cell is drawn enlarged to whole pixels, while
// cells drawn tile by tile keep their partly covered edges. A pattern
// needing more tiles than are drawn one by one is painted from a cached
// cell too: every tile shows, none is dropped.
TEST(RenderPatterns, CellsAreCachedByTheStepsOfPatternSpaceTurnedOrNot) {
  struct Probe {
    std::uint32_t x, y;
    int low, high;
  };
  struct Case {
    const char* name;
    std::string pattern;
    std::vector<Probe> probes;
    double meanLow, meanHigh;  // the page's mean grey
  };
  const std::vector<Case> cases = {
      // A fine hatch turned by 45 degrees: a 2.8-pixel cell, 100 steps across.
      {"turned_hatch", TurnedTile("[0 0 1 1]", "1", "1.414 1.414 -1.414 1.414 0 0", "0 0 0.5 1 re f"), {}, 64, 192},
      // 100 steps of pattern space, 5 on the device: a 10.5-pixel cell is
      // cached, drawn 11 pixels wide.
      {"cached_enlarged", TurnedTile("[0 0 1.05 1.05]", "2", "10 0 0 10 0 0", "0 0 1.05 1.05 re f"),
       {{10, 195, 0, 0}, {11, 195, 255, 255}}, 0, 255},
      // 5 steps of pattern space, 80 on the device: drawn tile by tile, the
      // third column of a 2.5-pixel cell half covered.
      {"tile_by_tile", TurnedTile("[0 0 25 25]", "40", "0.1 0 0 0.1 0 0", "0 0 25 25 re f"),
       {{1, 198, 0, 0}, {2, 198, 100, 155}, {3, 198, 255, 255}}, 0, 255},
      // A thin cell of 100.1 x 1.1 pixels is drawn 101 x 2 pixels: its
      // 10-pixel dash stays 10 pixels long (one ratio for both ways would
      // stretch it to 18).
      {"thin_cell",
       Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100.1 1.1] /XStep 100.1 /YStep 4 "
              "/Resources << >>",
              "0 0 10 1.1 re f"),
       {{5, 199, 0, 0}, {9, 199, 0, 0}, {11, 199, 255, 255}, {14, 199, 255, 255}}, 0, 255},
      // 5 steps of pattern space but 10000 tiles: one-pixel cells (20 units
      // at 0.05, a hair above one pixel in single precision) every two
      // pixels, a quarter of the page.
      {"many_tiles", TurnedTile("[0 0 20 20]", "40", "0.05 0 0 0.05 0 0", "0 0 20 20 re f"),
       {{0, 199, 0, 0}, {1, 199, 255, 255}, {198, 1, 0, 0}, {199, 0, 255, 255}}, 190, 193},
  };
  for (const Case& c : cases) {
    const Rendered r = Render(std::string("cache_rule_") + c.name, "/Pattern cs /P0 scn 0 0 200 200 re f",
                              "/Pattern << /P0 5 0 R >>", {{5, c.pattern}});
    EXPECT_EQ(r.rc, 0) << c.name;
    EXPECT_EQ(r.stats.NumPatterns, 1) << c.name;
    EXPECT_EQ(r.log.find("tiling pattern"), std::string::npos) << c.name << ": " << r.log;
    for (const Probe& p : c.probes) {
      EXPECT_GE(r.Pixel(p.x, p.y)[0], p.low) << c.name << " at " << p.x << "," << p.y;
      EXPECT_LE(r.Pixel(p.x, p.y)[0], p.high) << c.name << " at " << p.x << "," << p.y;
    }
    double sum = 0;
    for (std::uint32_t y = 0; y < kSize; ++y)
      for (std::uint32_t x = 0; x < kSize; ++x) sum += r.Pixel(x, y)[0];
    const double mean = sum / (kSize * kSize);
    EXPECT_GE(mean, c.meanLow) << c.name;
    EXPECT_LE(mean, c.meanHigh) << c.name;
  }
}

// A shading pattern paints under its own /ExtGState: at half its alpha a
// black shading lets half the white page through, also on a page taken
// over as a form (whose resources stay copies of the file's). A soft mask
// in that state does not take the path away from the stroke of B.
TEST(RenderPatterns, AShadingPatternPaintsUnderItsOwnGraphicsState) {
  const std::string black = "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /Function "
                            "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] /N 1 >> >>";
  const std::string group = Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>",
                                   "1 g 0 0 200 200 re f");
  struct Case {
    const char* name;
    const char* content;
    std::string state;
    int inside, border;
  };
  const std::vector<Case> cases = {
      {"half_alpha", "/Pattern cs /P0 scn 0 0 200 200 re f", "<< /ca 0.5 >>", 127, 127},
      {"soft_mask_fill_stroke", "/Pattern cs /P0 scn 0 G 10 w 50 50 100 100 re B",
       "<< /ca 0.5 /SMask << /S /Luminosity /G 6 0 R >> >>", 127, 0},
  };
  for (const Case& c : cases) {
    std::string file;
    const Rendered r = Render(std::string("shading_state_") + c.name, c.content, "/Pattern << /P0 5 0 R >>",
                              {{5, "<< /Type /Pattern /PatternType 2 /Shading " + black + " /ExtGState " + c.state + " >>"},
                               {6, group}},
                              &file);
    EXPECT_EQ(r.rc, 0) << c.name;
    EXPECT_NEAR(r.Pixel(100, 100)[0], c.inside, 1) << c.name;
    EXPECT_NEAR(r.Pixel(50, 100)[0], c.border, 1) << c.name;
    // The page as a form of another page.
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr), 0);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
    const std::int32_t form = Tarvoni::ImportPage(pdf, 1);
    ASSERT_GE(form, 0) << Tarvoni::GetErrorMessage(pdf);
    ASSERT_GE(Tarvoni::PlaceTemplate(pdf, form, 0, 0, 0, 0), 0) << Tarvoni::GetErrorMessage(pdf);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
    const std::string png = engineobj_test::TmpPath(std::string("render_fps_shading_state_form_") + c.name + ".png");
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
    Tarvoni::DeletePDF(pdf);
    const render_compare::Picture page = render_compare::ReadPNG(png);
    ASSERT_GE(page.height, int(kSize)) << c.name;
    // The form lies at the page's lower left corner.
    const std::size_t row = std::size_t(page.height - 100) * std::size_t(page.width);
    EXPECT_NEAR(page.data[(row + 100) * std::size_t(page.channels)], c.inside, 1) << c.name << " as a form";
    EXPECT_NEAR(page.data[(row + 50) * std::size_t(page.channels)], c.border, 1) << c.name << " as a form";
  }
}

// Shadings of types the renderer does not know paint nothing and still
// count; the only message is the reader's.
TEST(RenderShadings, UnknownShadingTypesCountWithTheReadersMessageOnly) {
  for (const char* type : {"0", "8"}) {
    std::string shading = Shading();
    shading.replace(shading.find("/ShadingType 2"), 14, std::string("/ShadingType ") + type);
    const Rendered r = Render(std::string("shading_type_") + type, "/S0 sh", "/Shading << /S0 5 0 R >>", {{5, shading}});
    EXPECT_EQ(r.rc, 0) << type;
    EXPECT_EQ(r.stats.NumShadings, 1) << type;
    EXPECT_TRUE(r.IsWhite(100, 100)) << type;
    EXPECT_NE(r.log.find("Skipped unknown shading type!"), std::string::npos) << type << ": " << r.log;
    EXPECT_EQ(r.log.find("not rendered"), std::string::npos) << type << ": " << r.log;
  }
}

// A cell of 5.5 units repeated every 7.3 units across the page is cached,
// drawn enlarged to 6 x 6 pixels and copied to whole-pixel positions: no
// pixel is partly covered, and every tile is 6 pixels wide.
TEST(RenderPatterns, CachedCellsLandOnWholePixels) {
  const Rendered r = Render("cell_fraction", "/Pattern cs /P0 scn 0 0 200 200 re f", "/Pattern << /P0 5 0 R >>",
                            {{5, Tile("[0 0 5.5 5.5]", "7.3", "0 0 1 rg 0 0 5.5 5.5 re f")}});
  EXPECT_EQ(r.rc, 0);
  int partial = 0, covered = 0;
  for (std::uint32_t y = 0; y < kSize; ++y)
    for (std::uint32_t x = 0; x < kSize; ++x) {
      const int red = r.Pixel(x, y)[0];
      partial += red > 0 && red < 255;
      covered += red == 0;
    }
  EXPECT_EQ(partial, 0);
  // 27 or 28 tiles of 6 x 6 pixels each way.
  EXPECT_GE(covered, 27 * 27 * 36);
  EXPECT_LE(covered, 28 * 28 * 36);
}

// A stencil mask filled with a pattern: the pattern fills the image's unit
// square built of a move and three lines; outside the clip nothing is
// painted and nothing counted, and what follows is drawn.
TEST(RenderStencils, APatternStencilPaintsOnlyWhereItsSquareMeetsTheClip) {
  const std::string stencil = Stream(
      "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1", std::string(8, '\x0F'));
  const std::string tile = Tile("[0 0 4 4]", "4", "0 1 0 rg 0 0 4 4 re f");
  struct Case {
    const char* name;
    const char* place;
    std::int32_t patterns, images;
  };
  const Case cases[] = {{"inside", "100 0 0 100 50 50", 1, 1}, {"outside", "100 0 0 100 300 300", 0, 1}};
  for (const Case& c : cases) {
    const Rendered r = Render(std::string("stencil_") + c.name,
                              std::string("/Pattern cs /P scn q ") + c.place + " cm /I Do Q 1 0 0 rg 0 0 20 20 re f",
                              "/XObject << /I 5 0 R >> /Pattern << /P 6 0 R >>", {{5, stencil}, {6, tile}});
    EXPECT_EQ(r.rc, 0) << c.name;
    EXPECT_EQ(r.stats.NumPatterns, c.patterns) << c.name;
    EXPECT_EQ(r.stats.NumImages, c.images) << c.name;
    EXPECT_EQ(r.stats.NumLineTo, c.patterns ? 3 : 0) << c.name;
    EXPECT_EQ(r.stats.NumRectangles, 1) << c.name;
    // The red square after the stencil.
    EXPECT_EQ(r.Pixel(10, 190)[0], 255) << c.name;
    EXPECT_EQ(r.Pixel(10, 190)[1], 0) << c.name;
  }
}

// The stencil's coverage is drawn into a layer of its own, counted with the
// page's layers: one more than the same pattern filling a rectangle.
TEST(RenderStencils, APatternStencilCountsItsLayer) {
  const std::string stencil = Stream(
      "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1", std::string(8, '\x0F'));
  const std::string tile = Tile("[0 0 4 4]", "4", "0 1 0 rg 0 0 4 4 re f");
  const std::string resources = "/XObject << /I 5 0 R >> /Pattern << /P 6 0 R >>";
  const Rendered fill = Render("stencil_layer_fill", "/Pattern cs /P scn 50 50 100 100 re f", resources,
                               {{5, stencil}, {6, tile}});
  const Rendered masked = Render("stencil_layer_stencil", "/Pattern cs /P scn q 100 0 0 100 50 50 cm /I Do Q", resources,
                                 {{5, stencil}, {6, tile}});
  EXPECT_EQ(fill.rc, 0);
  EXPECT_EQ(masked.rc, 0);
  EXPECT_EQ(masked.stats.NumSoftMasks, fill.stats.NumSoftMasks + 1);
  // The pattern shows through the stencil's painted left half only.
  EXPECT_FALSE(masked.IsWhite(75, 100));
  EXPECT_TRUE(masked.IsWhite(125, 100));
}

// A pattern-filled stencil under a soft mask is painted through both: the
// mask of the graphics state applies to it as to any other painting.
TEST(RenderStencils, APatternStencilIsPaintedThroughTheSoftMaskInForce) {
  const std::string stencil = Stream(
      "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1", std::string(8, '\x0F'));
  const std::string tile = Tile("[0 0 4 4]", "4", "0 1 0 rg 0 0 4 4 re f");
  const std::string group = Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >>",
                                   "0.5 g 0 0 200 200 re f");
  const Rendered r = Render("stencil_under_mask", "/M gs /Pattern cs /P scn q 100 0 0 100 50 50 cm /I Do Q",
                            "/XObject << /I 5 0 R >> /Pattern << /P 6 0 R >> /ExtGState << /M 7 0 R >>",
                            {{5, stencil}, {6, tile}, {7, "<< /SMask << /Type /Mask /S /Luminosity /G 8 0 R >> >>"},
                             {8, group}});
  EXPECT_EQ(r.rc, 0);
  // Half the green of the pattern over white where the stencil paints.
  EXPECT_NEAR(r.Pixel(75, 100)[0], 127, 2);
  EXPECT_EQ(r.Pixel(75, 100)[1], 255);
  EXPECT_NEAR(r.Pixel(75, 100)[2], 127, 2);
  EXPECT_TRUE(r.IsWhite(125, 100));
}

}  // namespace render_forms_patterns_stencils_test
