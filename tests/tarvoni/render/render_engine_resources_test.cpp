// Graphics states and tiling patterns the engine made itself: a page that
// paints with opacity, a blend mode, a soft mask, a hatch pattern and a
// coloured tiling pattern renders as pdftoppm renders the written file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imported_render.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_ext_gstate.h"

namespace render_engine_resources_test {

using namespace engineobj_test;

constexpr std::int32_t fmFill = 0;
constexpr std::int32_t fmNoFill = 10;
constexpr std::uint32_t kNoColor = 0xFFFFFFF1u;

// Colours are 0xBBGGRR.
std::int32_t GraphicsState(Tarvoni::CPDF& pdf, float alpha, std::int32_t blend, void* mask = nullptr) {
  Tarvoni::TPDFExtGState v;
  Tarvoni::CPDF::InitExtGState(v);
  if (alpha >= 0) v.FillAlpha = alpha;
  v.BlendMode = blend;
  v.SoftMask = static_cast<Tarvoni::CPDFSoftMask*>(mask);
  return pdf.CreateExtGState(&v);
}

// The mean of each channel over a square of the picture (72 dpi, y from the top).
struct Mean {
  double c[3] = {0, 0, 0};
};
Mean MeanOf(const std::uint8_t* data, int width, int x0, int y0, int size) {
  Mean m;
  for (int y = y0; y < y0 + size; ++y)
    for (int x = x0; x < x0 + size; ++x)
      for (int i = 0; i < 3; ++i) m.c[i] += data[(std::size_t(y) * width + x) * 3 + i];
  for (double& v : m.c) v /= double(size) * size;
  return m;
}

TEST(RenderEngineResources, GraphicsStatesAndPatternsOfTheEngineDrawAsInPoppler) {
  const std::string path = TmpPath("render_engine_resources.pdf");
  const std::string png = TmpPath("render_engine_resources.png");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetPageWidth(300), 0);
  ASSERT_EQ(pdf.SetPageHeight(200), 0);
  ASSERT_EQ(pdf.Append(), 0);
  // A soft mask: a white square in a group, so only its inside is painted.
  const std::int32_t group = pdf.BeginTransparencyGroup(0, 0, 300, 200, true, false, Tarvoni::esDeviceGray, 0);
  ASSERT_GE(group, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetFillColor(0xFFFFFF), 0);
  ASSERT_EQ(pdf.Rectangle(225, 35, 30, 30, fmFill), 0);
  ASSERT_EQ(pdf.EndTemplate(), 0);
  void* mask = pdf.CreateSoftMask(group, 1, 0);
  ASSERT_NE(mask, nullptr) << pdf.GetErrorMessage();
  const std::int32_t half = GraphicsState(pdf, 0.5f, Tarvoni::bmNotSet);
  const std::int32_t multiply = GraphicsState(pdf, -1, Tarvoni::bmMultiply);
  const std::int32_t masked = GraphicsState(pdf, -1, Tarvoni::bmNotSet, mask);
  ASSERT_GE(half, 0);
  ASSERT_GE(multiply, 0);
  ASSERT_GE(masked, 0) << pdf.GetErrorMessage();

  // An orange backdrop over the whole page.
  ASSERT_EQ(pdf.SetFillColor(0x3280C8), 0);
  ASSERT_EQ(pdf.Rectangle(0, 0, 300, 200, fmFill), 0);
  const struct {
    std::int32_t state;
    std::uint32_t color;
    double x;
  } upper[] = {{half, 0xFF0000, 10}, {multiply, 0x00FFFF, 110}, {masked, 0x00A000, 210}};
  for (const auto& u : upper) {
    ASSERT_EQ(pdf.SaveGraphicState(), 0);
    ASSERT_EQ(pdf.SetExtGState(u.state), 0);
    ASSERT_EQ(pdf.SetFillColor(u.color), 0);
    ASSERT_EQ(pdf.Rectangle(u.x, 110, 80, 80, fmFill), 0);
    ASSERT_EQ(pdf.RestoreGraphicState(), 0);
  }
  // Below: horizontal hatch lines, then a coloured tiling pattern whose
  // 20 x 20 cell is half red, half blue.
  const std::int32_t hatch = pdf.CreateStdPattern(0, 6, 16, 0, kNoColor);
  ASSERT_GE(hatch, 0);
  ASSERT_EQ(pdf.ApplyPattern(hatch, 0, 0), 0);
  ASSERT_EQ(pdf.Rectangle(10, 10, 80, 80, fmFill), 0);
  const std::int32_t tile = pdf.BeginPattern(0, 1, 20, 20);
  ASSERT_GE(tile, 0);
  ASSERT_EQ(pdf.SetFillColor(0x0000FF), 0);
  ASSERT_EQ(pdf.Rectangle(0, 0, 10, 20, fmFill), 0);
  ASSERT_EQ(pdf.SetFillColor(0xFF0000), 0);
  ASSERT_EQ(pdf.Rectangle(10, 0, 10, 20, fmFill), 0);
  ASSERT_EQ(pdf.EndPattern(), 0);
  ASSERT_EQ(pdf.ApplyPattern(tile, 0, 0), 0);
  ASSERT_EQ(pdf.Rectangle(110, 10, 180, 80, fmFill), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.RenderPageToImage(1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  ASSERT_TRUE(QpdfCheck(path));

  const render_compare::Picture ours = render_compare::ReadPNG(png);
  ASSERT_EQ(ours.width, 300);
  const rendered_page::Raster theirs = imported_render::PopplerPage(path, 72);
  ASSERT_EQ(theirs.width, 300);
  const double psnr = render_compare::PSNR(ours, theirs);
  std::printf("engine graphics states and patterns: PSNR %.2f dB\n", psnr);
  EXPECT_GE(psnr, 30.0);
  // Region by region: the mean colour of each painted square agrees.
  const struct {
    const char* what;
    int x, y;
  } regions[] = {{"half opacity", 20, 20},   {"multiply", 120, 20},    {"soft mask inside", 227, 137},
                 {"soft mask outside", 262, 20}, {"hatch", 20, 120},     {"tiling pattern", 120, 120}};
  const auto* popplerBytes = reinterpret_cast<const std::uint8_t*>(theirs.data.data());
  for (const auto& r : regions) {
    const Mean a = MeanOf(ours.data.data(), ours.width, r.x, r.y, 26);
    const Mean b = MeanOf(popplerBytes, theirs.width, r.x, r.y, 26);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.c[i], b.c[i], 8.0) << r.what << " channel " << i;
  }
}

// Shadings of the document (painted with sh and through a shading pattern)
// are drawn by the renderer as by poppler, not left out.
TEST(RenderEngineResources, ShadingsAndShadingPatternsOfTheEngineAreDrawn) {
  const std::string path = TmpPath("render_engine_shadings.pdf");
  const std::string png = TmpPath("render_engine_shadings.png");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetPageWidth(200), 0);
  ASSERT_EQ(pdf.SetPageHeight(100), 0);
  ASSERT_EQ(pdf.Append(), 0);
  // Red to blue from left to right over the page.
  const std::int32_t axial = pdf.CreateAxialShading(0, 0, 200, 0, 1, 0x0000FF, 0xFF0000, true, true);
  ASSERT_GE(axial, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SaveGraphicState(), 0);
  ASSERT_EQ(pdf.Rectangle(10, 10, 80, 80, fmNoFill), 0);
  ASSERT_EQ(pdf.ClipPath(0, fmNoFill), 0);
  ASSERT_EQ(pdf.ApplyShading(axial), 0);
  ASSERT_EQ(pdf.RestoreGraphicState(), 0);
  const std::int32_t pattern = pdf.CreateShadingPattern(axial, nullptr);
  ASSERT_GE(pattern, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.ApplyShadingPattern(pattern, 0), 0);
  ASSERT_EQ(pdf.Rectangle(110, 10, 80, 80, fmFill), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.RenderPageToImage(1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  ASSERT_TRUE(QpdfCheck(path));
  const render_compare::Picture ours = render_compare::ReadPNG(png);
  ASSERT_EQ(ours.width, 200);
  const rendered_page::Raster theirs = imported_render::PopplerPage(path, 72);
  ASSERT_EQ(theirs.width, 200);
  const auto* popplerBytes = reinterpret_cast<const std::uint8_t*>(theirs.data.data());
  for (int x : {15, 60, 115, 160}) {
    const Mean a = MeanOf(ours.data.data(), ours.width, x, 40, 20);
    const Mean b = MeanOf(popplerBytes, theirs.width, x, 40, 20);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.c[i], b.c[i], 8.0) << "x " << x << " channel " << i;
  }
}

// A shading made in an Indexed fill colour space: its ramp runs over the
// indices, and each painted colour is the table's, as pdftoppm shows it.
TEST(RenderEngineResources, ShadingsOfAnIndexedSpaceAreDrawn) {
  const std::string path = TmpPath("render_engine_indexed_shading.pdf");
  const std::string png = TmpPath("render_engine_indexed_shading.png");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.SetPageWidth(200), 0);
  ASSERT_EQ(pdf.SetPageHeight(100), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::uint8_t table[] = {255, 0, 0, 0, 0, 255};  // red, blue
  const std::int32_t space = pdf.CreateIndexedColorSpace(Tarvoni::esDeviceRGB, -1, table, 2);
  ASSERT_GE(space, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetExtColorSpace(space), 0) << pdf.GetErrorMessage();
  // Index 0 at the left, 1 at the right.
  const std::int32_t axial = pdf.CreateAxialShading(0, 0, 200, 0, 1, 0, 255, true, true);
  ASSERT_GE(axial, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.ApplyShading(axial), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_EQ(pdf.RenderPageToImage(1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.ErrLog().Count(), 0);
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  ASSERT_TRUE(QpdfCheck(path));
  const render_compare::Picture ours = render_compare::ReadPNG(png);
  ASSERT_EQ(ours.width, 200);
  const rendered_page::Raster theirs = imported_render::PopplerPage(path, 72);
  ASSERT_EQ(theirs.width, 200);
  const auto* popplerBytes = reinterpret_cast<const std::uint8_t*>(theirs.data.data());
  const double red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
  for (int x : {10, 60, 130, 180}) {
    const Mean a = MeanOf(ours.data.data(), ours.width, x, 40, 10);
    const Mean b = MeanOf(popplerBytes, theirs.width, x, 40, 10);
    const double* want = x < 100 ? red : blue;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(a.c[i], want[i], 8.0) << "x " << x << " channel " << i;
      EXPECT_NEAR(b.c[i], want[i], 8.0) << "poppler at x " << x << " channel " << i;
    }
  }
}

// A shading of the document that cannot be painted is logged once; later
// renderings of the page skip it without logging it again.
TEST(RenderEngineResources, AShadingThatCannotBePaintedIsLoggedOnce) {
  const std::string png = TmpPath("render_engine_refused_shading.png");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::int32_t axial = pdf.CreateAxialShading(0, 0, 200, 0, 1, 0x0000FF, 0xFF0000, true, true);
  ASSERT_GE(axial, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.ApplyShading(axial), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  // Its axis taken away after it was made: it can no longer be painted.
  auto* shading = dynamic_cast<Tarvoni::CPDFShading*>(pdf.Doc().Shadings.At(axial));
  ASSERT_NE(shading, nullptr);
  shading->Coords.resize(3);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(pdf.RenderPageToImage(1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 0) << pdf.GetErrorMessage();
  int logged = 0;
  for (std::int32_t i = 0; i < pdf.ErrLog().Count(); ++i)
    logged += std::string(pdf.ErrLog().Entry(i)->Message) == "Missing shading coords!";
  EXPECT_EQ(logged, 1);
  EXPECT_TRUE(shading->PreparationFailed());
}

}  // namespace render_engine_resources_test
