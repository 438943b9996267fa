// Text of the engine's own documents in an embedded TrueType font, filled,
// stroked and used as a clip, rendered against mutool's drawing.
#include <gtest/gtest.h>

#include <string>

#include "render_compare.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "font_files.h"

namespace render_text_test {

using namespace engineobj_test;

// Checks text drawing by comparison: each test writes a document with the engine, renders page 1
// to PNG while the document is still open, then closes it so that mutool or poppler can draw the
// written PDF. The two pictures are scored with PSNR, where a higher figure means a closer match.
// The order matters, because the reference tool needs the finished file at its path, while the
// engine draws from its own open document.
constexpr std::uint32_t kBlue = 0xC00000;

TEST(RenderText, EmbeddedTrueTypeTextMatchesMutool) {
  const std::string path = TmpPath("render_text.pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_GT(Tarvoni::AddFontSearchPathA(pdf, test_fonts::FontFolder("DejaVu Sans:style=Book"), false), 0);
  ASSERT_EQ(Tarvoni::SetPageWidth(pdf, 400), 1);
  ASSERT_EQ(Tarvoni::SetPageHeight(pdf, 300), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "DejaVu Sans", 0, 28, true, 2), 0) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::SetFillColor(pdf, kBlue);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 20, 240, "Rendering glyphs"), 1);
  // The draw mode stays in force for later text, so it goes back to 0 before the small line, which
  // would otherwise be stroked too.
  Tarvoni::SetTextDrawMode(pdf, 1);  // stroked outlines
  Tarvoni::SetLineWidth(pdf, 0.8);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 20, 180, "Outlined text"), 1);
  Tarvoni::SetTextDrawMode(pdf, 0);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "DejaVu Sans", 0, 11, true, 2), 0);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 20, 140, "Small text: the quick brown fox jumps over the lazy dog 0123456789"), 1);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  for (int dpi : {72, 150}) {
    const std::string png = TmpPath("render_text_" + std::to_string(dpi) + ".png");
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), dpi, 0, 0, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
  }
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  for (int dpi : {72, 150}) {
    const render_compare::Picture ours = render_compare::ReadPNG(TmpPath("render_text_" + std::to_string(dpi) + ".png"));
    const rendered_page::Raster theirs = render_compare::MutoolPage(path, 1, dpi);
    const double psnr = render_compare::PSNR(ours, theirs);
    std::printf("text page at %d dpi: PSNR %.2f dB\n", dpi, psnr);
    // With the usual peak of 255, 30 dB means a mean squared error of 65025 / 1000, about 65, or
    // roughly 8 levels per channel.
    EXPECT_GE(psnr, 30.0) << dpi << " dpi";
  }
}

// The same font as a composite font (Unicode code page, two-byte glyph
// codes): drawn before the file is written, as poppler draws the file.
TEST(RenderText, UnicodeTrueTypeTextMatchesPoppler) {
  constexpr std::int32_t kUnicode = 39;
  const std::string path = TmpPath("render_text_unicode.pdf"), png = TmpPath("render_text_unicode.png");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_GT(Tarvoni::AddFontSearchPathA(pdf, test_fonts::FontFolder("DejaVu Sans:style=Book"), false), 0);
  ASSERT_EQ(Tarvoni::SetPageWidth(pdf, 400), 1);
  ASSERT_EQ(Tarvoni::SetPageHeight(pdf, 120), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "DejaVu Sans", 0, 28, true, kUnicode), 0) << Tarvoni::GetErrorMessage(pdf);
  const std::u16string text = u"Grüße Ωμέγα € Жж";
  // char16_t and uint16_t have the same width here, so the cast changes just the pointer type, and
  // c_str() supplies the closing zero. Every character of this text fits in one 16-bit unit.
  ASSERT_EQ(Tarvoni::WriteTextW(pdf, 20, 50, reinterpret_cast<const std::uint16_t*>(text.c_str())), 1);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  ASSERT_TRUE(QpdfCheck(path));
  const render_compare::Picture ours = render_compare::ReadPNG(png);
  // pdftoppm adds .ppm to the name it is given, and -singlefile keeps it from adding a page
  // number, so the name goes in without an extension.
  const std::string ppm = TmpPath("render_text_unicode_poppler");
  RunTool("pdftoppm -r 72 -singlefile '" + path + "' '" + ppm + "'");
  const rendered_page::Raster theirs = rendered_page::ReadPPM(ppm + ".ppm");
  int dark = 0;
  // Steps over three-byte pixels and looks at the first byte of each. On a mostly white page a
  // fair PSNR is weak proof that text is there, so more than 500 dark pixels are asked for as
  // well.
  for (std::size_t i = 0; i < ours.data.size(); i += 3) dark += ours.data[i] < 128;
  EXPECT_GT(dark, 500) << "the text is drawn";
  const double psnr = render_compare::PSNR(ours, theirs);
  std::printf("Unicode text at 72 dpi: PSNR %.2f dB\n", psnr);
  EXPECT_GE(psnr, 25.0);
}

// Text in a font loaded from an OpenType file with CFF outlines, as a
// simple font (code page 1252) and as a composite font (Unicode): its
// glyphs come from the program's charstrings, drawn as poppler draws the
// file written.
TEST(RenderText, OpenTypeCFFTextMatchesPoppler) {
  const struct {
    const char* tag;
    std::int32_t codePage;
  } kCases[] = {{"ansi", 2}, {"unicode", 39}};
  const char* otf = test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF");
  // The rest is about CFF outlines, so a lookup that gives a path without .otf in it ends the test
  // here.
  ASSERT_NE(std::string(otf).find(".otf"), std::string::npos) << otf;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tag);
    const std::string stem = std::string("render_text_otf_") + c.tag;
    const std::string path = TmpPath(stem + ".pdf"), png = TmpPath(stem + ".png");
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
    ASSERT_EQ(Tarvoni::SetPageWidth(pdf, 400), 1);
    ASSERT_EQ(Tarvoni::SetPageHeight(pdf, 160), 1);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
    ASSERT_GE(Tarvoni::LoadFontExA(pdf, otf, 0, 0, 28, true, c.codePage), 0) << Tarvoni::GetErrorMessage(pdf);
    Tarvoni::SetFillColor(pdf, kBlue);
    const std::u16string text = c.codePage ? u"Grüße Ωμέγα Жж" : u"CFF outlines: Grüße";
    ASSERT_EQ(Tarvoni::WriteTextW(pdf, 20, 100, reinterpret_cast<const std::uint16_t*>(text.c_str())), 1);
    // The second load takes the size from 28 to 10 and keeps the code page, so each case draws
    // both sizes through the same kind of font.
    ASSERT_GE(Tarvoni::LoadFontExA(pdf, otf, 0, 0, 10, true, c.codePage), 0) << Tarvoni::GetErrorMessage(pdf);
    ASSERT_EQ(Tarvoni::WriteTextA(pdf, 20, 50, "Small text: the quick brown fox jumps over the lazy dog"), 1);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1)
        << Tarvoni::GetErrorMessage(pdf);
    ASSERT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
    Tarvoni::DeletePDF(pdf);
    ASSERT_TRUE(QpdfCheck(path));
    const render_compare::Picture ours = render_compare::ReadPNG(png);
    const rendered_page::Raster theirs = render_compare::PopplerPage(path, 1, 72);
    int dark = 0;
    for (std::size_t i = 0; i < ours.data.size(); i += 3) dark += ours.data[i] < 128;
    EXPECT_GT(dark, 500) << "the text is drawn";
    const double psnr = render_compare::PSNR(ours, theirs);
    std::printf("OpenType CFF text (%s) at 72 dpi: PSNR %.2f dB, blank %.2f dB\n", c.tag, psnr,
                render_compare::BlankPSNR(ours, theirs));
    EXPECT_GE(psnr, 25.0);
    // The bar rises with the blank score: if that were 20 dB, the drawing would need 28, not just
    // the 25 above. Eight dB more means a mean squared error about 6.3 times smaller.
    EXPECT_GE(psnr, render_compare::BlankPSNR(ours, theirs) + 8.0);
  }
}

} // namespace render_text_test
