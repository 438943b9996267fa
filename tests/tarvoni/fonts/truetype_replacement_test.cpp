// A TrueType or standard font that stands in for a font of an imported
// page: the page is drawn with it at the widths the imported font gives its
// codes, and the document is written afterwards.
#include <gtest/gtest.h>

#include <string>

#include "font_files.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/api/pdf_flat.h"

namespace truetype_replacement_test {

namespace {

std::int32_t First(const void* data, const void* font, std::int32_t, const char*, const char*, bool, bool,
                   std::uint32_t) {
  *static_cast<const void**>(const_cast<void*>(data)) = font;
  return 1;
}

} // namespace

class FontReplacement : public ::testing::TestWithParam<const char*> {};

TEST_P(FontReplacement, ImportedPageDrawsWithTheReplacementAtItsWidths) {
  const std::string name = GetParam();
  const std::string tag = name.substr(0, name.find(' '));
  const std::string source = engineobj_test::TmpPath("replaced_source_" + tag + ".pdf");
  const std::string out = engineobj_test::TmpPath("replaced_" + tag + ".pdf");
  const std::string png = engineobj_test::TmpPath("replaced_" + tag + ".png");
  // Helvetica without program, its codes at the widths of Helvetica.
  engineobj_test::WriteFile(
      source, one_page_file::PageFile("BT /F1 30 Tf 10 90 Td (Hello) Tj ET", "/Font << /F1 5 0 R >>",
                                      {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 72 "
                                           "/LastChar 111 /Widths [722 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
                                           "0 0 0 0 0 0 556 0 0 0 0 0 0 222 0 0 556] "
                                           "/Encoding /WinAnsiEncoding >>"}}));
  std::string check;
  ASSERT_TRUE(engineobj_test::QpdfCheck(source, &check)) << check;
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, out.c_str()), 1);
  ASSERT_GT(Tarvoni::AddFontSearchPathA(pdf, test_fonts::TrueTypeFamiliesFolder(), true), 0);
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  ASSERT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  const void* helvetica = nullptr;
  Tarvoni::EnumDocFonts(pdf, &helvetica, &First);
  ASSERT_NE(helvetica, nullptr);
  EXPECT_EQ(Tarvoni::ReplaceFontA(pdf, helvetica, name.c_str(), 0, true), 0);
  EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
  EXPECT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  EXPECT_TRUE(engineobj_test::QpdfCheck(out, &check)) << check;
  EXPECT_EQ(engineobj_test::RunTool("pdftotext '" + out + "' - | head -1"), "Hello\n");
  // The text is drawn: dark pixels where poppler puts the word.
  const std::string ink = engineobj_test::RunTool(
      "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + png +
      "').convert('L'); print(sum(1 for p in im.crop((10, 80, 110, 115)).getdata() if p < 128))\"");
  EXPECT_GT(std::stoi(ink), 100) << ink;
}

// A host TrueType family, and a standard font.
INSTANTIATE_TEST_SUITE_P(Replacements, FontReplacement, ::testing::Values("Liberation Sans", "Courier"));

}  // namespace truetype_replacement_test
