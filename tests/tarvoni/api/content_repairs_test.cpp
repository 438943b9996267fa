// Damaged content that the engine repairs while it reads a page (here for
// ComputeBBox) goes back into the content stream it was read from: the
// written file holds the repaired bytes, as qpdf decodes them, and passes
// qpdf's check. The page is imported, so its content is a form the page
// draws.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_util.h"
#include "one_page_file.h"
#include "tarvoni/api/cpdf.h"

namespace content_repairs_test {

namespace {

using engineobj_test::TmpPath;

TEST(ContentRepairs, RepairsMadeWhileReadingAreWrittenIntoTheContent) {
  struct TCase {
    const char* Name;
    std::string Content;
    std::string Damaged;   // gone from the written content
    std::string Repaired;  // in its place
  } cases[] = {
      {"surplus EMC", "0 0 10 10 re f EMC 0 0 5 5 re f\n", "EMC", "0 0 10 10 re f     0 0 5 5 re f"},
      {"name at the end", "0 0 10 10 re f /Name", "/Name", "0 0 10 10 re f      "},
      {"fractional inline image sizes", "BI /W 2.0 /H 1.50 /BPC 8 /CS /G ID \x80\x80 EI\n", "2.0",
       "/W 2   /H 1    /BPC 8"},
      {"bytes before EI", "BI /W 2 /H 1 /BPC 8 /CS /G ID \x80\x80 xy EI\n", "xy", "\x80\x80 \n\n\nEI"},
  };
  for (const TCase& c : cases) {
    const std::string source = TmpPath(std::string(c.Name) + "_src.pdf");
    engineobj_test::WriteFile(source, one_page_file::StreamsPageFile({c.Content}));
    const std::string path = TmpPath(std::string(c.Name) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    ASSERT_EQ(pdf.EditPage(1), 0);
    Tarvoni::TPDFBoxRect box{};
    EXPECT_EQ(pdf.ComputeBBox(&box, 0), 0) << c.Name;
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << c.Name << ": " << report;
    const std::string content = engineobj_test::FirstFormContent(path);
    EXPECT_EQ(content.find(c.Damaged), std::string::npos) << c.Name << ": " << content;
    EXPECT_NE(content.find(c.Repaired), std::string::npos) << c.Name << ": " << content;
  }
}

} // namespace

} // namespace content_repairs_test
