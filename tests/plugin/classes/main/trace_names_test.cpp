// Trace lines of document methods whose overloads or checks decide what is
// written: each overload under its own name, argument labels as declared,
// and nothing of a call its checks refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "document_fixture.h"

namespace trace_names_test {

namespace {

using simhost::Object;

class TraceNames : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
};

std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// The memory-block and string overloads of AddOutputIntentEx trace the
// operation's name with "M" and "S".
TEST_F(TraceNames, OutputIntentOverloadsTraceTheirOwnNames) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  Object* block = host.NewMemoryBlock(1);
  std::memcpy(host.MemoryBlockData(block), "x", 1);
  host.Call<std::int32_t>(doc, "AddOutputIntentEx(buffer as Memoryblock) as integer", block);
  host.Call<std::int32_t>(doc, "AddOutputIntentEx(buffer as string) as integer", Text("x"));
  SetTraceFile("");
  host.Unlock(block);
  const std::string lines = ReadTrace(trace);
  EXPECT_EQ(lines.rfind("AddOutputIntentExM\n\tbuffer: MemoryBlock <block> with 1 bytes.\n", 0), 0u) << lines;
  EXPECT_NE(lines.find("\nAddOutputIntentExS\n\tbuffer: \"x\"\n"), std::string::npos) << lines;
}

// A choice value refused for its text encoding leaves no trace line.
TEST_F(TraceNames, ARefusedChoiceValueIsNotTraced) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const std::int32_t combo = host.Call<std::int32_t>(doc, "CreateComboBox", Text("colour"), false, std::int32_t(-1),
                                                     50.0, 650.0, 120.0, 20.0);
  ASSERT_GE(combo, 0);
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", true));
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  EXPECT_FALSE(host.Call<bool>(doc, "AddValToChoiceField", combo, Text("raw", kNoEncoding), Text("x"), false));
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "Text with no text encoding used.");
  EXPECT_TRUE(host.Call<bool>(doc, "AddValToChoiceField", combo, Text("r"), Text("Red"), false));
  SetTraceFile("");
  EXPECT_EQ(ReadTrace(trace), "AddValToChoiceField\n\tField: " + std::to_string(combo) +
                                  "\n\tExpValue: \"r\"\n\tText: \"Red\"\n\tSelected: false\n\tResult: true\n");
}

// The stack translation labels its stack "s", as the declaration of the
// font object's translation does.
TEST_F(TraceNames, TheStackTranslationLabelsItsStackS) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  Object* stack = nullptr;
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  simhost::String* text = host.CallShared<simhost::String*>(
      "TarvoniZVK", "TranslateString(stack as TarvoniStackZVK, flags as integer) as string", stack, std::int32_t(5));
  SetTraceFile("");
  const std::string lines = ReadTrace(trace);
  EXPECT_NE(lines.find("zjfntTranslateString\n\ts: " + Address(stack) + "\n\tflags: 5\n"), std::string::npos) << lines;
  host.Unlock(text);
  host.Unlock(stack);
}

}  // namespace

}  // namespace trace_names_test
