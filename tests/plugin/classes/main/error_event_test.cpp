// Engine errors reach the host program as the Error event of the document
// object, or the standard error stream when it has no handler.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document_fixture.h"

namespace error_event_test {

namespace {

using simhost::Object;
using simhost::String;

struct ReportedError {
  std::int32_t code, type;
  std::string message;
  Object* sender;
};
std::vector<ReportedError> gReported;
std::int32_t gHandlerResult = 0;

std::int32_t RecordError(Object* sender, std::int32_t code, String* message, std::int32_t type) {
  gReported.push_back({code, type, simhost::Runtime::Bytes(message), sender});
  return gHandlerResult;
}

class ErrorEvent : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    gReported.clear();
    gHandlerResult = 0;
  }
  // A document with one page; editing page 0 of it is an engine error.
  void OnePageDocument(Object* pdf) {
    ASSERT_TRUE(host.Call<bool>(pdf, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(pdf, "Append"));
    ASSERT_TRUE(host.Call<bool>(pdf, "EndPage"));
  }
};

TEST_F(ErrorEvent, HandlerReceivesCodeMessageAndTypeAndTheCallFails) {
  host.AttachEvent(doc, "Error", reinterpret_cast<void*>(&RecordError));
  OnePageDocument(doc);
  EXPECT_FALSE(host.Call<bool>(doc, "EditPage", std::int32_t(0)));
  EXPECT_FALSE(host.HasPendingException());  // engine failures are no host exceptions
  ASSERT_EQ(gReported.size(), 1u);
  EXPECT_EQ(gReported[0].sender, doc);
  EXPECT_NE(gReported[0].code, 0);
  EXPECT_NE(gReported[0].type, 0);
  EXPECT_EQ(gReported[0].message.rfind("EditPage", 0), 0u) << gReported[0].message;
  // The document goes on after a handler that returned 0.
  EXPECT_TRUE(host.Call<bool>(doc, "HaveOpenDoc"));
}

TEST_F(ErrorEvent, WithoutHandlerTheErrorGoesToStandardErrorFollowedByAnEmptyLine) {
  // The same error with a handler first, to know what the engine reports.
  Object* other = host.NewInstance("TarvoniZVK");
  host.AttachEvent(other, "Error", reinterpret_cast<void*>(&RecordError));
  OnePageDocument(other);
  host.Call<bool>(other, "EditPage", std::int32_t(0));
  host.Unlock(other);
  ASSERT_EQ(gReported.size(), 1u);

  OnePageDocument(doc);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(host.Call<bool>(doc, "EditPage", std::int32_t(0)));
  const std::string written = ::testing::internal::GetCapturedStderr();
  char expected[512];
  std::snprintf(expected, sizeof expected, "Error %d of type %d: %s\n\n", gReported[0].code,
                gReported[0].type, gReported[0].message.c_str());
  EXPECT_EQ(written, expected);
}

TEST_F(ErrorEvent, ErrorIsTracedWithTheHandlersResult) {
  const std::string trace = TempPath("trace.txt");
  host.AttachEvent(doc, "Error", reinterpret_cast<void*>(&RecordError));
  OnePageDocument(doc);
  SetTraceFile(trace);
  host.Call<bool>(doc, "EditPage", std::int32_t(0));
  SetTraceFile("");
  ASSERT_EQ(gReported.size(), 1u);
  EXPECT_EQ(ReadFile(trace), "EditPage\n\tPageNum: 0\nMyTErrorProc\n\tErrCode: " +
                                 std::to_string(gReported[0].code) + "\n\tErrMessage: " +
                                 gReported[0].message + "\n\tErrType: " +
                                 std::to_string(gReported[0].type) +
                                 "\n\tResult: 0\n\tResult: false\n");
}

}  // namespace

}  // namespace error_event_test
