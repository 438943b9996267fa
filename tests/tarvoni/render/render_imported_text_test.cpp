// Text of imported corpus pages, drawn from the imported fonts' embedded
// programs (TrueType, Type 1, CFF and CID-keyed ones) and the glyph
// procedures of Type 3 fonts, against mutool's drawing of the source page.
// The glyphs must be where mutool puts them: the page agrees with mutool's
// far better than a page without its text would.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "render_compare.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "test_requirements.h"

namespace render_imported_text_test {

struct TextPage {
  const char* file;
  const char* program;  // what the page's font embeds
  double minPSNR;
};

// PSNR of a white picture of the same size against mutool's drawing: what a
// page scores whose text is not drawn at all (the pages are text on white).
double BlankPSNR(const rendered_page::Raster& theirs) {
  render_compare::Picture white;
  white.width = theirs.width;
  white.height = theirs.height;
  white.channels = 3;
  white.data.assign(std::size_t(theirs.width) * theirs.height * 3, 255);
  return render_compare::PSNR(white, theirs);
}

TEST(RenderImportedText, EmbeddedProgramsDrawTheirGlyphs) {
  const TextPage pages[] = {
      {"pdfjs-TrueType_without_cmap.pdf", "TrueType", 20},
      {"pdfjs-visibility_expressions.pdf", "TrueType subset", 20},
      {"pdfjs-issue18548_reduced.pdf", "Type 1", 20},
      {"pdfjs-noembed-identity.pdf", "CFF", 20},
      {"pdfjs-text_clip_cff_cid.pdf", "CID-keyed CFF", 20},
      {"pdfminer-issue-886-xref-stream-widths.pdf", "CID TrueType", 20},
      {"qpdf-minimal-signed-restricted.pdf", "CID TrueType", 20},
      {"pdfjs-simpletype3font.pdf", "Type 3", 20},
      {"pdfminer-matplotlib.pdf", "Type 3", 20},
  };
  const int dpi = 72;
  for (const TextPage& page : pages) {
    const std::string source = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + page.file;
    NEED_CORPUS(std::ifstream(source).good());
    const std::string tag = std::string("imported_text_") + page.file;
    const std::string png = engineobj_test::TmpPath(tag + ".png");
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    Tarvoni::SetImportFlags(pdf, 0x8FFFFFFE);
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0) << page.file;
    ASSERT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0) << page.file;
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), dpi, 0, 0, 0, 2, 0, 2), 1)
        << page.file << ": " << Tarvoni::GetErrorMessage(pdf);
    Tarvoni::DeletePDF(pdf);
    const render_compare::Picture ours = render_compare::ReadPNG(png);
    const rendered_page::Raster theirs = render_compare::MutoolPage(source, 1, dpi, tag);
    const double psnr = render_compare::PSNR(ours, theirs);
    const double blank = BlankPSNR(theirs);
    std::printf("%-45s %-16s PSNR %6.2f dB (without text %6.2f dB)\n", page.file, page.program, psnr, blank);
    EXPECT_GE(psnr, page.minPSNR) << page.file;
    EXPECT_GE(psnr, blank + 3.0) << page.file << ": the glyphs are not drawn where mutool draws them";
  }
}

} // namespace render_imported_text_test
