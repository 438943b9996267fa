// Vertical writing of imported pages: a composite font with the Identity-V
// CMap, its glyphs hanging from their vertical origins, one column with the
// default metrics and one with /W2 overrides and character spacing,
// rendered against mutool's drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "imported_render.h"
#include "font_files.h"

namespace render_vertical_text_test {

using imported_render::Stream;

// Builds a one-page PDF whose two-byte codes pass through Identity-V and /CIDToGIDMap /Identity
// unchanged, so <0024> picks glyph 36 of the font program and the expected picture depends on that
// font's glyph order.
std::string VerticalFontFile(const std::string& fontProgram) {
  // Vertical advances are negative, so the positive 3 Tc and the -300 in TJ both shorten the way
  // down: glyph 36 steps -1.1 * 24 + 3 = -23.4 points, and the TJ moves up by 7.2.
  const std::string content =
      "BT /F1 24 Tf 60 180 Td <0024002500260027> Tj ET "
      "BT /F1 24 Tf 3 Tc 140 180 Td <00240025> Tj [-300] TJ <00260027> Tj ET";
  // /W2 gives CID 37 its own entry and 38 to 39 a shared one, in both columns; only CID 36 falls
  // back to /DW2, with its origin at half of /DW, 300.
  return imported_render::OnePageFile(
      content, "/Font << /F1 5 0 R >>",
      {{5, "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-V /DescendantFonts [6 0 R] >>"},
       {6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
           "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /CIDToGIDMap /Identity /DW 600 "
           "/DW2 [900 -1100] /W2 [37 [-1400 250 950] 38 39 -900 300 800] >>"},
       {7, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
           "/Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 8 0 R >>"},
       {8, Stream("", fontProgram)}});
}

TEST(RenderVerticalText, IdentityVColumnsMatchMutool) {
  const std::string program = engineobj_test::ReadFile(test_fonts::FontFile("DejaVu Sans:style=Book"));
  ASSERT_FALSE(program.empty());
  const std::string file = engineobj_test::TmpPath("render_vertical_text.pdf");
  engineobj_test::WriteFile(file, VerticalFontFile(program));
  ASSERT_TRUE(engineobj_test::QpdfCheck(file));
  for (int dpi : {72, 150}) {
    const std::string tag = "render_vertical_text_" + std::to_string(dpi);
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, tag, dpi, &log);
    const rendered_page::Raster theirs = render_compare::MutoolPage(file, 1, dpi);
    // Copied from our picture to keep its size and channels, then blanked as a baseline.
    render_compare::Picture white = ours;
    white.data.assign(white.data.size(), 255);
    const double psnr = render_compare::PSNR(ours, theirs);
    const double blank = render_compare::PSNR(white, theirs);
    std::printf("vertical text %3d dpi PSNR %6.2f (without text %6.2f)\n", dpi, psnr, blank);
    EXPECT_GE(psnr, 27.0) << dpi << " dpi: " << log;
    // Sparse text leaves even an empty page a fair score; 10 dB more means a tenth of its squared
    // error.
    EXPECT_GE(psnr, blank + 10.0) << dpi << " dpi";
  }
}

} // namespace render_vertical_text_test
