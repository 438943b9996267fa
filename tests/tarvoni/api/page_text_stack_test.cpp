// The text stack of the open page: InitStack, then one text operator per
// GetPageText, for text the engine wrote itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/interpreter/text/page_text_builder.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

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

} // namespace

}  // namespace page_text_stack_test
