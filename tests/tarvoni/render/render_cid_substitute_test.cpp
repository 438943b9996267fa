// Composite fonts of imported pages without an embedded program are drawn
// with an installed TrueType font, their codes reaching its glyphs through
// their Unicode values: the Japanese line of the page is where poppler,
// which substitutes the same way, draws it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "font_files.h"
#include "fontconfig_scope.h"
#include "imported_render.h"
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
    bool columnOnPixels = false;
  } kCases[] = {
      {"valid/pdfjs-90ms_rksj_h_sample.pdf", 48.0},
      {"valid/pdfjs-noembed-identity.pdf", 40.0},
      {"valid/pdfium-vertical_text.pdf", 30.0},
      // The vertical Ryumin-Light-V column starts at x = 194.69 (after two
      // 48-point "Hello" runs, less half an em): poppler puts its glyph
      // origins on whole pixels, rounded down, and draws the column 0.69
      // pixel left of where the engine draws it (as for Georgia, see the
      // README). Moved 0.312 pixel right onto x = 195 (a TJ move in the
      // horizontal font before the vertical one), the column agrees
      // closely; only the Helvetica runs keep poppler's rounding.
      {"damaged/pdfminer-simple3.pdf", 27.0},
      {"damaged/pdfminer-simple3.pdf", 32.0, true},  // measured 33.8
  };
  int number = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    std::string source = std::string(TARVONI_CORPUS_DIR) + "/pdf/" + c.file;
    NEED_CORPUS(std::ifstream(source).good());
    const std::string png = engineobj_test::TmpPath("cid_corpus_" + std::to_string(++number) + ".png");
    if (c.columnOnPixels) {
      std::string bytes = engineobj_test::ReadFile(source);
      const std::size_t at = bytes.find("/F2 48 Tf\n");
      ASSERT_NE(at, std::string::npos);
      bytes.insert(at, "[-6.5] TJ\n");
      source = png + ".pdf";
      engineobj_test::WriteFile(source, bytes);
    }
    ASSERT_TRUE(RenderFirstPage(source, png));
    const render_compare::Picture ours = render_compare::ReadPNG(png);
    test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + source + "' '" + png + ".poppler' 2>/dev/null");
    const rendered_page::Raster theirs = rendered_page::ReadPPM(png + ".poppler.ppm");
    ASSERT_GT(theirs.width, 0);
    const double psnr = render_compare::PSNR(ours, theirs);
    const double blank = render_compare::BlankPSNR(ours, theirs);
    std::printf("%-40s PSNR %6.2f dB (without text %6.2f dB)\n", c.file, psnr, blank);
    EXPECT_GE(psnr, c.floor);
    EXPECT_GE(psnr, blank + 3.0);
  }
}

// Many CJK fonts have CFF outlines (Noto CJK among them).
// With a fontconfig configuration whose only Japanese font is an OpenType
// font with a CID-keyed CFF program of the Adobe-Japan1 collection (made
// here from WenQuanYi Zen Hei's glyphs, glyph ids unlike the CIDs), a
// page's Japanese font without program is drawn with it, its CIDs reaching
// the glyphs through the program's charset, as poppler draws it. In a
// collection the Japanese face is the second (the first holds two kana):
// fontconfig names that face and the engine reads it, so the page draws as
// with the single font (poppler 22.12 reads the first face of a collection
// with CFF outlines whatever face it is given, so every case is compared
// with poppler's drawing of the single font). A program of the
// Adobe-Identity collection (as Noto CJK's) is reached through its cmap
// table instead: its CIDs are not Adobe-Japan1's.
TEST(RenderCIDSubstitute, CFFOutlineFontsStandIn) {
  const char* source = test_fonts::FontFile("WenQuanYi Zen Hei:style=Regular");
  ASSERT_NE(*source, '\0');
  // あいうえお日本語 in UTF-8 for the font maker, in UCS-2 (the codes of
  // the UniJIS-UCS2-H CMap) for the page.
  const std::string text = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  const std::string codes = "<3042304430463048304A65E5672C8A9E>";
  const std::string pdf = engineobj_test::TmpPath("cid_cff_alternate.pdf");
  engineobj_test::WriteFile(
      pdf, imported_render::OnePageFile(
               "BT /F1 20 Tf 10 90 Td " + codes + " Tj ET", "/Font << /F1 5 0 R >>",
               {{5, "<< /Type /Font /Subtype /Type0 /BaseFont /TvMincho /Encoding /UniJIS-UCS2-H "
                    "/DescendantFonts [6 0 R] >>"},
                {6, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /TvMincho /CIDSystemInfo << /Registry (Adobe) "
                    "/Ordering (Japan1) /Supplement 6 >> /FontDescriptor 7 0 R /DW 1000 >>"},
                {7, "<< /Type /FontDescriptor /FontName /TvMincho /Flags 6 /FontBBox [0 -120 1000 880] "
                    "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>"}}));
  ASSERT_EQ(test_tools::RunTool("qpdf --check '" + pdf + "' >/dev/null 2>&1; echo $?"), "0\n");

  const struct {
    const char* file;
    std::string faces;  // family and text of each face
    const char* options;
  } kCases[] = {
      {"TvCIDMincho.otf", "'Tv CID Mincho' '" + text + "'", ""},
      {"TvCIDFaces.ttc", "'Tv Kana' '\xE3\x81\x82\xE3\x81\x84' 'Tv CID Mincho' '" + text + "'", ""},
      {"TvCIDIdentity.otf", "'Tv CID Mincho' '" + text + "'", "--identity "},
  };
  rendered_page::Raster theirs;
  // Each case's configuration is held to the end, so that the next one is
  // not made at the same address (the engine keeps fontconfig's answers per
  // configuration).
  std::vector<FcConfig*> held;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string folder = engineobj_test::TmpPath(std::string("cid_cff_") + c.file);
    mkdir(folder.c_str(), 0755);
    int status = -1;
    const std::string made = test_tools::RunTool(
        std::string("/usr/bin/python3 '" TARVONI_SOURCE_DIR "/tests/make_cid_cff_font.py' ") + c.options + "'" + source +
            "' /usr/share/poppler/cMap/Adobe-Japan1/UniJIS-UCS2-H '" + folder + "/" + c.file + "' " + c.faces +
            " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << made;
    // The font covers Japanese by this configuration's word (it holds only
    // a few characters).
    const std::string conf = folder + "/fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << folder << "</dir><cachedir>" << folder
                        << "/cache</cachedir><match target=\"scan\"><test name=\"family\"><string>Tv CID Mincho"
                           "</string></test><edit name=\"lang\" mode=\"assign\"><langset><string>ja</string>"
                           "</langset></edit></match></fontconfig>\n";

    const std::string png = folder + "/page.png";
    {
      render_compare::FontconfigScope scope(conf);
      ASSERT_TRUE(scope.Active());
      held.push_back(FcConfigReference(nullptr));
      ASSERT_TRUE(RenderFirstPage(pdf, png));
    }

    const render_compare::Picture ours = render_compare::ReadPNG(png);
    if (theirs.width == 0) {
      test_tools::RunTool("FONTCONFIG_FILE='" + conf + "' pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" +
                          png + ".poppler'");
      theirs = rendered_page::ReadPPM(png + ".poppler.ppm");
    }
    ASSERT_GT(theirs.width, 0);
    const double psnr = render_compare::PSNR(ours, theirs);
    const double blank = render_compare::BlankPSNR(ours, theirs);
    std::printf("CFF alternate %s: PSNR %6.2f dB (without text %6.2f dB)\n", c.file, psnr, blank);
    EXPECT_GE(psnr, 44.0);  // measured 47.0
    EXPECT_GE(psnr, blank + 8.0);
  }
  for (FcConfig* config : held) FcConfigDestroy(config);
}

} // namespace render_cid_substitute_test
