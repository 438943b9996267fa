// Page text of small documents: the text extraction receiver delivers one
// text operator at a time, and the page text puts spaces and line breaks
// where the records' positions call for them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "content_test_util.h"
#include "foundation/drv_errlog.h"
#include "interpreter_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/imported/imported_page_text.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace page_text_test {

namespace {

using interp_test::Pieces;
using interp_test::Utf8;

// A one-page document with Helvetica as /F1 and forms /Fm1 (showing
// "form") and /Fm2 (drawing /Fm1 and itself).
std::string Document(const std::string& content) {
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  const std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 600 800] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /Fm1 6 0 R "
      "/Fm2 7 0 R >> >> >>",
      stream("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F1 5 0 R >> >>",
             "BT /F1 10 Tf 0 0 Td (form) Tj ET"),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Fm1 6 0 R /Fm2 7 0 R >> "
             ">>",
             "/Fm1 Do /Fm2 Do"),
  };
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char row[24];
    std::snprintf(row, sizeof(row), "%010zu 00000 n \n", o);
    pdf += row;
  }
  pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string PageText(const std::string& content) {
  const std::string pdf = Document(content);
  Tarvoni::CPDF engine;
  Tarvoni::CPDFFile file(engine);
  EXPECT_EQ(file.OpenBuffer(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size(), 0, nullptr, 0, 0), 0);
  std::vector<std::uint16_t> text;
  EXPECT_EQ(Tarvoni::ExtractImportedPageText(file, 1, &engine.ErrLog(), text), 0);
  return Utf8(text);
}

TEST(PageText, PlacesSpacesAndLineBreaksByPosition) {
  struct TCase {
    const char* Content;
    const char* Text;
  } cases[] = {
      {"BT /F1 10 Tf 0 0 Td (one) Tj ( two) Tj ET", "one two"},
      {"BT /F1 10 Tf 0 0 Td (one) Tj 30 0 Td (two) Tj ET", "one two"},         // gap wider than a space
      {"BT /F1 10 Tf 0 0 Td (one) Tj 17.5 0 Td (two) Tj ET", "onetwo"},        // records that touch
      {"BT /F1 10 Tf 0 0 Td (one) Tj 0 -12 Td (two) Tj ET", "one\r\ntwo"},    // a new baseline
      {"BT /F1 10 Tf [(one) -500 (two) -100 (three)] TJ ET", "one twothree"},  // TJ gap over half a space
      {"BT /F1 10 Tf 12 TL (one) ' (two) ' ET", "one\r\ntwo"},
      {"BT /F1 10 Tf 0 1 -1 0 100 100 Tm (up) Tj ET", "up"},
      {"BT /F1 10 Tf (page) Tj ET /Fm2 Do", "page\r\nform"},  // form text after the page's, once
      {"0 0 10 10 re f", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(PageText(c.Content), c.Text) << c.Content;
}

// A code without a character (U+0000 in its record) adds nothing to the
// text of an input file's page, as text readers read it (the page text of
// the document keeps its unit: the host's page text tests).
TEST(PageText, CodesWithoutACharacterAddNothingToAnInputFilesPageText) {
  EXPECT_EQ(PageText("BT /F1 10 Tf 0 0 Td (A\\000B) Tj ET"), "AB");
}

TEST(PageText, ReceiverDeliversOneOperatorPerStepWithItsState) {
  interp_test::TRun run;
  auto font = interp_test::Helvetica();
  run.Resources->Fonts["/F1"] = font.get();
  Tarvoni::CParseText receiver;
  Tarvoni::TPDFStack stack;
  receiver.Stack = &stack;
  Tarvoni::CPDFParser parser(&run.Log, run.Resources,
                             Pieces({"BT /F1 1 Tf ET q 2 0 0 2 0 0 cm BT /F1 10 Tf 0 0 1 0 k 1 Tc (a) Tj Q "
                                     "BT [(A) 120 (B)] TJ ET"}),
                             receiver);
  parser.ResetTextStep();
  ASSERT_EQ(parser.Parse(), -1);
  EXPECT_EQ(stack.ctm[0], 2.0);
  EXPECT_EQ(stack.FontSize, 10.0);
  EXPECT_EQ(stack.CharSP, 1.0);
  EXPECT_EQ(stack.FillCS, 0);  // converted to RGB
  ASSERT_EQ(receiver.Records().size(), 1u);
  EXPECT_EQ(receiver.Records()[0].Length, 1u);
  EXPECT_EQ(receiver.Records()[0].Text[0], u'a');
  parser.ResetTextStep();
  ASSERT_EQ(parser.Parse(), -1);
  // Q restored the matrix, the size and the character spacing.
  EXPECT_EQ(stack.ctm[0], 1.0);
  EXPECT_EQ(stack.FontSize, 1.0);
  EXPECT_EQ(stack.CharSP, 0.0);
  ASSERT_EQ(receiver.Records().size(), 2u);
  const float a = receiver.Records()[0].Width, b = receiver.Records()[1].Width;
  EXPECT_NEAR(a, 0.667f, 1e-4);  // Helvetica's A at size 1
  EXPECT_NEAR(stack.TextWidth, a + b - 0.001f * 120, 1e-4);
  parser.ResetTextStep();
  EXPECT_EQ(parser.Parse(), 0);
}

// A line width of a graphics state (/LW) reaches the caller's record
// whenever it is above -1, the value of an entry that is not set.
TEST(PageText, ReceiverTakesALineWidthOfAGraphicsStateAboveMinusOne) {
  const struct {
    float given;
    double width;
  } cases[] = {{-1.0f, 10.0}, {-0.5f, -0.5}, {0.0f, 0.0}, {3.0f, 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    Tarvoni::CParseText receiver;
    Tarvoni::TPDFStack stack;
    receiver.Stack = &stack;
    receiver.SetLineWidth(10);
    Tarvoni::TContentExtGState gs;
    gs.LineWidth = c.given;
    EXPECT_EQ(receiver.SetExtGState(gs), 0);
    EXPECT_EQ(stack.LineWidth, c.width);
  }
}

// A code the font maps to U+0000 keeps its place in the text, as every
// other code does: the record counts three units for three codes.
TEST(PageText, ReceiverKeepsACodeThatGivesUPlus0000) {
  interp_test::TRun run;
  auto font = interp_test::Helvetica();
  run.Resources->Fonts["/F1"] = font.get();
  Tarvoni::CParseText receiver;
  Tarvoni::TPDFStack stack;
  receiver.Stack = &stack;
  Tarvoni::CPDFParser parser(&run.Log, run.Resources, Pieces({"BT /F1 10 Tf (A\\000B) Tj ET"}), receiver);
  parser.ResetTextStep();
  ASSERT_EQ(parser.Parse(), -1);
  ASSERT_EQ(receiver.Records().size(), 1u);
  ASSERT_EQ(receiver.Records()[0].Length, 3u);
  EXPECT_EQ(receiver.Records()[0].Text[0], u'A');
  EXPECT_EQ(receiver.Records()[0].Text[1], 0);
  EXPECT_EQ(receiver.Records()[0].Text[2], u'B');
}

} // namespace

}  // namespace page_text_test
