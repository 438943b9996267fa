// Right-to-left text reaches the page in display order: text extraction
// gives it back in logical order, and the glyphs stand from right to left.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "test_requirements.h"
#include "font_files.h"

namespace text_display_order_test {

using namespace engineobj_test;

namespace {

constexpr std::int32_t cpUnicode = 39;
const char* const kFont = test_fonts::FontFile("DejaVu Sans:style=Book");

// Writes one line of UTF-16 text under a bidirectional mode; the text
// that pdftotext extracts from it.
std::string WriteAndExtract(const std::u16string& text, std::int32_t bidiMode, const std::string& name) {
  const std::string path = TmpPath("bidi_" + name + ".pdf");
  {
    Tarvoni::CPDF pdf;
    EXPECT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    EXPECT_EQ(pdf.Append(), 0);
    EXPECT_GE(pdf.LoadFontExA(kFont, 0, 0, 24, true, cpUnicode), 0);
    EXPECT_EQ(pdf.SetBidiMode(bidiMode), 0);
    EXPECT_EQ(pdf.WriteTextW(50, 400, reinterpret_cast<const std::uint16_t*>(text.c_str()),
                             static_cast<std::uint32_t>(text.size())),
              0);
    EXPECT_EQ(pdf.EndPage(), 0);
    EXPECT_EQ(pdf.CloseFile(), 0);
  }
  std::string qpdf;
  EXPECT_TRUE(QpdfCheck(path, &qpdf)) << qpdf;
  std::string out = RunTool("pdftotext -q '" + path + "' -");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\f')) out.pop_back();
  // pdftotext marks the right-to-left runs it found with RLE and PDF.
  for (const char* mark : {"\u202B", "\u202C"})
    for (std::size_t at; (at = out.find(mark)) != std::string::npos;) out.erase(at, 3);
  return out;
}

TEST(TextDisplayOrder, HebrewAndArabicComeBackInLogicalOrder) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  // "shalom" with a right-to-left mark that must not reach the page.
  const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD\u200F";
  EXPECT_EQ(WriteAndExtract(hebrew, 0, "hebrew"), "\u05E9\u05DC\u05D5\u05DD");
  const std::u16string arabic = u"\u0633\u0644\u0627\u0645";
  EXPECT_EQ(WriteAndExtract(arabic, 1, "arabic"), "\u0633\u0644\u0627\u0645");
  // With reordering off the glyphs stand in logical order from left to
  // right, which extraction reads backwards.
  EXPECT_EQ(WriteAndExtract(u"\u05E9\u05DC\u05D5\u05DD", 2, "hebrew_off"), "\u05DD\u05D5\u05DC\u05E9");
}

TEST(TextDisplayOrder, LatinTextIsLeftAlone) {
  ASSERT_INSTALLED(FileExists(kFont), "fonts-dejavu-core");
  EXPECT_EQ(WriteAndExtract(u"(abc) 12", 1, "latin"), "(abc) 12");
}

}  // namespace

}  // namespace text_display_order_test
