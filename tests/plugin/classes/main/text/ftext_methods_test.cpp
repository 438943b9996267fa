// The formatted-text methods of the document class through the simulated
// host: a multi-page text with every tag kind, glyph arrays cut at their
// first zero, the height queries and the encoding check. The file is read
// back with qpdf and pdftotext.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "simhost/runtime.h"
#include "test_build.h"

namespace ftext_methods_test {

namespace {

using simhost::Object;
using simhost::String;
using test_tools::RunTool;

// Each test drives a plugin document by method name or signature through the host and then
// inspects the finished PDF with command-line tools. SetUp leaves a document with an open page and
// an active font, so a test only sets its text rectangle, writes and calls Finish, which closes
// everything and returns the path of the saved file. Strings and arrays handed to the plugin are
// collected in the fixture and stay locked until TearDown, which releases them and then looks for
// locks left over.
constexpr std::uint32_t kUTF8 = 0x08000100;
constexpr std::uint32_t kNoEncoding = 0xFFFF;
constexpr std::int32_t cp1252 = 2;
constexpr std::int32_t taLeft = 0, taJustify = 3;
// WriteFText exists with a string and with an integer array under the same name, so the full
// signature is passed to tell the two apart.
const char kWriteFText[] = "WriteFText(Align as integer, aText as string) as Boolean";
const char kWriteFTextGlyphs[] = "WriteFText(Align as integer, glyphs() as integer) as Boolean";
const char kWriteFTextEx[] =
    "WriteFTextEx(PosX as double, PosY as double, Width as double, Height as double, Align as integer, aText as "
    "string) as Boolean";

class FTextMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.LoadPlugin(test_build::PdfPluginPath(), &error)) << error;
    doc = host.NewInstance("TarvoniZVK");
    ASSERT_NE(doc, nullptr);
    // A null file item is passed here, so the finished PDF is fetched with GetBuffer and not read
    // from a path.
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFontAnsi", Text("Helvetica"), std::int32_t(0), 10.0, true, cp1252), 0);
  }
  void TearDown() override {
    // Everything the fixture holds has to be released before UnbalancedLocks is asked, or its own
    // locks would be counted as leaks. doc can still be null here, because gtest runs TearDown
    // even when an assertion stops SetUp.
    for (String* s : strings) host.Unlock(s);
    for (Object* o : objects) host.Unlock(o);
    if (doc) host.Unlock(doc);
    for (const std::string& problem : host.UnbalancedLocks()) ADD_FAILURE() << problem;
  }
  // The fixture owns the returned string, so a test must not unlock it. Passing kNoEncoding makes
  // a string that the encoding check can refuse.
  String* Text(const std::string& text, std::uint32_t encoding = kUTF8) {
    String* s = host.NewString(text, encoding);
    strings.push_back(s);
    return s;
  }
  Object* Glyphs(const std::vector<std::int32_t>& values) {
    // NewArray takes the upper bound and not the count: four values give 3, and an empty list
    // gives -1.
    Object* array = host.NewArray(0, static_cast<std::int64_t>(values.size()) - 1);
    for (std::size_t i = 0; i < values.size(); ++i)
      *static_cast<std::int32_t*>(host.ArrayElement(array, static_cast<std::int64_t>(i))) = values[i];
    objects.push_back(array);
    return array;
  }
  // Finishes the document, writes it to a file and checks it with qpdf.
  std::string Finish() {
    // The page has to end before the file is closed, and the buffer is fetched only after that.
    // EXPECT is used because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(host.Call<bool>(doc, "EndPage"));
    EXPECT_TRUE(host.Call<bool>(doc, "CloseFile"));
    String* pdf = host.Call<String*>(doc, "GetBuffer");
    // The bytes are copied into a string of our own, since the host string is released on the next
    // line.
    const std::string bytes = simhost::Runtime::Bytes(pdf);
    host.Unlock(pdf);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The running test's name is part of the file name, so tests of this fixture don't overwrite
    // each other's output.
    const std::string path = std::string(test_build::OutputRoot()) + "/ftexthost_" + info->name() + ".pdf";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    int status = -1;
    const std::string check = RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << check;
    return path;
  }

  simhost::Runtime host;
  Object* doc = nullptr;
  std::vector<String*> strings;
  std::vector<Object*> objects;
};

// Words(3) gives "word0 word1 word2 ", with a trailing space that separates it from whatever
// follows.
std::string Words(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "word" + std::to_string(i) + " ";
  return text;
}

} // namespace

TEST_F(FTextMethods, MultiPageTextWithEveryTagKind) {
  ASSERT_TRUE(host.Call<bool>(doc, "SetTextRect", 60.0, 780.0, 300.0, 300.0));
  // The two blocks of numbered words supply the bulk behind the page count check below. The
  // numbers of the list items are not in this text, so "1." and "2." can reach the page only
  // through the LI tags.
  const std::string text =
      "\\ce#Report title\n\\le#Intro with \\ul#underline\\ul#, \\st#strikeout\\st# and \\us#both\\us#.\n"
      "\\FS[16]Large\\FS[10] \\CS[0.5]spaced\\CS[0] \\TR[4]up\\TR[0] \\TS[120]wide\\TS[100] \\FC[16711680]blue\\FC[0] "
      "\\LD[13]\\TL[6]tabbed\tcolumn \\FT[Times-Roman]serif\\FT[Helvetica] sans\n"
      "\\LI[12,1001,6]Item one\\EL#\\LI[12,1002,6]Item two\\EL#\n\\LI[12]Bullet item\\EL#\n"
      "\\BM[Section]\\re#Right edge\n\\ju#" + Words(120) + "\n\\np#Second part\n" + Words(400) + "\\le#THE END";
  ASSERT_TRUE(host.Call<bool>(doc, kWriteFText, taLeft, Text(text)));
  const std::string path = Finish();
  const std::string pages = RunTool("pdfinfo '" + path + "' | grep Pages");
  EXPECT_NE(pages.find("Pages:"), std::string::npos);
  EXPECT_GE(std::stoi(pages.substr(pages.find(':') + 1)), 3) << pages;
  // The -layout option keeps horizontal positions as runs of blanks, which the column comparisons
  // below depend on.
  const std::string layout = RunTool("pdftotext -layout '" + path + "' -");
  for (const char* shown : {"Report title", "underline", "strikeout", "Large", "tabbed", "serif", "1.", "Item one",
                            "2.", "Item two", "Bullet item", "Right edge", "word119", "Second part", "THE END"})
    EXPECT_NE(layout.find(shown), std::string::npos) << shown << "\n" << layout;
  // A backslash in the output would mean that a tag was printed and not carried out.
  EXPECT_EQ(layout.find("\\"), std::string::npos) << layout;
  // The title is centred, the right-aligned line ends further right than the intro starts.
  auto column = [&](const std::string& word) {
    const std::size_t at = layout.find(word);
    // With the last newline at 40 and the word at 52 the column is 11. On the first line rfind
    // gives npos, and the unsigned arithmetic wraps round so that the result is simply the word's
    // own offset.
    return at - layout.rfind('\n', at) - 1;
  };
  EXPECT_GT(column("Report title"), column("Intro with"));
  EXPECT_GT(column("Right edge"), column("Report title"));
  EXPECT_GT(column("Item one"), column("1."));
}

TEST_F(FTextMethods, GlyphArraysStopAtTheirFirstZero) {
  ASSERT_TRUE(host.Call<bool>(doc, "SetTextRect", 60.0, 780.0, 300.0, 300.0));
  // 72, 105 and 33 are the codes of "H", "i" and "!". The zero stands before the 33, so "Hi" must
  // appear and "Hi!" must not.
  ASSERT_TRUE(host.Call<bool>(doc, kWriteFTextGlyphs, taLeft, Glyphs({72, 105, 0, 33})));
  ASSERT_TRUE(host.Call<bool>(doc, kWriteFTextEx, 60.0, 400.0, 200.0, 0.0, taJustify, Text("Boxed text")));
  const std::string path = Finish();
  const std::string text = RunTool("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("Hi"), std::string::npos) << text;
  EXPECT_EQ(text.find("Hi!"), std::string::npos) << text;
  EXPECT_NE(text.find("Boxed text"), std::string::npos) << text;
}

TEST_F(FTextMethods, HeightQueriesAndEncodingCheck) {
  ASSERT_TRUE(host.Call<bool>(doc, "SetTextRect", 60.0, 780.0, 300.0, 300.0));
  ASSERT_TRUE(host.Call<bool>(doc, "SetLeading", 12.0));
  // A single line is exactly one leading high, hence the 12.0 set just above.
  EXPECT_DOUBLE_EQ(host.Call<double>(doc, "GetFTextHeight(Align as integer, aText as string) as double", taLeft,
                                     Text("one line")),
                   12.0);
  const double tall = host.Call<double>(
      doc, "GetFTextHeightExAnsi(Width as double, Align as integer, aText as string) as double", 300.0, taLeft,
      Text(Words(600)));
  // The result may exceed the 300 high text rectangle, so the query measures the whole text and
  // not just the part that fits.
  EXPECT_GT(tall, 300.0);
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", true));
  // The refused call both returns false and raises, so the exception is taken from the host before
  // the next call is made.
  EXPECT_FALSE(host.Call<bool>(doc, kWriteFText, taLeft, Text("raw", kNoEncoding)));
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "Text with no text encoding used.");
  // The check is still switched on here, yet the Direct variant accepts a string without an
  // encoding.
  EXPECT_TRUE(host.Call<bool>(doc, "WriteFTextDirect(Align as integer, aText as string) as Boolean", taLeft,
                              Text("raw bytes", kNoEncoding)));
  // Finishing after the refused call also shows that the document remained usable.
  const std::string path = Finish();
  EXPECT_NE(RunTool("pdftotext '" + path + "' -").find("raw bytes"), std::string::npos);
}

}  // namespace ftext_methods_test
