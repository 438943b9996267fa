// Text of the engine's own documents in the standard fonts (no program in
// the file): the renderer draws them with the installed URW fonts, as
// poppler does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "fontconfig_scope.h"
#include "imported_render.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/pdf_std_font_substitute.h"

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
    const rendered_page::Raster theirs = imported_render::PopplerPage(path, dpi);
    // The text must be there: a blank page against poppler's is far below.
    render_compare::Picture white = ours;
    white.data.assign(white.data.size(), 255);
    // Poppler's hinted glyphs are heavier than mutool's and ours: where
    // mutool is further than 30 dB from poppler, as close as mutool is.
    const rendered_page::Raster mutool = render_compare::MutoolPage(path, 1, dpi);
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

// A font without program whose widths are narrower than the glyphs of its
// installed substitute draws each glyph fitted to its advance: "MMMM" in
// Times-Roman at 40 points with widths of 500 (the glyph's own is 889)
// advances 20 points a glyph from x = 20, and its ink ends where the last
// advance ends instead of running on by half a glyph.
TEST(RenderStdFonts, SubstituteGlyphsAreFittedToTheFontsWidths) {
  const std::string file = TmpPath("fitted_std_font.pdf");
  WriteFile(file, imported_render::OnePageFile(
                      "BT /F1 40 Tf 20 100 Td (MMMM) Tj ET", "/Font << /F1 5 0 R >>",
                      {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 77 /LastChar 77 "
                           "/Widths [500] /Encoding /WinAnsiEncoding >>"}}));
  const render_compare::Picture page = imported_render::RenderImported(file, "fitted_std_font", 72);
  ASSERT_GT(page.width, 0);
  int left = page.width, right = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.data[(static_cast<std::size_t>(y) * page.width + x) * page.channels] < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GE(left, 19);
  EXPECT_LE(right, 101);
  EXPECT_GT(right - left, 60) << "the glyphs are drawn";
}

// The substitutes are found wherever fontconfig's configuration puts them:
// with a configuration whose only folder holds copies of the URW fonts in a
// place of their own, the page draws the same.
TEST(RenderStdFonts, SubstitutesAreFoundWhereFontconfigPutsThem) {
  const std::string folder = TmpPath("relocated_std_fonts");
  mkdir(folder.c_str(), 0755);
  for (std::int32_t i = 0; i < 14; ++i) {
    const std::string source = Tarvoni::StdFontSubstitutePath(i);
    ASSERT_FALSE(source.empty()) << "standard font " << i;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(folder + "/copy" + std::to_string(i) + ".t1", std::ios::binary);
    out << in.rdbuf();
    ASSERT_TRUE(out.good());
  }
  const std::string conf = folder + "/fonts.conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << folder << "</dir><cachedir>" << folder
                      << "/cache</cachedir></fontconfig>\n";

  auto render = [](const std::string& tag) {
    const std::string path = TmpPath(tag + ".pdf"), png = TmpPath(tag + ".png");
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
    Tarvoni::SetPageWidth(pdf, 300);
    Tarvoni::SetPageHeight(pdf, 200);
    EXPECT_EQ(Tarvoni::Append(pdf), 1);
    double y = 170;
    for (const TStdText& line : kLines) {
      EXPECT_GE(Tarvoni::SetFontA(pdf, line.Family, line.Style, 14, false, kCp1252), 0) << line.Family;
      Tarvoni::WriteTextA(pdf, 10, y, line.Text);
      y -= 28;
    }
    EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
    EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1)
        << Tarvoni::GetErrorMessage(pdf);
    EXPECT_EQ(Tarvoni::CloseFile(pdf), 1);
    Tarvoni::DeletePDF(pdf);
    return render_compare::ReadPNG(png);
  };
  const render_compare::Picture system = render("std_fonts_system_config");

  std::string found;
  render_compare::Picture moved;
  {
    render_compare::FontconfigScope relocated(conf);
    ASSERT_TRUE(relocated.Active());
    found = Tarvoni::StdFontSubstitutePath(4);
    moved = render("std_fonts_relocated_config");
  }

  EXPECT_EQ(found.rfind(folder, 0), 0u) << found;
  ASSERT_GT(system.width, 0);
  EXPECT_EQ(moved.width, system.width);
  EXPECT_EQ(moved.height, system.height);
  EXPECT_TRUE(moved.data == system.data) << "the page draws differently with the relocated fonts";
  render_compare::Picture white = system;
  white.data.assign(white.data.size(), 255);
  EXPECT_FALSE(white.data == system.data) << "no text was drawn";
}

} // namespace render_std_font_test
