// TrueType and Type 1 fonts of imported pages without an embedded program
// that name a font other than the standard ones and their other names are
// drawn with the host font the engine binds to them, the installed font
// fontconfig gives for that name (DejaVu Serif for Georgia, URW's P052 for
// Palatino here), as poppler draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "imported_render.h"

namespace render_named_substitute_test {

TEST(RenderNamedSubstitute, FontsWithoutProgramAreDrawnWithTheInstalledFontOfTheirName) {
  const struct {
    const char* what;
    const char* subtype;
    const char* baseFont;
    int flags;  // of the descriptor: 1 fixed pitch, 2 serif, 32 nonsymbolic, 64 italic, 262144 bold
    const char* pattern;  // the font fontconfig gives for the name
    double floor;         // PSNR against poppler; a standard font in its place stays far below (about 17 dB)
    // Widths rounded up to whole pixels at 20 points (multiples of 50):
    // every glyph origin falls on a pixel, and no glyph is wider than its
    // advance (a glyph is narrowed to a smaller width, which poppler
    // leaves to its scaling of the whole font).
    bool onPixels;
  } kCases[] = {
      // Georgia's line loses about 3 dB to poppler's whole-pixel glyph
      // origins (28.5 dB; see the README): with every origin on a pixel, the
      // glyphs agree at about 46 dB. The bold line and the Type 1 fonts keep
      // 30 dB either way.
      {"Georgia", "TrueType", "Georgia", 2 | 32, "Georgia", 27.5},
      {"Georgia, origins on pixels", "TrueType", "Georgia", 2 | 32, "Georgia", 40.0, true},
      {"Georgia, bold", "TrueType", "Georgia,Bold", 2 | 32 | 262144, "Georgia:bold", 30.0},
      // Arial is one of the standard fonts' other names: like the other
      // readers, the engine draws it with the standard font.
      {"Arial, bold", "TrueType", "Arial,Bold", 32 | 262144, "Helvetica:bold", 30.0},
      // Type 1 fonts: the installed font may be a CFF (OpenType) program.
      {"Palatino, Type 1", "Type1", "Palatino-Roman", 2 | 32, "Palatino", 30.0},
      {"Bookman light, Type 1", "Type1", "Bookman-Light", 2 | 32, "Bookman:light", 30.0},
      {"Georgia, Type 1", "Type1", "Georgia", 2 | 32, "Georgia", 27.5},
  };
  int number = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string tag = "named_substitute_" + std::to_string(++number);
    // The file's widths are those of the installed font, as a producer
    // writes the widths of the font it names: readers that fit substitute
    // glyphs to the widths leave them as they are.
    const std::string widths = test_tools::RunTool(
        "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
        "m = f.getBestCmap(); u = f['head'].unitsPerEm; "
        "print('[' + ' '.join(str(round(f['hmtx'][m[c]][0] * 1000 / u)) for c in range(32, 127)) + ']')\" "
        "\"$(fc-match -f '%{file}' '" + std::string(c.pattern) + "')\"");
    ASSERT_EQ(widths.rfind("[", 0), 0u) << widths;
    std::string widthArray = widths.substr(0, widths.find('\n'));
    if (c.onPixels) {
      std::string rounded = "[";
      for (std::size_t at = 1; at < widthArray.size() && widthArray[at] != ']';) {
        const std::size_t end = widthArray.find_first_of(" ]", at);
        const long w = std::stol(widthArray.substr(at, end - at));
        rounded += (rounded.size() > 1 ? " " : "") + std::to_string((w + 49) / 50 * 50);
        at = widthArray[end] == ' ' ? end + 1 : end;
      }
      widthArray = rounded + "]";
    }
    const std::string content = std::string("BT /F1 ") + (c.onPixels ? "20" : "22") +
                                " Tf 10 150 Td (Hamburgefonts) Tj 0 -40 Td (Quick brown fox) Tj 0 -40 Td (0123456789) Tj ET";
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    engineobj_test::WriteFile(file, imported_render::OnePageFile(content, "/Font << /F1 5 0 R >>",
                                                             {{5, std::string("<< /Type /Font /Subtype /") + c.subtype +
                                                                      " /BaseFont /" + c.baseFont +
                                                                      " /Encoding /WinAnsiEncoding /FirstChar 32"
                                                                      " /LastChar 126 /Widths " + widthArray +
                                                                      " /FontDescriptor 6 0 R >>"},
                                                              {6, std::string("<< /Type /FontDescriptor /FontName /") +
                                                                      c.baseFont + " /Flags " + std::to_string(c.flags) +
                                                                      " /FontBBox [-200 -250 1200 950] /ItalicAngle " +
                                                                      ((c.flags & 64) ? "-12" : "0") +
                                                                      " /Ascent 900 /Descent -220 /CapHeight 700"
                                                                      " /StemV 80 >>"}}));
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, tag, 72, &log);
    const rendered_page::Raster theirs = imported_render::PopplerPage(file, 72);
    ASSERT_GT(ours.width, 0);
    ASSERT_GT(theirs.width, 0);
    const double psnr = render_compare::PSNR(ours, theirs);
    const double blank = render_compare::BlankPSNR(ours, theirs);
    std::printf("%s: PSNR %.2f dB (without text %.2f dB)\n", c.what, psnr, blank);
    EXPECT_GE(psnr, c.floor) << log;
    EXPECT_GE(psnr, blank + 8.0) << log;
  }
}

namespace {

// The rightmost dark column of a band of rows (from the top), -1 for none.
int RightmostInk(const render_compare::Picture& p, int top, int bottom) {
  int right = -1;
  for (int y = top; y < bottom && y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.data[(static_cast<std::size_t>(y) * p.width + x) * p.channels] < 128) right = std::max(right, x);
  return right;
}

}  // namespace

// A font without program whose widths are narrower than the glyphs of the
// host font that draws it keeps each glyph inside its advance, as poppler
// does: Helvetica-Narrow, which fontconfig answers with Nimbus Sans (its W
// 944 units wide where the font gives 774), and Georgia measured at three
// quarters of DejaVu Serif, the font fontconfig gives for it. Drawn at
// full width, the last W of the line would run on by about 5 points.
TEST(RenderNamedSubstitute, HostFontGlyphsKeepToTheFontsWidths) {
  const struct {
    const char* subtype;
    const char* baseFont;
    int flags;
    const char* widthsOf;  // the installed font whose advances give the widths
    double scale;          // of those advances
  } kCases[] = {
      {"Type1", "Helvetica-Narrow", 32, "Nimbus Sans Narrow:fontformat=CFF", 1.0},
      {"TrueType", "Georgia", 2 | 32, "Georgia", 0.75},
  };
  int number = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.baseFont);
    const std::string tag = "narrowed_substitute_" + std::to_string(++number);
    const std::string widths = test_tools::RunTool(
        "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
        "m = f.getBestCmap(); u = f['head'].unitsPerEm; "
        "print('[' + ' '.join(str(round(f['hmtx'][m[c]][0] * 1000 * " + std::to_string(c.scale) +
        " / u)) for c in range(32, 127)) + ']')\" \"$(fc-match -f '%{file}' '" + std::string(c.widthsOf) + "')\"");
    ASSERT_EQ(widths.rfind("[", 0), 0u) << widths;
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    engineobj_test::WriteFile(
        file, imported_render::OnePageFile(
                  "BT /F1 30 Tf 10 150 Td (WWWWWW) Tj /F1 20 Tf 0 -50 Td (Hamburgefonts mm) Tj ET",
                  "/Font << /F1 5 0 R >>",
                  {{5, std::string("<< /Type /Font /Subtype /") + c.subtype + " /BaseFont /" + c.baseFont +
                           " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 126 /Widths " +
                           widths.substr(0, widths.find('\n')) + " /FontDescriptor 6 0 R >>"},
                   {6, std::string("<< /Type /FontDescriptor /FontName /") + c.baseFont + " /Flags " +
                           std::to_string(c.flags) +
                           " /FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700"
                           " /StemV 80 >>"}}));
    ASSERT_EQ(test_tools::RunTool("qpdf --check '" + file + "' >/dev/null 2>&1; echo $?"), "0\n");
    const imported_render::TPopplerComparison page =
        imported_render::CompareWithPoppler(file, tag, std::string(c.baseFont) + " narrowed");
    ASSERT_GT(page.Ours.width, 0);
    ASSERT_GT(page.Theirs.width, 0);
    // The W line ends where its last advance ends (x = 149.3).
    const int right = RightmostInk(page.Ours, 20, 55);
    EXPECT_LE(right, 150) << page.Log;
    EXPECT_NEAR(right, RightmostInk(page.Theirs, 20, 55), 2);
    EXPECT_GE(page.PSNR, 25.0) << page.Log;  // measured 26.3 and 30.0: poppler narrows the whole font alike
    EXPECT_GE(page.PSNR, page.Blank + 8.0) << page.Log;
  }
}

}  // namespace render_named_substitute_test
