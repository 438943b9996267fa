// Damaged content that the engine repairs while it reads a page (here for
// ComputeBBox, and IsEmptyPage in the glyph procedures of a Type 3 font)
// goes back into the content stream it was read from: the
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
    one_page_file::ImportFirstPageForEditing(pdf, source, c.Name, path.c_str());
    ASSERT_FALSE(HasFatalFailure());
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

// The glyph procedures of an imported Type 3 font are run by the page
// tests; what they repair goes into the procedure the font writes, also
// where the procedure was stored filtered. The glyphs paint white, so the
// test reads them to their end.
TEST(ContentRepairs, RepairsOfGlyphProceduresAreWrittenIntoTheFont) {
  const auto hex = [](const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out + ">";
  };
  struct TCase {
    const char* Name;
    bool Filtered;  // stored as ASCIIHex
    std::string Procedure;
    std::string Repaired;  // the whole procedure written
  } cases[] = {
      {"glyph surplus EMC", true, "500 0 d0 1 g 0 0 500 500 re f EMC\n", "500 0 d0 1 g 0 0 500 500 re f    \n"},
      {"glyph name at the end", false, "500 0 d0 1 g 0 0 500 500 re f /Name", "500 0 d0 1 g 0 0 500 500 re f      "},
  };
  for (const TCase& c : cases) {
    const std::string source = TmpPath(std::string(c.Name) + "_src.pdf");
    const std::string glyph = c.Filtered ? one_page_file::Stream("/Filter /ASCIIHexDecode", hex(c.Procedure))
                                         : one_page_file::Stream("", c.Procedure);
    engineobj_test::WriteFile(
        source, one_page_file::PageFile(
                    "BT /T3 20 Tf 50 50 Td (A) Tj ET\n", "/Font << /T3 5 0 R >>",
                    {{5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.001 0 0 0.001 0 0] "
                         "/CharProcs << /g 6 0 R >> /Encoding << /Differences [65 /g] >> /FirstChar 65 /LastChar 65 "
                         "/Widths [500] >>"},
                     {6, glyph}}));
    const std::string path = TmpPath(std::string(c.Name) + ".pdf");
    Tarvoni::CPDF pdf;
    one_page_file::ImportFirstPageForEditing(pdf, source, c.Name, path.c_str());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pdf.IsEmptyPage(), 1) << c.Name;
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << c.Name << ": " << report;
    const std::string written = engineobj_test::RunTool(
        "/usr/bin/python3 -c \"import pikepdf,sys\n"
        "with pikepdf.open(sys.argv[1]) as p:\n"
        " for o in p.objects:\n"
        "  if isinstance(o, pikepdf.Dictionary) and o.get('/Subtype') == '/Type3':\n"
        "   sys.stdout.buffer.write(o.CharProcs.g.read_bytes())\" '" +
        path + "'");
    EXPECT_EQ(written, c.Repaired) << c.Name;
  }
}

} // namespace

} // namespace content_repairs_test
