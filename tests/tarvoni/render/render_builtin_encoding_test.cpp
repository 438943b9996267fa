// A symbolic Type 1 font without /Encoding shows its codes through its
// program's own encoding alone: a code the program's encoding leaves at
// .notdef draws nothing, even where the program holds a glyph named after
// the code's character, and a code the encoding gives another glyph draws
// that glyph, as poppler draws them and as the font's glyph test answers.
#include <gtest/gtest.h>

#include <string>

#include "font_files.h"
#include "imported_render.h"
#include "run_tool.h"

namespace render_builtin_encoding_test {

// Dark pixels of a picture inside a band of columns, all rows.
int InkInColumns(const render_compare::Picture& p, int left, int right) {
  int ink = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = left; x < right && x < p.width; ++x)
      if (p.data[(static_cast<std::size_t>(y) * p.width + x) * p.channels] < 128) ++ink;
  return ink;
}

TEST(RenderBuiltInEncoding, SymbolicType1FontsWithoutEncodingDrawThroughTheProgramsEncoding) {
  // Nimbus Sans with an encoding of its own: A at 65, B at 71 (G); 66 (B)
  // and everything else .notdef, although the program holds B and G.
  std::string program = engineobj_test::ReadFile(test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1"));
  const std::string standard = "/Encoding StandardEncoding def";
  const std::size_t at = program.find(standard);
  ASSERT_NE(at, std::string::npos);
  program.replace(at, standard.size(),
                  "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\ndup 71 /B put\n"
                  "readonly def");
  const std::size_t length1 = program.find("eexec") + 6;
  // "ABG" at 60 points, each code 50 points apart from x = 20: A in
  // columns 20 to 70, nothing in 70 to 120, B in 120 to 170.
  const std::string file = engineobj_test::TmpPath("builtin_encoding.pdf");
  engineobj_test::WriteFile(
      file, imported_render::OnePageFile(
                "BT /F1 60 Tf 20 80 Td (ABG) Tj ET", "/Font << /F1 5 0 R >>",
                {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular /FirstChar 65 /LastChar 71 "
                     "/Widths [833 833 833 833 833 833 833] /FontDescriptor 6 0 R >>"},
                 {6, "<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags 4 /FontBBox [-200 -300 "
                     "1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>"},
                 {7, imported_render::Stream("/Length1 " + std::to_string(length1) + " /Length2 " +
                                                 std::to_string(program.size() - length1) + " /Length3 0",
                                             program)}}));
  ASSERT_EQ(test_tools::RunTool("qpdf --check '" + file + "' >/dev/null 2>&1; echo $?"), "0\n");

  const imported_render::TPopplerComparison page =
      imported_render::CompareWithPoppler(file, "builtin_encoding", "symbolic Type 1 without /Encoding");
  ASSERT_GT(page.Ours.width, 0);
  ASSERT_GT(page.Theirs.width, 0);
  // Poppler draws A, nothing, B.
  ASSERT_GT(InkInColumns(page.Theirs, 20, 70), 100);
  ASSERT_EQ(InkInColumns(page.Theirs, 72, 118), 0);
  ASSERT_GT(InkInColumns(page.Theirs, 120, 170), 100);
  EXPECT_GT(InkInColumns(page.Ours, 20, 70), 100) << page.Log;
  EXPECT_EQ(InkInColumns(page.Ours, 72, 118), 0) << "code 66 is .notdef in the program's encoding";
  EXPECT_GE(page.PSNR, 25.0);  // measured 26.7: poppler's edges of glyphs this large differ
  EXPECT_GE(page.PSNR, page.Blank + 8.0);
}

}  // namespace render_builtin_encoding_test
