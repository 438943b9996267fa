// Embedded Type 1 programs whose eexec line ends in CR LF, in two line
// feeds, in blanks before the line end, or in a lone CR before a section
// whose first byte looks like white space, with a /Length1 that points
// after the line end or onto its line feed: the page draws the glyphs as
// poppler draws them, and only the /Length1 on the line feed is logged.
// Poppler skips white space after eexec whatever /Length1 says, so it
// draws a substitute for the sections that start with such a byte (which
// encryptors must avoid); the engine keeps to /Length1 and draws them.
#include <gtest/gtest.h>

#include <string>

#include "imported_render.h"
#include "test_requirements.h"
#include "tiny_type1.h"

namespace render_type1_eexec_line_test {

template <class Pixels>
int DarkPixels(const Pixels& data, int width, int height, int channels) {
  int dark = 0;
  for (int i = 0; i < width * height; ++i) dark += static_cast<unsigned char>(data[static_cast<std::size_t>(i) * channels]) < 128;
  return dark;
}

TEST(RenderType1EexecLine, EmbeddedProgramsDrawWhateverEndsTheEexecLine) {
  const tiny_type1::TParts parts = tiny_type1::Assemble();
  ASSERT_INSTALLED(!parts.Binary.empty(), "t1utils");
  struct Case {
    const char* label;
    const char* lineEnd;
    std::string binary;
    int length1Shift;  // /Length1 against the true end of the clear text
    bool popplerDraws;
  };
  const Case cases[] = {
      {"crlf", "\r\n", parts.Binary, 0, true},
      {"crlf_length1_on_lf", "\r\n", parts.Binary, -1, true},
      {"two_lf", "\n\n", parts.Binary, 0, true},
      {"blanks_crlf", " \t\r\n", parts.Binary, 0, true},
      {"crlf_section_starts_with_space", "\r\n", tiny_type1::BinaryStartingWith(parts.Binary, ' '), 0, false},
      {"cr_section_starts_with_lf", "\r", tiny_type1::BinaryStartingWith(parts.Binary, '\n'), 0, false},
  };
  for (const Case& c : cases) {
    const std::string program = parts.Clear + c.lineEnd + c.binary;
    const std::size_t length1 = parts.Clear.size() + std::string(c.lineEnd).size() + c.length1Shift;
    const std::string file = engineobj_test::TmpPath(std::string("type1_eexec_") + c.label + ".pdf");
    engineobj_test::WriteFile(
        file,
        imported_render::OnePageFile(
            "BT /F1 60 Tf 10 80 Td (AAA) Tj ET", "/Font << /F1 5 0 R >>",
            {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /TinyEexec /FirstChar 65 /LastChar 65 /Widths [600] "
                 "/FontDescriptor 6 0 R >>"},
             {6, "<< /Type /FontDescriptor /FontName /TinyEexec /Flags 32 /FontBBox [0 0 600 700] /ItalicAngle 0 "
                 "/Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>"},
             {7, imported_render::Stream("/Length1 " + std::to_string(length1) + " /Length2 " +
                                             std::to_string(program.size() - length1) + " /Length3 0",
                                         program)}}));
    ASSERT_EQ(test_tools::RunTool("qpdf --check '" + file + "' >/dev/null 2>&1; echo $?"), "0\n") << c.label;
    std::string log;
    const render_compare::Picture ours = imported_render::RenderImported(file, c.label, 72, &log);
    const rendered_page::Raster theirs = imported_render::PopplerPage(file, 72);
    // Three boxes of 30 x 42 points.
    EXPECT_EQ(DarkPixels(theirs.data, theirs.width, theirs.height, 3) > 3000, c.popplerDraws) << c.label;
    EXPECT_GT(DarkPixels(ours.data, ours.width, ours.height, ours.channels), 3000) << c.label << "\n" << log;
    EXPECT_EQ(log.find("Length1 key of embedded Type1 font is incorrect!") != std::string::npos, c.length1Shift != 0)
        << c.label << "\n" << log;
  }
}

}  // namespace render_type1_eexec_line_test
