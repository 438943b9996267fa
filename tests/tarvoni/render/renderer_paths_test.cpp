// The renderer's current path and its text: where a segment starts after a
// paint, how text records and glyphs are counted, text drawn in fill and
// stroke with one colour, pattern text and clipping by text that shows
// nothing. Pages are imported and rendered into a caller's buffer so that
// the statistics of the rendering can be read with the pixels.
#include <gtest/gtest.h>

#include <cstdint>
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
  // The pixel at (x, y) of the page, y counted from the bottom as in PDF.
  const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const {
    return Pixels.data() + (std::size_t(kSize - 1 - y) * kSize + x) * 3;
  }
};

// Page 1 of a 200 x 200 file with the content and resources given, imported
// and rendered at 72 dpi on white.
TRendered Render(const std::string& tag, const std::string& content, const std::string& resources = "",
                 const std::vector<ReaderTest::TObject>& others = {}) {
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

}  // namespace renderer_paths_test
