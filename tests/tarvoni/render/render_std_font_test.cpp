// Text of the engine's own documents in the standard fonts (no program in
// the file): the renderer draws them with the installed URW fonts, as
// poppler does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "imported_render.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace render_std_font_test {

using namespace engineobj_test;

constexpr std::int32_t kItalic = 1, kBold = 700 << 20, kCp1252 = 2;

struct TStdText {
  const char* Family;
  std::int32_t Style;
  const char* Text;
};

constexpr TStdText kLines[] = {
    {"Helvetica", 0, "Helvetica: the quick brown fox"},
    {"Helvetica", kBold, "Helvetica Bold 0123456789"},
    {"Times", 0, "Times Roman: jumps over the lazy dog"},
    {"Times", kBold | kItalic, "Times Bold Italic AVWAY"},
    {"Courier", 0, "Courier: fixed() {width;}"},
    {"Symbol", 0, "abgdpS"},
};

TEST(RenderStdFonts, EngineTextInStandardFontsMatchesPoppler) {
  const std::string path = TmpPath("render_std_fonts.pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_EQ(Tarvoni::SetPageWidth(pdf, 400), 1);
  ASSERT_EQ(Tarvoni::SetPageHeight(pdf, 300), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  double y = 260;
  for (const TStdText& line : kLines) {
    ASSERT_GE(Tarvoni::SetFontA(pdf, line.Family, line.Style, 20, false, kCp1252), 0) << line.Family;
    ASSERT_EQ(Tarvoni::WriteTextA(pdf, 20, y, line.Text), 1) << line.Text;
    y -= 40;
  }
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  for (int dpi : {72, 150}) {
    const std::string png = TmpPath("render_std_fonts_" + std::to_string(dpi) + ".png");
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), dpi, 0, 0, 0, 2, 0, 2), 1)
        << Tarvoni::GetErrorMessage(pdf);
  }
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  for (int dpi : {72, 150}) {
    const render_compare::Picture ours =
        render_compare::ReadPNG(TmpPath("render_std_fonts_" + std::to_string(dpi) + ".png"));
    const rendered_page::Raster theirs = imported_render::PopplerPage(path, dpi, "render_std_fonts_" + std::to_string(dpi));
    // The text must be there: a blank page against poppler's is far below.
    render_compare::Picture white = ours;
    white.data.assign(white.data.size(), 255);
    // Poppler's hinted glyphs are heavier than mutool's and ours: where
    // mutool is further than 30 dB from poppler, as close as mutool is.
    const rendered_page::Raster mutool = render_compare::MutoolPage(path, 1, dpi, "render_std_fonts");
    render_compare::Picture peer;
    peer.width = mutool.width, peer.height = mutool.height, peer.channels = 3;
    peer.data.assign(mutool.data.begin(), mutool.data.end());
    const double psnr = render_compare::PSNR(ours, theirs);
    const double blank = render_compare::PSNR(white, theirs);
    const double peers = render_compare::PSNR(peer, theirs);
    std::printf("standard fonts at %d dpi: PSNR %.2f dB (without text %.2f dB, mutool %.2f dB)\n", dpi, psnr, blank,
                peers);
    EXPECT_GE(psnr, std::min(30.0, peers)) << dpi << " dpi";
    EXPECT_GE(psnr, blank + 8.0) << dpi << " dpi";
  }
}

} // namespace render_std_font_test
