// Text in a font selected for a CJK code page: 8-bit text in that code
// page, and UTF-8 text, which the 8-bit operations convert to UTF-16, are
// measured and written; only the UTF-16 operations refuse such a font.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "font_files.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace cjk_code_page_text_test {

using namespace engineobj_test;

namespace {

constexpr std::int32_t cpCJK_GBK_Uni = 44;
constexpr std::uint32_t gfAnsiStringIsUTF8 = 32;
const char* const kGBK = "ab\xD6\xD0\xCE\xC4";           // "ab" and two Hanzi in GBK
const char* const kUTF8 = "ab\xE4\xB8\xAD\xE6\x96\x87";  // the same in UTF-8

} // namespace

TEST(CJKCodePageText, EightBitAndUTF8TextAreMeasuredAndWritten) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  const std::string path = TmpPath("cjk.pdf");
  ASSERT_TRUE(Tarvoni::CreateNewPDFA(pdf, path.c_str()));
  ASSERT_GT(pdf->AddFontSearchPathA(test_fonts::TrueTypeFamiliesFolder(), true), 0);
  ASSERT_TRUE(Tarvoni::Append(pdf));
  ASSERT_GE(pdf->SetFontA("WenQuanYi Zen Hei", 0, 12, true, cpCJK_GBK_Uni), 0);

  const double width = pdf->GetTextWidthA(kGBK, 6);
  EXPECT_GT(width, 2 * pdf->GetTextWidthA("a", 1));
  EXPECT_EQ(pdf->WriteTextA(50, 700, kGBK, 6), 0);
  // Formatted text lays words out by their widths: a blank stays between them.
  ASSERT_EQ(pdf->SetTextRect(50, 650, 400, 100), 0);
  EXPECT_EQ(pdf->WriteFTextA(0, "ab\xD6\xD0\xCE\xC4 cd"), 0);
  const std::uint16_t wide[] = {'a', 'b', 0};
  EXPECT_LT(pdf->WriteTextW(50, 600, wide, 2), 0);

  pdf->SetGStateFlags(gfAnsiStringIsUTF8, false);
  EXPECT_DOUBLE_EQ(pdf->GetTextWidthA(kUTF8, 8), width);
  EXPECT_EQ(pdf->WriteTextA(50, 550, kUTF8, 8), 0);
  EXPECT_EQ(pdf->WriteAngleTextA(kUTF8, 8, 0, 50, 500, 0, 0), 0);
  const Tarvoni::TPDFMatrix m{1, 0, 0, 1, 50, 450};
  EXPECT_EQ(pdf->WriteTextMatrixA(&m, kUTF8, 8), 0);

  ASSERT_TRUE(Tarvoni::EndPage(pdf));
  ASSERT_TRUE(Tarvoni::CloseFile(pdf));
  Tarvoni::DeletePDF(pdf);
  std::string check;
  EXPECT_TRUE(QpdfCheck(path, &check)) << check;
  const std::string text = RunTool("pdftotext -raw -enc UTF-8 '" + path + "' -");
  EXPECT_EQ(text, "ab\xE4\xB8\xAD\xE6\x96\x87\nab\xE4\xB8\xAD\xE6\x96\x87 cd\n" + std::string(kUTF8) + "\n" + kUTF8 +
                      "\n" + kUTF8 + "\n\f");
}

} // namespace cjk_code_page_text_test
