// Find and replace through the text stack: InitStack, GetPageText up to
// the record that holds the word, ReplacePageText (or the Ex forms), then
// FlushPageContent. The written file passes qpdf, and pdftotext shows the
// replacement with the rest of the text unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace replace_page_text_test {

namespace {

using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;
using engineobj_test::TmpPath;

// Edits the text of a freshly written page and reads the result back from the saved file. The
// fixture leaves a page with three lines open; a test walks its text records with FindRecord,
// replaces the text of the current record, flushes the page and calls Save. An edit needs the
// record that GetPageText delivered last, and it must be flushed before Save ends the page. The
// flat functions report success as 1, the CPDF methods used in one test as 0.
constexpr std::int32_t cp1252 = 2;

// The record's text as the font decodes it (ASCII only).
std::string Decoded(const Tarvoni::TPDFStack& stack) {
  // A record holds its text in kerned pieces, so they are joined first; a word split by kerning
  // would otherwise not be found.
  std::string out;
  for (std::uint32_t i = 0; i < stack.KerningCount; ++i)
    for (std::uint32_t k = 0; k < stack.Kerning[i].Length; ++k) out += static_cast<char>(stack.Kerning[i].Text[k]);
  return out;
}

// Takes the length from TextLen, so a zero byte does not end the text early; a null Text gives an
// empty string.
std::string Raw(const Tarvoni::TPDFStack& stack) {
  return stack.Text ? std::string(reinterpret_cast<const char*>(stack.Text), stack.TextLen) : std::string();
}

// Walks the open page to the first record whose text contains word.
bool FindRecord(Tarvoni::IPDF* pdf, Tarvoni::TPDFStack& stack, const std::string& word) {
  // On success the stack stays on the matching record, ready for ReplacePageText. False means that
  // the stack could not be initialised or the records ran out.
  if (Tarvoni::InitStack(pdf, &stack) != 1) return false;
  while (Tarvoni::GetPageText(pdf, &stack) == 1)
    if (Decoded(stack).find(word) != std::string::npos || Raw(stack).find(word) != std::string::npos) return true;
  return false;
}

// Turns each run of blanks and breaks into one space and drops them at both ends, so "Hello
// world\n\f" becomes "Hello world" and line breaks do not affect the comparison.
std::string Collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\f' || c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// With -raw the text comes in content stream order, and the final dash sends it to standard
// output.
std::string PageText(const std::string& path) { return Collapsed(RunTool("pdftotext -q -raw '" + path + "' -")); }

class ReplacePageText : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    // No file name is given here; Save names the output file just before closing.
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
    ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, false, cp1252), 0);
    ASSERT_EQ(Tarvoni::WriteTextA(pdf, 50, 700, "Hello world"), 1);
    ASSERT_EQ(Tarvoni::WriteTextA(pdf, 50, 680, "Second line"), 1);
    ASSERT_EQ(Tarvoni::WriteTextA(pdf, 50, 660, "Third line"), 1);
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }

  std::string Save(const std::string& name) {
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a string does not allow.
    EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
    const std::string path = TmpPath("replace_" + name + ".pdf");
    EXPECT_EQ(Tarvoni::OpenOutputFileA(pdf, path.c_str()), 1);
    EXPECT_EQ(Tarvoni::CloseFile(pdf), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheck(path, &report)) << report;
    return path;
  }

  Tarvoni::IPDF* pdf = nullptr;
  Tarvoni::TPDFStack stack;
};

TEST_F(ReplacePageText, ReplacesAWordOfAnEnginePage) {
  ASSERT_TRUE(FindRecord(pdf, stack, "Second"));
  ASSERT_EQ(Tarvoni::ReplacePageText(pdf, "Changed line", &stack), 1) << Tarvoni::GetErrorMessage(pdf);
  ASSERT_EQ(Tarvoni::FlushPageContent(pdf, &stack), 1) << Tarvoni::GetErrorMessage(pdf);
  EXPECT_EQ(PageText(Save("engine")), "Hello world Changed line Third line");
}

TEST_F(ReplacePageText, DeletesAndCutsText) {
  ASSERT_TRUE(FindRecord(pdf, stack, "Hello"));
  // Null and the empty string both delete the text of a record, so two of the three lines vanish.
  ASSERT_EQ(Tarvoni::ReplacePageText(pdf, nullptr, &stack), 1);
  // Reading can go on after an edit; one flush at the end writes both changes.
  ASSERT_EQ(Tarvoni::GetPageText(pdf, &stack), 1);
  ASSERT_EQ(Tarvoni::ReplacePageText(pdf, "", &stack), 1);
  ASSERT_EQ(Tarvoni::FlushPageContent(pdf, &stack), 1);
  EXPECT_EQ(PageText(Save("deleted")), "Third line");
}

TEST_F(ReplacePageText, TheExFormWritesWithTheActiveFontAtTheOldPlace) {
  ASSERT_TRUE(FindRecord(pdf, stack, "Third"));
  // The font is changed after the record was found, since the Ex form takes the font active at the
  // time of the call.
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Courier", 0, 12, false, cp1252), 0);
  ASSERT_EQ(Tarvoni::ReplacePageTextExA(pdf, "Courier line", &stack), 1) << Tarvoni::GetErrorMessage(pdf);
  ASSERT_EQ(Tarvoni::FlushPageContent(pdf, &stack), 1) << Tarvoni::GetErrorMessage(pdf);
  const std::string path = Save("ex");
  EXPECT_EQ(PageText(path), "Hello world Second line Courier line");
  EXPECT_NE(RunTool("pdffonts '" + path + "'").find("Courier"), std::string::npos);
}

// The 8-bit and the UTF-16 variant report as the one operation they are.
TEST(ReplacePageTextEx, BothVariantsReportUnderOneName) {
  const std::uint16_t wide[] = {'x', 0};
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "W" : "A");
    Tarvoni::CPDF pdf;
    std::vector<std::string> reported;
    // The lambda captures nothing, so it converts to a plain function pointer; the list of
    // messages reaches it through the data argument.
    pdf.SetOnErrorProc(&reported, [](const void* data, std::int32_t, const char* message, std::int32_t) -> std::int32_t {
      static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message);
      return 0;
    });
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.Append(), 0);
    Tarvoni::TPDFStack stack{};
    auto replace = [&](Tarvoni::TPDFStack* record) {
      return utf16 ? pdf.ReplacePageTextExW(wide, record) : pdf.ReplacePageTextExA("x", record);
    };
    // The record is checked before the font, so null gives the pointer error although no font is
    // set either. 0xF7FFFF18 is -(0x08000000 | 232) and 0xFBFFFF9B is -(0x04000000 | 101).
    EXPECT_EQ(static_cast<std::uint32_t>(replace(nullptr)), 0xF7FFFF18u);
    EXPECT_EQ(static_cast<std::uint32_t>(replace(&stack)), 0xFBFFFF9Bu);  // no font set yet
    EXPECT_EQ(reported, (std::vector<std::string>{"ReplacePageTextEx: Pointer cannot be NULL!",
                                                  "ReplacePageTextEx: No active font!"}));
  }
}

TEST_F(ReplacePageText, ARecordFromAnotherPositionIsRefused) {
  ASSERT_TRUE(FindRecord(pdf, stack, "Hello"));
  // The copy keeps the position of the first record while the original moves on to the second.
  Tarvoni::TPDFStack old = stack;
  ASSERT_EQ(Tarvoni::GetPageText(pdf, &stack), 1);
  EXPECT_EQ(Tarvoni::ReplacePageText(pdf, "x", &old), 0);
  EXPECT_NE(std::string(Tarvoni::GetErrorMessage(pdf)).find("Stack is not initialized!"), std::string::npos);
  EXPECT_EQ(Tarvoni::ReplacePageText(pdf, "x", nullptr), 0);
  // Nothing edited: flushing keeps the content.
  ASSERT_EQ(Tarvoni::FlushPageContent(pdf, &stack), 1);
  EXPECT_EQ(PageText(Save("refused")), "Hello world Second line Third line");
}

} // namespace

}  // namespace replace_page_text_test
