// TarvoniEditTextZVK through the host: FindPattern counts the occurrences
// on the open page, ReplacePattern rewrites them, and PrepareWrite lets the
// program take over each piece. Failures reach the program as -1 only.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "run_tool.h"

namespace edit_text_host_test {

namespace {

using simhost::Object;
using simhost::String;
using test_tools::RunTool;

constexpr const char* kConstructor = "Constructor(PDF as TarvoniZVK)";
constexpr const char* kFind = "FindPattern(text as string) as integer";
constexpr const char* kReplace = "ReplacePattern(NewText as string)";

// Lets the plain event handler reach the runtime. It points into the running fixture, so SetUp
// sets it anew for each test and it must not be used after the fixture is gone.
simhost::Runtime* gHost = nullptr;
// One record per PrepareWrite event, in the order raised. x stays 0 when the event brings no
// matrix object or its x is not a double.
struct Seen {
  std::string text;
  double x = 0;
  Object* receiver = nullptr;
};
std::vector<Seen> gSeen;
// What the handler returns: true tells the edit object that the program has dealt with the piece
// itself.
bool gTakeOver = false;

// The text is converted to UTF-8 so that comparisons do not depend on the encoding it arrives in.
// The receiver is kept without a lock and serves for comparing identity, not for later calls.
bool OnPrepareWrite(Object* self, Object* m, String* text) {
  Seen s;
  s.receiver = self;
  s.text = text ? gHost->Convert(text, kUTF8) : "";
  const simhost::Value x = m ? gHost->GetProperty(m, "x") : simhost::Value();
  if (const double* d = std::get_if<double>(&x)) s.x = *d;
  gSeen.push_back(s);
  return gTakeOver;
}

class EditTextHost : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    gHost = &host;
    gSeen.clear();
    gTakeOver = false;
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), std::int32_t(0), 12.0, false,
                                      std::int32_t(2)),
              0);
    // The first element spells out the pair type, which the second, a bare brace list, then takes
    // on. The page stays open afterwards, as FindPattern needs it.
    for (const auto& [y, text] : {std::pair<double, const char*>{700.0, "Say Hello World"}, {680.0, "Other line"}})
      ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0,
                                  y, Text(text)));
    edit = host.NewInstance("TarvoniEditTextZVK");
    host.Call<void>(edit, kConstructor, doc);
  }
  // The edit object and the texts go before the base TearDown, which releases the document and
  // then reports any lock still held.
  void TearDown() override {
    if (edit) host.Unlock(edit);
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Ends the page and the file, so it can run once per test and must come after all edits. The PDF
  // was created without a file, hence GetBuffer; qpdf checks its structure and pdftotext returns
  // its text in content order, with a form feed after each page.
  std::string Finish() {
    EXPECT_TRUE(host.Call<bool>(doc, "EndPage"));
    EXPECT_TRUE(host.Call<bool>(doc, "CloseFile"));
    String* pdf = host.Call<String*>(doc, "GetBuffer");
    const std::string bytes = simhost::Runtime::Bytes(pdf);
    host.Unlock(pdf);
    const std::string path = TempPath("edit.pdf");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    int status = -1;
    const std::string check = RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << check;
    return RunTool("pdftotext -raw '" + path + "' -");
  }

  Object* edit = nullptr;
};

TEST_F(EditTextHost, FindsAndReplaces) {
  const simhost::Value parent = host.GetProperty(edit, "Parent");
  ASSERT_TRUE(std::holds_alternative<Object*>(parent));
  EXPECT_EQ(std::get<Object*>(parent), doc);
  // Reading an object property hands the caller a lock, which is given back here.
  host.Unlock(std::get<Object*>(parent));
  EXPECT_EQ(host.Call<std::int32_t>(edit, kFind, Text("Hello")), 1);
  // The literal is split before "e" because a hex escape takes in all hex digits that follow, and
  // e is one.
  host.Call<void>(edit, kReplace, Text("Gr\xC3\xBC\xC3\x9F" "e"));
  EXPECT_EQ(Finish(), "Other line\nSay Gr\xC3\xBC\xC3\x9F" "e World\n\f");
}

TEST_F(EditTextHost, PrepareWriteTakesOverThePieces) {
  host.AttachEvent(edit, "PrepareWrite", reinterpret_cast<void*>(&OnPrepareWrite));
  gTakeOver = true;
  EXPECT_EQ(host.Call<std::int32_t>(edit, kFind, Text("Hello")), 1);
  host.Call<void>(edit, kReplace, Text("Hi"));
  // The line is cut at the match: the text before it, the new text, the text after it. "Hello"
  // itself is not reported.
  ASSERT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(gSeen[0].text, "Say ");
  EXPECT_EQ(gSeen[1].text, "Hi");
  EXPECT_EQ(gSeen[2].text, " World");
  EXPECT_EQ(gSeen[0].receiver, edit);
  // The first piece starts at the PosX of 50 that SetUp wrote the line with.
  EXPECT_NEAR(gSeen[0].x, 50, 1e-6);
  EXPECT_LT(gSeen[1].x, gSeen[2].x);
  // The handler wrote nothing: the line is gone.
  EXPECT_EQ(Finish(), "Other line\n\f");
}

TEST_F(EditTextHost, FailuresGiveMinusOne) {
  // Empty and nil search texts give -1 rather than 0, so a failure differs from a search without
  // matches.
  EXPECT_EQ(host.Call<std::int32_t>(edit, kFind, Text("")), -1);
  EXPECT_EQ(host.Call<std::int32_t>(edit, kFind, static_cast<String*>(nullptr)), -1);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  EXPECT_EQ(host.Call<std::int32_t>(edit, kFind, Text("Hello")), -1);
  // Nothing to replace, no page: the call ends quietly.
  host.Call<void>(edit, kReplace, Text("x"));
  EXPECT_FALSE(host.HasPendingException());
  // The constructor raises, yet the object exists: it must still answer calls and be unlocked.
  Object* orphan = host.NewInstance("TarvoniEditTextZVK");
  host.Call<void>(orphan, kConstructor, static_cast<Object*>(nullptr));
  auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->message, "PDF is nil");
  EXPECT_EQ(host.Call<std::int32_t>(orphan, kFind, Text("Hello")), -1);
  host.Unlock(orphan);
}

}  // namespace

}  // namespace edit_text_host_test
