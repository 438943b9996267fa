// The text stack of the open page: InitStack, then one text operator per
// GetPageText, for text the engine wrote itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/interpreter/text/page_text_builder.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

namespace page_text_stack_test {

namespace {

constexpr std::int32_t cp1252 = 2;

std::string Ascii(const Tarvoni::TPDFStack& stack) {
  std::string out;
  for (std::uint32_t i = 0; i < stack.KerningCount; ++i)
    for (std::uint32_t k = 0; k < stack.Kerning[i].Length; ++k) out += static_cast<char>(stack.Kerning[i].Text[k]);
  return out;
}

TEST(PageTextStack, DeliversTheOpenPagesTextOperatorByOperator) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, false, cp1252), 0);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 50, 700, "Hello world"), 1);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 50, 680, "Second line"), 1);
  Tarvoni::TPDFStack stack;
  EXPECT_EQ(Tarvoni::GetPageText(pdf, &stack), 0);  // no walk yet
  EXPECT_EQ(Tarvoni::InitStack(pdf, nullptr), 0);
  ASSERT_EQ(Tarvoni::InitStack(pdf, &stack), 1);
  Tarvoni::CPageTextBuilder builder;
  std::vector<std::string> operators;
  while (Tarvoni::GetPageText(pdf, &stack) == 1) {
    operators.push_back(Ascii(stack));
    EXPECT_EQ(stack.FontSize, 12.0);
    EXPECT_GT(stack.SpaceWidth, 0.0f);
    builder.Add(stack);
  }
  EXPECT_EQ(operators, (std::vector<std::string>{"Hello world", "Second line"}));
  std::string text;
  for (std::uint16_t c : builder.Text()) text += static_cast<char>(c);
  EXPECT_EQ(text, "Hello world\r\nSecond line");
  // After the page is closed the walk is no longer valid.
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  EXPECT_EQ(Tarvoni::GetPageText(pdf, &stack), 0);
  Tarvoni::DeletePDF(pdf);
}

// InitStack brings the page's drawing to an end as the end of a page does:
// a tag still open is reported (fatal, the document ends) rather than
// closed behind the caller's back.
TEST(PageTextStack, InitStackReportsATagLeftOpen) {
  Tarvoni::CPDF pdf;
  std::vector<std::string> reported;
  pdf.SetOnErrorProc(&reported, [](const void* data, std::int32_t, const char* message, std::int32_t) -> std::int32_t {
    static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message);
    return 0;
  });
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.CreateStructureTree(), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.OpenTagA(Tarvoni::btP, nullptr, nullptr, nullptr), 0);
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 12, false, cp1252), 0);
  ASSERT_EQ(pdf.WriteTextA(50, 700, "Hello"), 0);
  Tarvoni::TPDFStack stack;
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.InitStack(&stack)), 0xDFFFFE87u);
  EXPECT_EQ(reported, std::vector<std::string>{
                          "InitStack: Open tag found! All tags must be closed before closing a page or template!"});
  EXPECT_EQ(pdf.HaveOpenDoc(), 0);
}

} // namespace

}  // namespace page_text_stack_test
