// The renderer's current path and its text: where a segment starts after a
// paint, how text records and glyphs are counted, text drawn in fill and
// stroke with one colour, pattern text and clipping by text that shows
// nothing, and the host updates that paths, glyphs and images ask for.
// Pages are imported and rendered into a caller's buffer so that
// the statistics of the rendering can be read with the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imported_render.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/api/pdf_render_types.h"

namespace renderer_paths_test {

constexpr std::int32_t pxfRGB = 2;
constexpr std::uint32_t kSize = 200;
const char* const kHelvetica = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";

struct TRendered {
  std::vector<std::uint8_t> Pixels;  // RGB, top row first
  Tarvoni::TRasterImageRecord Stats;
  // The rectangles the host was told to update, in order.
  std::vector<std::array<std::int32_t, 4>> Updates;
  // The pixel at (x, y) of the page, y counted from the bottom as in PDF.
  const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const {
    return Pixels.data() + (std::size_t(kSize - 1 - y) * kSize + x) * 3;
  }
};

std::int32_t NoteUpdate(void* user, std::int32_t* rect) {
  static_cast<TRendered*>(user)->Updates.push_back({rect[0], rect[1], rect[2], rect[3]});
  return 0;
}

// Page 1 of a 200 x 200 file with the content and resources given, imported
// and rendered at 72 dpi on white; with a path count, the host updates are
// recorded.
TRendered Render(const std::string& tag, const std::string& content, const std::string& resources = "",
                 const std::vector<ReaderTest::TObject>& others = {}, std::int32_t updateOnPathCount = -1,
                 float updateOnImageCoverage = 0) {
  TRendered out;
  const std::string file = engineobj_test::TmpPath("renderer_paths_" + tag + ".pdf");
  engineobj_test::WriteFile(file, imported_render::OnePageFile(content, resources, others));
  EXPECT_TRUE(engineobj_test::QpdfCheck(file));
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr), 0);
  Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
  out.Pixels.assign(std::size_t(kSize) * kSize * 3, 0x55);
  Tarvoni::RasterizerHandle ras =
      Tarvoni::CreateRasterizer(pdf, nullptr, out.Pixels.data(), kSize, kSize, std::int32_t(kSize * 3), pxfRGB);
  EXPECT_NE(ras, nullptr);
  out.Stats.Flags = 0;
  out.Stats.InitWhite = 1;
  if (updateOnPathCount >= 0) {
    out.Stats.OnUpdateWindow = &NoteUpdate;
    out.Stats.UserData = &out;
    out.Stats.UpdateOnPathCount = updateOnPathCount;
    out.Stats.UpdateOnImageCoverage = updateOnImageCoverage;
  }
  if (ras) {
    EXPECT_EQ(Tarvoni::RenderPage(pdf, Tarvoni::GetPageObject(pdf, 1), ras, &out.Stats), 1)
        << Tarvoni::GetErrorMessage(pdf);
    Tarvoni::DeleteRasterizer(&ras);
  }
  Tarvoni::DeletePDF(pdf);
  return out;
}

bool IsBlue(const std::uint8_t* p) { return p[0] < 40 && p[1] < 40 && p[2] > 215; }
bool IsWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// A paint without a segment keeps the current point: the line that follows
// starts at the point of the m, as a line after a stroked segment starts
// at the segment's end.
TEST(RendererPaths, PaintWithoutSegmentKeepsTheCurrentPoint) {
  const TRendered page = Render("move_stroke_line", "0 0 1 RG 10 w 100 100 m S 150 150 l S");
  EXPECT_EQ(page.Stats.NumPaths, 2);
  EXPECT_EQ(page.Stats.NumLineTo, 1);
  EXPECT_TRUE(IsBlue(page.At(125, 125)));
  EXPECT_TRUE(IsWhite(page.At(60, 60)));
}

// A shading painted while a path is under construction leaves that path
// as it was, as readers do: the patch painter cuts its pieces in a path of
// its own. The line begun before the patch shading is stroked after it.
TEST(RendererPaths, PathUnderConstructionSurvivesAPatchShading) {
  // One Coons patch over 20..120 x 20..120: flag 0, the twelve boundary
  // points in the standard's order (8-bit coordinates), four RGB corners.
  const int order[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                            {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
  std::string mesh(1, '\0');
  for (const auto& p : order) mesh += {char(20 + p[0] * 100 / 3), char(20 + p[1] * 100 / 3)};
  mesh += imported_render::Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0});
  const std::string shading = imported_render::Stream(
      "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
      "/Decode [0 255 0 255 0 1 0 1 0 1]",
      mesh);
  const TRendered page = Render("path_after_patch", "0 0 1 RG 6 w 10 180 m 190 180 l /Sh0 sh S",
                                "/Shading << /Sh0 5 0 R >>", {{5, shading}});
  EXPECT_FALSE(IsWhite(page.At(70, 70)));
  EXPECT_TRUE(IsBlue(page.At(100, 180)));
  EXPECT_TRUE(IsBlue(page.At(20, 180)));
  EXPECT_EQ(page.Stats.NumShadings, 1);
  const rendered_page::Raster poppler =
      imported_render::PopplerPage(engineobj_test::TmpPath("renderer_paths_path_after_patch.pdf"), 72);
  const rendered_page::Rgb line = poppler.At(100, 180);
  EXPECT_TRUE(line.b > 215 && line.r < 40) << rendered_page::Str(line);
}

// Every glyph of a text record counts, also when it is invisible or has no
// outline (the spaces).
TEST(RendererPaths, EveryGlyphOfARecordIsCounted) {
  const struct {
    const char* Name;
    const char* Content;
    std::int32_t Records, Glyphs;
  } cases[] = {
      {"invisible", "BT /F1 30 Tf 3 Tr 20 70 Td (HI) Tj 0 Tr (HI) Tj ET", 2, 4},
      {"spaces", "BT /F1 30 Tf 30 Tw 20 70 Td (I I I) Tj ET", 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRendered page = Render(std::string("glyphs_") + c.Name, c.Content, kHelvetica);
    EXPECT_EQ(page.Stats.NumTextRecords, c.Records);
    EXPECT_EQ(page.Stats.NumGlyphs, c.Glyphs);
  }
}

// Text at font size 0 draws nothing and is not counted.
TEST(RendererPaths, TextAtSizeZeroIsNotCounted) {
  const TRendered page = Render("size_zero", "BT /F1 0 Tf 20 70 Td (HI) Tj ET", kHelvetica);
  EXPECT_EQ(page.Stats.NumTextRecords, 0);
  EXPECT_EQ(page.Stats.NumGlyphs, 0);
}

// Fill and stroke of one colour and alpha cover each pixel once: at half
// alpha no pixel is darker than half blue, and every pixel the opaque
// glyphs cover fully is exactly that, also where the stroke covers the
// fill, at each kind of join and under a blend mode.
TEST(RendererPaths, FillAndStrokeOfOneColourCoverOnce) {
  const struct {
    const char* Name;
    const char* Join;
    const char* Blend;
  } cases[] = {
      {"miter", "0", "/Normal"}, {"round", "1", "/Normal"}, {"bevel", "2", "/Normal"}, {"multiply", "0", "/Multiply"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string content =
        std::string("/H gs BT /F1 45 Tf 0 0 1 rg 0 0 1 RG 7 w ") + c.Join + " j 2 Tr 12 70 Td (IWO8) Tj ET";
    const std::string font = std::string(kHelvetica) + " /ExtGState << /H << /BM " + c.Blend;
    const TRendered half = Render(std::string("one_colour_half_") + c.Name, content, font + " /ca 0.5 /CA 0.5 >> >>");
    const TRendered opaque = Render(std::string("one_colour_opaque_") + c.Name, content, font + " >> >>");
    int covered = 0, darker = 0, notHalf = 0;
    for (std::size_t i = 0; i < half.Pixels.size(); i += 3) {
      darker += half.Pixels[i] < 0x7D;
      if (opaque.Pixels[i] != 0) continue;
      ++covered;
      notHalf += std::abs(int(half.Pixels[i]) - 0x7F) > 2;
    }
    EXPECT_GT(covered, 1500);
    EXPECT_EQ(darker, 0);
    EXPECT_EQ(notHalf, 0);
  }
}

// Under a blend mode other than Normal a path filled and stroked is one
// object: fill and stroke are drawn opaque together and merged once with
// the fill alpha, so the stroke does not darken the fill it covers, and a
// stroke alpha of its own does not apply to it.
TEST(RendererPaths, FillAndStrokeUnderABlendModeMergeOnceWithTheFillAlpha) {
  const struct {
    const char* Name;
    const char* Alphas;
  } cases[] = {{"same_alphas", "/ca 0.5 /CA 0.5"}, {"opaque_stroke", "/ca 0.5 /CA 1"}, {"clear_stroke", "/ca 0.5 /CA 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRendered page = Render(std::string("fill_stroke_multiply_") + c.Name, "/H gs 0 g 0 G 10 w 50 50 100 100 re B",
                                  std::string("/ExtGState << /H << /BM /Multiply ") + c.Alphas + " >> >>");
    // Stroke over the fill, fill alone, stroke alone.
    for (std::uint32_t x : {52u, 100u, 47u}) EXPECT_NEAR(page.At(x, 100)[0], 127, 2) << "at x " << x;
    EXPECT_TRUE(IsWhite(page.At(30, 100)));
  }
}

// Text filled with a pattern is painted through the pattern once per
// record, all its glyphs as one path.
TEST(RendererPaths, PatternTextIsOnePathPerRecord) {
  const TRendered page =
      Render("pattern_text", "BT /Pattern cs /P0 scn /F1 80 Tf 10 60 Td (HI) Tj ET",
             std::string(kHelvetica) + " /Pattern << /P0 5 0 R >>",
             {{5, imported_render::Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 "
                                          "/YStep 4 /Resources << >>",
                                          "1 0 0 rg 0 0 4 4 re f")}});
  EXPECT_EQ(page.Stats.NumTextRecords, 1);
  EXPECT_EQ(page.Stats.NumGlyphs, 2);
  EXPECT_EQ(page.Stats.NumPatterns, 1);
  int red = 0;
  for (std::uint32_t x = 10; x < 120; ++x) red += page.At(x, 80)[0] > 200 && page.At(x, 80)[1] < 60;
  EXPECT_GT(red, 10);
}

// Clipping text that collects no outline leaves the clip as it is.
TEST(RendererPaths, ClippingTextWithoutOutlinesKeepsTheClip) {
  const struct {
    const char* Name;
    const char* Content;
  } cases[] = {
      {"no_text", "BT 7 Tr ET 0 0 1 rg 0 0 200 200 re f"},
      {"space_only", "BT /F1 40 Tf 7 Tr 20 70 Td ( ) Tj ET 0 0 1 rg 0 0 200 200 re f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRendered page = Render(std::string("text_clip_") + c.Name, c.Content, kHelvetica);
    EXPECT_TRUE(IsBlue(page.At(100, 100)));
    EXPECT_TRUE(IsBlue(page.At(5, 190)));
  }
}

// Painting at alpha 0 shows nothing, but each path still counts toward the
// host updates and grows the area they report, as at any other alpha: the
// same updates come at ca/CA 0 as at 0.5, and the page stays white.
TEST(RendererPaths, PaintsAtAlphaZeroCountForHostUpdates) {
  // Seven squares, each painted on its own: with a path count of 2 the
  // host hears after the third and the sixth and at the end of the page.
  const auto squares = [](const char* paint) {
    std::string s;
    for (int i = 0; i < 7; ++i) s += std::to_string(10 + 20 * i) + " 20 10 10 re " + paint + " ";
    return s;
  };
  const struct {
    const char* Name;
    std::string Content;
    std::string Resources;
    std::int32_t PathCount;
  } cases[] = {
      {"fills", "/A gs 1 0 0 rg " + squares("f"), "", 2},
      {"strokes", "/A gs 1 0 0 RG 4 w " + squares("S"), "", 2},
      // Small glyphs are drawn from stored coverage, outside the path
      // count: the update after the next two (white) squares reports them.
      {"glyphs",
       "1 g 150 20 10 10 re f 150 40 10 10 re f q /A gs BT /F1 24 Tf 20 100 Td (HIH) Tj ET Q "
       "150 60 10 10 re f 150 80 10 10 re f",
       std::string(kHelvetica), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto with = [&](const char* alpha) {
      return Render(std::string("alpha_updates_") + c.Name + alpha, c.Content,
                    c.Resources + " /ExtGState << /A << /ca " + alpha + " /CA " + alpha + " >> >>", {}, c.PathCount);
    };
    const TRendered none = with("0"), half = with("0.5");
    EXPECT_FALSE(half.Updates.empty());
    EXPECT_EQ(none.Updates, half.Updates);
    EXPECT_TRUE(std::all_of(none.Pixels.begin(), none.Pixels.end(), [](std::uint8_t v) { return v == 255; }));
  }
}

// Host updates follow the image coverage: six 2 x 2 RGB images add 4
// samples each, so a threshold of 10 (0.00001 of the option's millions)
// asks for an update after the third and the sixth image.
TEST(RendererPaths, ImageCoverageAsksForHostUpdates) {
  std::string images;
  for (int i = 0; i < 6; ++i)
    images += "q 10 0 0 10 " + std::to_string(10 + 20 * i) +
              " 20 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID FF000000FF0000FF00FFFFFF> EI Q ";
  const TRendered never = Render("image_updates_never", images, "", {}, 0, 0.0f);
  const TRendered paced = Render("image_updates_paced", images, "", {}, 0, 0.00001f);
  EXPECT_EQ(never.Updates.size(), 1u);
  ASSERT_EQ(paced.Updates.size(), 3u);
  // The second update reports the last three images only.
  const std::array<std::int32_t, 4> lastThree = {70, 170, 120, 180};
  EXPECT_EQ(paced.Updates[1], lastThree);
  EXPECT_EQ(paced.Pixels, never.Pixels);
}

}  // namespace renderer_paths_test
