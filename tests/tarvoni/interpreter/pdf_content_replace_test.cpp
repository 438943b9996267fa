// Text replacement while a text walk is paused: what the new content holds
// for each kind of text operator and for deletions and cuts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_test_util.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace pdf_content_replace_test {

namespace {

using interp_test::Pieces;

struct TEditCase {
  const char* Name;
  std::string Content;
  int Step;               // the text operator (from 1) that is edited
  const char* Operand;    // the new string operand, or null
  std::uint32_t Keep;     // without operand: 0 deletes, n cuts a TJ after n strings
  std::string Expected;   // the whole new content
};

std::string Edit(const TEditCase& c, std::int32_t* result) {
  interp_test::TRun run;
  auto font = interp_test::Helvetica();
  run.Resources->Fonts["/F1"] = font.get();
  Tarvoni::CParseText receiver;
  Tarvoni::TPDFStack stack;
  receiver.Stack = &stack;
  Tarvoni::CPDFParser parser(&run.Log, run.Resources, Pieces({c.Content}), receiver);
  for (int i = 0; i < c.Step; ++i) {
    parser.ResetTextStep();
    EXPECT_EQ(parser.Parse(), -1) << c.Name;
  }
  std::vector<std::uint8_t> out;
  const std::string operand = c.Operand ? c.Operand : "";
  *result = parser.ReplaceText(out, c.Operand ? reinterpret_cast<const std::uint8_t*>(operand.data()) : nullptr,
                               c.Operand ? static_cast<std::uint32_t>(operand.size()) : c.Keep);
  parser.FlushRemainder(out);
  return std::string(out.begin(), out.end());
}

TEST(ContentReplace, WritesTheNewTextInPlaceOfTheOld) {
  const std::vector<TEditCase> cases = {
      {"Tj replaced", "BT /F1 12 Tf 10 10 Td (old) Tj ET", 1, "(new)", 0,
       "BT /F1 12 Tf 10 10 Td (new)Tj\nET\n"},
      {"TJ replaced from its bracket", "BT /F1 12 Tf [(o) 50 (ld)] TJ ET", 1, "(new)", 0,
       "BT /F1 12 Tf (new)Tj\nET\n"},
      {"quote keeps its line move", "BT /F1 12 Tf 14 TL (old) ' ET", 1, "(new)", 0,
       "BT /F1 12 Tf 14 TL T*\n(new)Tj\nET\n"},
      // Its two operands go with it: before the new Tw they would be surplus.
      {"double quote keeps spacing and line move", "BT /F1 12 Tf 2 1 (old) \" ET", 1, "(new)", 0,
       "BT /F1 12 Tf 2.000000 Tw\n1.000000 Tc\nT*\n(new)Tj\nET\n"},
      {"double quote deleted", "BT /F1 12 Tf 14 TL (a) Tj 3 0.5(b)\" (c) ' ET", 2, nullptr, 0,
       "BT /F1 12 Tf 14 TL (a) Tj 3.000000 Tw\n0.500000 Tc\nT*\n(c) ' ET\n"},
      {"deleted", "BT /F1 12 Tf (a) Tj (b) Tj ET", 2, nullptr, 0, "BT /F1 12 Tf (a) Tj ET\n"},
      {"TJ cut after its first string", "BT /F1 12 Tf [(a) -20 (b) 30 (c)] TJ ET", 1, nullptr, 1,
       "BT /F1 12 Tf [(a)]TJ\nET\n"},
      {"cut longer than the array drops it", "BT /F1 12 Tf [(a) (b)] TJ ET", 1, nullptr, 5, "BT /F1 12 Tf ET\n"},
      // At zero leading a T* right after the line was set moves nothing;
      // after text on the line it goes back to the line start and stays.
      {"T* at zero leading after Td", "BT /F1 12 Tf 0 TL 72 100 Td T* (old) Tj ET", 1, "(new)", 0,
       "BT /F1 12 Tf 0 TL 72 100 Td (new)Tj\nET\n"},
      {"T* at zero leading after text", "BT /F1 12 Tf 0 TL (a) Tj T* (old) Tj ET", 2, "(new)", 0,
       "BT /F1 12 Tf 0 TL (a) Tj T* (new)Tj\nET\n"},
      {"T* with a leading", "BT /F1 12 Tf 14 TL 72 100 Td T* (old) Tj ET", 1, "(new)", 0,
       "BT /F1 12 Tf 14 TL 72 100 Td T* (new)Tj\nET\n"},
      {"no whitespace before the string", "BT/F1 12 Tf(old)Tj ET", 1, "(x)", 0, "BT/F1 12 Tf\n(x)Tj\nET\n"},
  };
  for (const TEditCase& c : cases) {
    std::int32_t rc = 1;
    EXPECT_EQ(Edit(c, &rc), c.Expected) << c.Name;
    EXPECT_EQ(rc, 0) << c.Name;
  }
}

TEST(ContentReplace, ACutOfAPlainStringIsRefused) {
  std::int32_t rc = 0;
  Edit({"cut of Tj", "BT /F1 12 Tf (abc) Tj ET", 1, nullptr, 1, ""}, &rc);
  EXPECT_LT(rc, 0);
}

TEST(ContentReplace, TwoEditsThenTheRestFollows) {
  interp_test::TRun run;
  auto font = interp_test::Helvetica();
  run.Resources->Fonts["/F1"] = font.get();
  Tarvoni::CParseText receiver;
  Tarvoni::TPDFStack stack;
  receiver.Stack = &stack;
  Tarvoni::CPDFParser parser(&run.Log, run.Resources,
                             Pieces({"BT /F1 12 Tf (a) Tj (b) Tj (c) Tj ET 0 0 m 5 5 l S"}), receiver);
  std::vector<std::uint8_t> out;
  const std::string x = "(x)";
  std::vector<std::uint8_t> nothing;
  // Before any text operator there is nothing to replace.
  EXPECT_LT(parser.ReplaceText(nothing, nullptr, 0), 0);
  for (int step = 1; step <= 3; ++step) {
    parser.ResetTextStep();
    ASSERT_EQ(parser.Parse(), -1);
    if (step != 2) {
      ASSERT_EQ(parser.ReplaceText(out, reinterpret_cast<const std::uint8_t*>(x.data()), 3), 0);
    }
  }
  // A second edit of the same operator writes nothing more.
  ASSERT_EQ(parser.ReplaceText(out, nullptr, 0), 0);
  parser.FlushRemainder(out);
  EXPECT_EQ(std::string(out.begin(), out.end()), "BT /F1 12 Tf (x)Tj\n(b) Tj (x)Tj\nET 0 0 m 5 5 l S\n");
}

} // namespace

}  // namespace pdf_content_replace_test
