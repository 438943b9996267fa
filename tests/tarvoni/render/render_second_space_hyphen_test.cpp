// The encodings of PDF give space and hyphen a second code (WinAnsi 240 and
// 255 octal): an embedded Type 1 program draws its hyphen there, as poppler
// does, not the glyph its own encoding puts at that code.
#include <gtest/gtest.h>

#include <string>

#include "font_files.h"
#include "imported_render.h"
#include "run_tool.h"

namespace render_second_space_hyphen_test {

// Dark pixels of a picture inside a band of columns, all rows.
int InkInColumns(const render_compare::Picture& p, int left, int right) {
  int ink = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = left; x < right && x < p.width; ++x)
      if (p.data[(static_cast<std::size_t>(y) * p.width + x) * p.channels] < 128) ++ink;
  return ink;
}

TEST(RenderSecondSpaceAndHyphen, WinAnsiSoftHyphenCodeDrawsTheHyphen) {
  const std::string program = engineobj_test::ReadFile(test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1"));
  ASSERT_INSTALLED(!program.empty(), "fonts-urw-base35");
  const std::size_t length1 = program.find("eexec") + 6;
  // Codes 45 and 173 at 60 points, 50 points apart from x = 20.
  std::string widths;
  for (int code = 45; code <= 173; ++code) widths += "833 ";
  const std::string file = engineobj_test::TmpPath("second_hyphen.pdf");
  engineobj_test::WriteFile(
      file, imported_render::OnePageFile(
                "BT /F1 60 Tf 20 80 Td (-\\255) Tj ET", "/Font << /F1 5 0 R >>",
                {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FirstChar 45 /LastChar 173 "
                     "/Widths [" + widths + "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>"},
                 {6, "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [-200 -300 "
                     "1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>"},
                 {7, imported_render::Stream("/Length1 " + std::to_string(length1) + " /Length2 " +
                                                 std::to_string(program.size() - length1) + " /Length3 0",
                                             program)}}));
  ASSERT_EQ(test_tools::RunTool("qpdf --check '" + file + "' >/dev/null 2>&1; echo $?"), "0\n");
  const imported_render::TPopplerComparison page =
      imported_render::CompareWithPoppler(file, "second_hyphen", "WinAnsi code 173");
  ASSERT_GT(page.Ours.width, 0);
  ASSERT_GT(page.Theirs.width, 0);
  const int hyphen = InkInColumns(page.Ours, 20, 70);
  ASSERT_GT(hyphen, 50) << page.Log;
  // Poppler draws the hyphen twice; so does the engine.
  EXPECT_NEAR(InkInColumns(page.Theirs, 70, 120), InkInColumns(page.Theirs, 20, 70), 20);
  EXPECT_NEAR(InkInColumns(page.Ours, 70, 120), hyphen, 20);
  EXPECT_GE(page.PSNR, page.Blank + 8.0);
}

}  // namespace render_second_space_hyphen_test
