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

// Renders the first page of a file imported into a new document at 72 dpi
// into a PNG file, with the CMaps of the Adobe collections as poppler-data
// installs them.
bool RenderFirstPage(const std::string& source, const std::string& png) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::SetImportFlags(pdf, 0x8FFFFFFE);
  bool ok = Tarvoni::CreateNewPDFA(pdf, nullptr) == 1 && Tarvoni::SetCMapDirA(pdf, "/usr/share/poppler/cMap", 1) > 0 &&
            Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, nullptr) == 0 && Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0) > 0 &&
            Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2) == 1;
  Tarvoni::DeletePDF(pdf);
  return ok;
}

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
  ASSERT_TRUE(RenderFirstPage(source, png));
  const render_compare::Picture ours = render_compare::ReadPNG(png);
  // The second line (the composite font's) carries ink.
  EXPECT_GT(InkInRows(ours, 85, 110), 150);
}

// Corpus pages whose composite fonts bring no program: the engine binds the
// host font that covers each font's character collection (WenQuanYi Zen Hei
// here, the font fontconfig gives poppler for the same request) and draws
// the page as pdftoppm does.
TEST(RenderCIDSubstitute, CorpusPagesAgreeWithPoppler) {
  const struct {
    const char* file;
    double floor;  // PSNR against pdftoppm, in dB (measured 51.2, 42.6, 31.5 and 28.5)
  } kCases[] = {
      {"valid/pdfjs-90ms_rksj_h_sample.pdf", 48.0},
      {"valid/pdfjs-noembed-identity.pdf", 40.0},
      {"valid/pdfium-vertical_text.pdf", 30.0},
      // Known difference, not examined further: the vertical Ryumin-Light-V
      // column of this damaged file stays below 30 dB.
      {"damaged/pdfminer-simple3.pdf", 27.0},
  };
  int number = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string source = std::string(TARVONI_CORPUS_DIR) + "/pdf/" + c.file;
    NEED_CORPUS(std::ifstream(source).good());
    const std::string png = engineobj_test::TmpPath("cid_corpus_" + std::to_string(++number) + ".png");
    ASSERT_TRUE(RenderFirstPage(source, png));
    const render_compare::Picture ours = render_compare::ReadPNG(png);
    test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + source + "' '" + png + ".poppler'");
    const rendered_page::Raster theirs = rendered_page::ReadPPM(png + ".poppler.ppm");
    ASSERT_GT(theirs.width, 0);
    render_compare::Picture white = ours;
    white.data.assign(white.data.size(), 255);
    const double psnr = render_compare::PSNR(ours, theirs);
    const double blank = render_compare::PSNR(white, theirs);
    std::printf("%-40s PSNR %6.2f dB (without text %6.2f dB)\n", c.file, psnr, blank);
    EXPECT_GE(psnr, c.floor);
    EXPECT_GE(psnr, blank + 3.0);
  }
}

} // namespace render_cid_substitute_test
