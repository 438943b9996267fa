// Pages of a file rewritten in place: what a reader shows of them stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/rewriter/file_rewriter.h"
#include "test_build.h"

namespace file_rewriter_test {

// Text shown with the font a graphics state sets (/Font) rather than Tf
// stays text of that font.
TEST(FileRewriter, TextInTheFontOfAGraphicsStateStays) {
  const std::string file = one_page_file::PageFile(
      "BT /GS1 gs 20 100 Td (Hello) Tj ET", "/ExtGState << /GS1 5 0 R >>",
      {{5, "<< /Type /ExtGState /Font [6 0 R 24] >>"},
       {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}});
  Tarvoni::CPDF engine;
  std::vector<std::uint8_t> result;
  std::vector<Tarvoni::TPageRewrite> pages;
  ASSERT_EQ(Tarvoni::RewriteFilePages(engine, std::vector<std::uint8_t>(file.begin(), file.end()), 0, result, pages),
            0);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].Result, 0);
  EXPECT_FALSE(pages[0].Repaired);
  const std::string out = std::string(test_build::OutputRoot()) + "/rewriter_font_of_a_state.pdf";
  ASSERT_TRUE(one_page_file::WriteFile(out, std::string(result.begin(), result.end())));
  int status = 0;
  const std::string check = test_tools::RunTool("qpdf --check '" + out + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_NE(test_tools::RunTool("pdftotext '" + out + "' - 2>&1").find("Hello"), std::string::npos);
  EXPECT_NE(test_tools::RunTool("qpdf --qdf --stream-data=uncompress '" + out + "' - | grep -a 'Tj'").find("Hello"),
            std::string::npos);
}

} // namespace file_rewriter_test
