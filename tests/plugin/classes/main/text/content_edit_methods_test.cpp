// The content-editing methods of the document class through the simulated
// host: their trace lines name the stack object they are given.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "document_fixture.h"

namespace content_edit_methods_test {

namespace {

using simhost::Object;

class ContentEditMethods : public DocumentTest {
 protected:
  void TearDown() override {
    if (stack) host.Unlock(stack);
    DocumentTest::TearDown();
  }
  Object* stack = nullptr;
};

std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// The stack argument is traced as it comes in: nil before InitStack makes
// the object, the object itself afterwards.
TEST_F(ContentEditMethods, StackArgumentsAreTraced) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  ASSERT_NE(stack, nullptr);
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  ASSERT_TRUE(host.Call<bool>(doc, "FlushPageContent(stack as TarvoniStackZVK) as boolean", stack));
  SetTraceFile("");
  const std::string at = Address(stack);
  EXPECT_EQ(ReadTrace(trace), "InitStack\n\tstack: " + Address(nullptr) + "\n\tResult: true\nInitStack\n\tstack: " + at +
                                  "\n\tResult: true\nFlushPageContent\n\tstack: " + at + "\n\tResult: true\n");
}

}  // namespace

}  // namespace content_edit_methods_test
