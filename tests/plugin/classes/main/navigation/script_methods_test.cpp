// A host program that keeps document scripts through TarvoniZVK: scripts
// added, renamed, changed, read back by handle, name, action and
// triggering object, then stripped. The file is checked with qpdf.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document_fixture.h"

namespace script_methods_test {

namespace {

using simhost::Object;

// Runs one document through the life of its scripts while a trace file records the engine calls.
// Document scripts are addressed by handles counted from 0 or by name, script actions by the
// handle CreateJSAction returns. Strings from the host pass through Take, which turns them into
// UTF-8 for comparison. The trace is examined last, after CloseFile and after tracing has been
// pointed away from the file.
class ScriptMethods : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // A string result as UTF-8; "<nil>" for none.
  std::string Take(simhost::String* s) {
    // Nil and an empty string stay distinct: nil gives "<nil>", empty gives "". Take gives up the
    // caller's reference once the text is copied, so s must not be used afterwards.
    if (!s) return "<nil>";
    std::string text = host.Convert(s, kUTF8);
    host.Unlock(s);
    return text;
  }
  // The two GetJavaScriptAction methods are told apart by declaration.
  static constexpr const char* kActionScript = "GetJavaScriptAction(Handle as integer) as string";
  static constexpr const char* kObjectScript =
      "GetJavaScriptAction(ObjType as integer, ObjHandle as integer, ActIndex as integer, byref ObjEvent as integer) "
      "as string";
  // Fits methods that take one integer and return a string, including the full declaration in
  // kActionScript.
  std::string Get(const char* method, std::int32_t handle) {
    return Take(host.Call<simhost::String*>(doc, method, handle));
  }
};

TEST_F(ScriptMethods, HostProgramKeepsDocumentScripts) {
  const std::string path = TempPath("scripts.pdf");
  const std::string tracePath = TempPath("scripts.trace");
  std::remove(path.c_str());
  // The find checks at the end would accept lines from an old trace.
  std::remove(tracePath.c_str());
  SetTraceFile(tracePath);
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));

  // This character lies outside Latin-1, so it survives only by the Unicode route; the é in the
  // next script fits in one byte.
  ASSERT_EQ(host.Call<std::int32_t>(doc, "AddJavaScript", Text("init"), Text("var s = '\xE4\xB8\xAD';")), 0);
  ASSERT_EQ(host.Call<std::int32_t>(doc, "AddJavaScriptAnsi", Text("second"), Text("var t = '\xC3\xA9';")), 1);
  EXPECT_EQ(Get("GetJavaScript", 0), "var s = '\xE4\xB8\xAD';");
  EXPECT_EQ(Get("GetJavaScript", 1), "var t = '\xC3\xA9';");  // 8-bit, read back as Windows-Latin-1
  EXPECT_EQ(Get("GetJavaScript", 2), "<nil>");
  EXPECT_TRUE(host.Call<bool>(doc, "ChangeJavaScriptName", std::int32_t(1), Text("zweite \xC3\xBC")));
  EXPECT_EQ(Get("GetJavaScriptName", 1), "zweite \xC3\xBC");
  // Only the text changes. The name init stays, which is how GetJavaScriptEx finds the new text
  // below.
  EXPECT_TRUE(host.Call<bool>(doc, "ChangeJavaScriptAnsi", std::int32_t(0), Text("var s = 2;")));
  EXPECT_FALSE(host.Call<bool>(doc, "ChangeJavaScript", std::int32_t(5), Text("x")));
  EXPECT_EQ(Take(host.Call<simhost::String*>(doc, "GetJavaScriptEx", Text("init"))), "var s = 2;");
  EXPECT_EQ(Take(host.Call<simhost::String*>(doc, "GetJavaScriptEx", Text("none"))), "<nil>");

  // A script action, read through the action itself as the object.
  const std::int32_t act = host.Call<std::int32_t>(doc, "CreateJSAction", Text("open();"));
  ASSERT_GE(act, 0);
  EXPECT_EQ(Get(kActionScript, act), "open();");
  EXPECT_TRUE(host.Call<bool>(doc, "ChangeJavaScriptAction", act, Text("opened();")));
  // 9 is neither expected result, so reading 3 here and 0 after the reset proves that the call
  // wrote the variable both times.
  std::int32_t event = 9;
  EXPECT_EQ(Take(host.Call<simhost::String*>(doc, kObjectScript, std::int32_t(0), act,
                                             std::int32_t(0), &event)),
            "opened();");
  EXPECT_EQ(event, 3);
  event = 9;
  // The action holds one script, at index 0; index 1 is past the end and gives nil with event 0.
  EXPECT_EQ(Take(host.Call<simhost::String*>(doc, kObjectScript, std::int32_t(0), act,
                                             std::int32_t(1), &event)),
            "<nil>");
  EXPECT_EQ(event, 0);

  host.Call<void>(doc, "DeleteJavaScripts", true);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetJavaScriptCount"), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  SetTraceFile("");
  EXPECT_EQ(std::system(("qpdf --check '" + path + "' > /dev/null 2>&1").c_str()), 0);

  const std::string trace = ReadFile(tracePath);
  for (const char* line : {"ChangeJavaScriptNameW", "GetJavaScriptAction2", "EventType", "GetJavaScriptEx"})
    EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
  // The strip writes only its method line.
  const std::size_t strip = trace.find("DeleteJavaScripts");
  ASSERT_NE(strip, std::string::npos);
  // The first Result after the strip must be the one belonging to GetJavaScriptCount. With the
  // strip at 100, the count at 130 and Result at 150, both searches give 150; a Result at 115
  // would make the left side 115.
  EXPECT_EQ(trace.find("Result", strip), trace.find("Result", trace.find("GetJavaScriptCount", strip)));
}

}  // namespace

}  // namespace script_methods_test
