// Composite fonts of imported pages without an embedded program are drawn
// with an installed TrueType font, their codes reaching its glyphs through
// their Unicode values: the Japanese line of the page is where poppler,
// which substitutes the same way, draws it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "render_compare.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"

namespace render_cid_substitute_test {

// Dark pixels of a picture inside a band of rows (from the top).
int InkInRows(const render_compare::Picture& p, int top, int bottom) {
  int ink = 0;
  for (int y = top; y < bottom && y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.data[(std::size_t(y) * p.width + x) * p.channels] < 128) ++ink;
  return ink;
}

TEST(RenderCIDSubstitute, CompositeFontWithoutProgramDrawsItsCharacters) {
  const std::string source = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/pdfjs-90ms_rksj_h_sample.pdf";
  NEED_CORPUS(std::ifstream(source).good());
  const std::string png = engineobj_test::TmpPath("cid_substitute.png");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::SetImportFlags(pdf, 0x8FFFFFFE);
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  // The CMaps of the Adobe-Japan1 collection, as poppler-data installs them.
  ASSERT_GT(Tarvoni::SetCMapDirA(pdf, "/usr/share/poppler/cMap", 1), 0);
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  ASSERT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1);
  Tarvoni::DeletePDF(pdf);
  const render_compare::Picture ours = render_compare::ReadPNG(png);
  test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + source + "' '" + png + ".poppler'");
  const rendered_page::Raster theirs = rendered_page::ReadPPM(png + ".poppler.ppm");
  ASSERT_GT(theirs.width, 0);
  render_compare::Picture white = ours;
  white.data.assign(white.data.size(), 255);
  const double psnr = render_compare::PSNR(ours, theirs);
  const double blank = render_compare::PSNR(white, theirs);
  std::printf("pdfjs-90ms_rksj_h_sample.pdf  PSNR %6.2f dB (without text %6.2f dB)\n", psnr, blank);
  EXPECT_GE(psnr, blank + 3.0);
  // The second line (the composite font's) carries ink.
  EXPECT_GT(InkInRows(ours, 85, 110), 150);
}

} // namespace render_cid_substitute_test
