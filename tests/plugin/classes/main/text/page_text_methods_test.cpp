// The page text methods of the document class through the simulated host:
// the open page's text with line breaks, then the text of its templates;
// the rectangle variant keeps text whose origin lies inside.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "hand_made_pdf.h"

namespace page_text_methods_test {

namespace {

constexpr std::int32_t cp1252 = 2;
const char kRect[] =
    "ExtractPageTextRect(Left as Double, Top as Double, Right as Double, Bottom as Double, RemoveText as boolean = "
    "false) as String";

class PageTextMethods : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<simhost::Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 12.0, true, cp1252), 0);
  }
  std::string Result(simhost::String* s) {
    if (!s) return "(nil)";
    const std::string text = host.Convert(s, kUTF8);
    host.Unlock(s);
    return text;
  }
};

TEST_F(PageTextMethods, GiveThePageTextThenItsTemplates) {
  EXPECT_EQ(Result(host.Call<simhost::String*>(doc, "ExtractPageText", false)), "(nil)");  // nothing yet
  const std::int32_t tpl = host.Call<std::int32_t>(doc, "BeginTemplate", 200.0, 50.0);
  ASSERT_GE(tpl, 0);
  ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 12.0, true, cp1252), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "WriteTextAnsi", 0.0, 10.0, Text("In the template")));
  ASSERT_TRUE(host.Call<bool>(doc, "EndTemplate"));
  // The page chooses its font again after the template.
  ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 12.0, true, cp1252), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "WriteTextAnsi", 50.0, 700.0, Text("First line")));
  ASSERT_TRUE(host.Call<bool>(doc, "WriteTextAnsi", 50.0, 680.0, Text("Second line")));
  ASSERT_TRUE(host.Call<bool>(doc, "PlaceTemplate", tpl, 50.0, 100.0, 0.0, 0.0));
  ReleaseTexts();
  EXPECT_EQ(Result(host.Call<simhost::String*>(doc, "ExtractPageText", false)),
            "First line\r\nSecond line\r\nIn the template");
  // Bottom-up page coordinates; the rectangle's corners in either order.
  EXPECT_EQ(Result(host.Call<simhost::String*>(doc, kRect, 0.0, 690.0, 300.0, 720.0, false)), "First line");
  EXPECT_EQ(Result(host.Call<simhost::String*>(doc, kRect, 300.0, 720.0, 0.0, 690.0, false)), "First line");
  // RemoveText gives the text once and takes it off the page and its templates.
  EXPECT_EQ(Result(host.Call<simhost::String*>(doc, "ExtractPageText", true)),
            "First line\r\nSecond line\r\nIn the template");
  EXPECT_EQ(Result(host.Call<simhost::String*>(doc, "ExtractPageText", false)), "(nil)");
}

// A template that two others use is read under each of them.
TEST_F(PageTextMethods, ASharedTemplateIsReadUnderEachUser) {
  auto setFont = [&] {
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 12.0, true, cp1252), 0);
  };
  const std::int32_t shared = host.Call<std::int32_t>(doc, "BeginTemplate", 100.0, 30.0);
  ASSERT_GE(shared, 0);
  setFont();
  ASSERT_TRUE(host.Call<bool>(doc, "WriteTextAnsi", 0.0, 10.0, Text("Shared")));
  ASSERT_TRUE(host.Call<bool>(doc, "EndTemplate"));
  std::int32_t users[2];
  const char* names[2] = {"FormA", "FormB"};
  for (int i = 0; i < 2; ++i) {
    users[i] = host.Call<std::int32_t>(doc, "BeginTemplate", 200.0, 80.0);
    ASSERT_GE(users[i], 0);
    setFont();
    ASSERT_TRUE(host.Call<bool>(doc, "WriteTextAnsi", 0.0, 60.0, Text(names[i])));
    ASSERT_TRUE(host.Call<bool>(doc, "PlaceTemplate", shared, 0.0, 0.0, 0.0, 0.0));
    ASSERT_TRUE(host.Call<bool>(doc, "EndTemplate"));
  }
  ASSERT_TRUE(host.Call<bool>(doc, "PlaceTemplate", users[0], 50.0, 500.0, 0.0, 0.0));
  ASSERT_TRUE(host.Call<bool>(doc, "PlaceTemplate", users[1], 50.0, 300.0, 0.0, 0.0));
  ReleaseTexts();
  EXPECT_EQ(Result(host.Call<simhost::String*>(doc, "ExtractPageText", false)),
            "FormA\r\nShared\r\nFormB\r\nShared");
}

// Templates nested twenty deep: the text of every level comes, each level
// after the one that uses it.
TEST_F(PageTextMethods, TemplatesNestedDeeplyAreAllRead) {
  constexpr int kLevels = 20;
  std::int32_t inner = -1;
  std::string expected;
  for (int level = kLevels - 1; level >= 0; --level) {
    const std::int32_t tpl = host.Call<std::int32_t>(doc, "BeginTemplate", 100.0, 100.0);
    ASSERT_GE(tpl, 0);
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 12.0, true, cp1252), 0);
    ASSERT_TRUE(host.Call<bool>(doc, "WriteTextAnsi", 0.0, 80.0, Text("L" + std::to_string(level))));
    if (inner >= 0) {
      ASSERT_TRUE(host.Call<bool>(doc, "PlaceTemplate", inner, 0.0, 0.0, 0.0, 0.0));
    }
    ASSERT_TRUE(host.Call<bool>(doc, "EndTemplate"));
    inner = tpl;
    expected = "L" + std::to_string(level) + (expected.empty() ? "" : "\r\n") + expected;
  }
  ASSERT_TRUE(host.Call<bool>(doc, "PlaceTemplate", inner, 50.0, 500.0, 0.0, 0.0));
  ReleaseTexts();
  EXPECT_EQ(Result(host.Call<simhost::String*>(doc, "ExtractPageText", false)), expected);
}


std::vector<std::string> gErrors;
std::int32_t OnError(simhost::Object*, std::int32_t, simhost::String* message, std::int32_t) {
  gErrors.push_back(message ? simhost::Runtime::Bytes(message) : "");
  return 0;
}

// Forms of an imported page that draw themselves, directly or through
// another: each form's text comes once, after the page's, and no error is
// reported for the form met again.
TEST_F(DocumentTest, FormsThatDrawThemselvesAreReadOnce) {
  using hand_made_pdf::Stream;
  // Resources naming the font and the given form.
  auto resources = [](const std::string& form) {
    return "/Resources << /Font << /F1 5 0 R >> /XObject << " + form + " >> >>";
  };
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 400 400] ";
  struct Case {
    const char* what;
    const char* firstDraws;  // the form the first form draws after its text
    const char* text;
  };
  const Case cases[] = {{"a form drawing itself", "/Fa 6 0 R", "Page\r\nSelf"},
                        {"two forms drawing each other", "/Fb 7 0 R", "Page\r\nSelf\r\nOther"}};
  host.AttachEvent(doc, "Error", reinterpret_cast<void*>(&OnError));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = hand_made_pdf::BuildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources("/Fa 6 0 R") + " /Contents 4 0 R >>",
         Stream("", "BT /F1 10 Tf 100 700 Td (Page) Tj ET q 1 0 0 1 100 400 cm /Fa Do Q"),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         Stream(form + resources(c.firstDraws),
                std::string("BT /F1 10 Tf 0 0 Td (Self) Tj ET q 1 0 0 1 0 20 cm ") + std::string(c.firstDraws, 3) +
                    " Do Q"),
         Stream(form + resources("/Fa 6 0 R"), "BT /F1 10 Tf 0 40 Td (Other) Tj ET q 1 0 0 1 0 20 cm /Fa Do Q")});
    // A second document replaces the first (which the engine reports).
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<simhost::Object*>(nullptr)));
    gErrors.clear();
    ASSERT_EQ(host.Call<std::int32_t>(
                  doc, "OpenImportBuffer(Buffer as string, PwdType as integer = 0, Password as string = \"\") as integer",
                  Text(pdf, 0xFFFF), std::int64_t(0), Text("")),
              0);
    ASSERT_EQ(host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(1), 1.0, 1.0), 1);
    ASSERT_TRUE(host.Call<bool>(doc, "EditPage", std::int32_t(1)));
    simhost::String* text = host.Call<simhost::String*>(doc, "ExtractPageText", false);
    EXPECT_EQ(text ? host.Convert(text, kUTF8) : std::string("(nil)"), c.text);
    if (text) host.Unlock(text);
    EXPECT_TRUE(gErrors.empty()) << gErrors.front();
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    ReleaseTexts();
  }
}

// A code that stands for no character (0x80 of Helvetica in its standard
// encoding) keeps its unit, U+0000, in the page text: the text holds as
// many characters as the page shows.
TEST_F(DocumentTest, ACodeWithoutACharacterKeepsItsUnit) {
  const std::string pdf = hand_made_pdf::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
       "/Contents 4 0 R >>",
       hand_made_pdf::Stream("", "BT /F1 10 Tf 100 700 Td (A) Tj ET BT /F1 10 Tf 100 600 Td (\\200BC) Tj ET"),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<simhost::Object*>(nullptr)));
  ASSERT_EQ(host.Call<std::int32_t>(
                doc, "OpenImportBuffer(Buffer as string, PwdType as integer = 0, Password as string = \"\") as integer",
                Text(pdf, 0xFFFF), std::int64_t(0), Text("")),
            0);
  ASSERT_EQ(host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(1), 1.0, 1.0), 1);
  ASSERT_TRUE(host.Call<bool>(doc, "EditPage", std::int32_t(1)));
  simhost::String* text = host.Call<simhost::String*>(doc, "ExtractPageText", false);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(host.Convert(text, kUTF8), std::string("A\r\n\0BC", 6));
  host.Unlock(text);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ReleaseTexts();
}

} // namespace

}  // namespace page_text_methods_test
