// A TrueType font whose embedded program is OpenType data with CFF outlines
// is drawn from that program whichever stream holds it, /FontFile3
// /OpenType or /FontFile2, as poppler draws it: its own glyphs, and its
// .notdef box for the B it lacks, not an installed font's B.
#include <gtest/gtest.h>

#include <string>

#include "font_files.h"
#include "imported_render.h"
#include "run_tool.h"

namespace render_truetype_cff_program_test {

TEST(RenderTrueTypeCFFProgram, OpenTypeProgramsWithCFFOutlinesDrawTheirGlyphs) {
  // Nimbus Sans cut down to "FACDE" by fontTools' subsetter, its .notdef a
  // box.
  const std::string otf = engineobj_test::TmpPath("truetype_cff_program.otf");
  test_tools::RunTool("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; from fontTools import subset; "
                      "f = TTFont('" + std::string(test_fonts::FontFile("Nimbus Sans:style=Regular:fontformat=CFF")) +
                      "'); o = subset.Options(); o.notdef_outline = True; s = subset.Subsetter(o); "
                      "s.populate(text='FACDE'); s.subset(f); f.save('" + otf + "')\"");
  const std::string program = engineobj_test::ReadFile(otf);
  ASSERT_EQ(program.compare(0, 4, "OTTO"), 0);
  const struct {
    const char* key;
    const char* subtype;
  } kCases[] = {{"/FontFile3", "/Subtype /OpenType"}, {"/FontFile2", ""}};
  int number = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    const std::string tag = "truetype_cff_program_" + std::to_string(++number);
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    engineobj_test::WriteFile(
        file, imported_render::OnePageFile(
                  "BT /F1 40 Tf 10 120 Td (FACADE) Tj 0 -60 Td (BEAD) Tj ET", "/Font << /F1 5 0 R >>",
                  {{5, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+NimbusSans-Regular /FirstChar 65 "
                       "/LastChar 70 /Widths [667 667 722 722 667 611] /Encoding /WinAnsiEncoding "
                       "/FontDescriptor 6 0 R >>"},
                   {6, std::string("<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags 32 "
                                   "/FontBBox [-200 -300 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                                   "/CapHeight 700 /StemV 80 ") +
                           c.key + " 7 0 R >>"},
                   {7, imported_render::Stream(c.subtype, program)}}));
    ASSERT_EQ(test_tools::RunTool("qpdf --check '" + file + "' >/dev/null 2>&1; echo $?"), "0\n");
    const imported_render::TPopplerComparison page =
        imported_render::CompareWithPoppler(file, tag, std::string("OpenType CFF program in ") + c.key);
    ASSERT_GT(page.Ours.width, 0);
    ASSERT_GT(page.Theirs.width, 0);
    EXPECT_GE(page.PSNR, 30.0) << page.Log;  // measured 34.4
    EXPECT_GE(page.PSNR, page.Blank + 8.0) << page.Log;
  }
}

}  // namespace render_truetype_cff_program_test
