// Host exceptions raised by the plug-in layer.
#include <gtest/gtest.h>

#include "host/host_exceptions.h"
#include "host/host_string_builder.h"
#include "host_fixture.h"

namespace host_exceptions_test {

namespace {

// Tests here take each exception they cause through Raised, because TearDown fails a test that
// ends with one still pending.
class HostExceptions : public HostFixture {
 protected:
  simhost::RaisedException Raised() {
    // Taking also clears the pending state. When nothing was raised, the test is marked failed and
    // a blank exception comes back, so the caller's comparisons still run instead of reading an
    // empty optional.
    auto e = rt.TakeException();
    EXPECT_TRUE(e.has_value());
    return e.value_or(simhost::RaisedException{});
  }
  void TearDown() override {
    // Both checks come before the base TearDown, which unbinds the plug-in layer from the runtime.
    EXPECT_FALSE(rt.HasPendingException());
    ExpectBalanced();
    HostFixture::TearDown();
  }
};

TEST_F(HostExceptions, OutOfBoundsMessagesNameTheRangeAndTheValue) {
  // The maximum is exclusive, so 0 and 9 are reported as "0 to 8". A null or empty method drops
  // its words but leaves two spaces, and a null parameter prints as "?". In the last row -5 is
  // below 0 and also above -10; the expected "too small" means the lower bound is decided first.
  struct Case {
    long long value, minimum, maximum;
    const char* parameter;
    const char* method;
    const char* message;
  } cases[] = {
      {9, 0, 9, "index", "Matrix", "Parameter index to method Matrix is too big. Range is 0 to 8, but value is 9."},
      {-1, 0, 9, "index", "Matrix", "Parameter index to method Matrix is too small. Range is 0 to 8, but value is -1."},
      {3, 0, 3, "index", nullptr, "Parameter index  is too big. Range is 0 to 2, but value is 3."},
      {0, 0, 0, "index", "", "Parameter index  is too big. Range is 0 to -1, but value is 0."},
      {-5, 0, -10, nullptr, "Kids", "Parameter ? to method Kids is too small. Range is 0 to -11, but value is -5."},
  };
  for (const Case& c : cases) {
    RaiseOutOfBoundsException(c.value, c.minimum, c.maximum, c.parameter, c.method);
    auto e = Raised();
    EXPECT_EQ(e.className, "OutOfBoundsException");
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.errorNumber, 0);
  }
}

TEST_F(HostExceptions, UnknownClassesFallBackToRuntimeException) {
  // Only the class is replaced by the fallback; the text and the number 7 must arrive unchanged.
  RaiseHostExceptionText("TarvoniMissingFunctionExceptionZVK", "Missing function X in tarvoni.", 7);
  auto e = Raised();
  EXPECT_EQ(e.className, "RuntimeException");
  EXPECT_EQ(e.message, "Missing function X in tarvoni.");
  EXPECT_EQ(e.errorNumber, 7);
}

TEST_F(HostExceptions, AHostWithoutRuntimeExceptionGetsNothing) {
  // With the fallback class gone as well, there is no class left to raise, and the call ends
  // without a pending exception.
  rt.RemoveHostClass("RuntimeException");
  RaiseHostException("NoSuchException", "lost");
  EXPECT_FALSE(rt.HasPendingException());
}

TEST_F(HostExceptions, NamedClassesCarryMessageAndNumber) {
  RaiseHostException("NilObjectException", "picture is nil");
  auto e = Raised();
  EXPECT_EQ(e.className, "NilObjectException");
  EXPECT_EQ(e.message, "picture is nil");
  // A null message still raises the class, with empty text.
  RaiseHostException("UnsupportedFormatException", nullptr);
  e = Raised();
  EXPECT_EQ(e.className, "UnsupportedFormatException");
  EXPECT_EQ(e.message, "");
}

TEST_F(HostExceptions, JoinedMessagesConcatenateThreeTexts) {
  RaiseHostExceptionTexts("RuntimeException", "Missing function ", "Caf\xC3\xA9", " in tarvoni.",
                          simhost::encoding::kUTF8);
  EXPECT_EQ(Raised().message, "Missing function Caf\xC3\xA9 in tarvoni.");
  // A null part adds nothing and does not cut off the parts after it.
  RaiseHostExceptionTexts("RuntimeException", "a", nullptr, "c", simhost::encoding::kASCII);
  EXPECT_EQ(Raised().message, "ac");
}

// A host that throws on every string build: the builder turns the failure
// into one OutOfMemoryException, whose message the host cannot make either.
// The plug-in must not keep raising about each failed message.
TEST_F(HostExceptions, AHostThatKeepsFailingToBuildStringsGetsExceptionsWithoutMessages) {
  rt.SetStringBuildsThrow(true);
  EXPECT_EQ(BuildHostString("abc", 3, simhost::encoding::kWindowsLatin1), nullptr);
  auto e = Raised();
  EXPECT_EQ(e.className, "OutOfMemoryException");
  EXPECT_EQ(e.message, "");
  // The message fails to build here too, yet the exception taken must be the requested class and
  // not an OutOfMemoryException about its text.
  RaiseHostException("NilObjectException", "picture is nil");
  EXPECT_EQ(Raised().className, "NilObjectException");
  RaiseHostExceptionTexts("IllegalCastException", "a", "b", "c", simhost::encoding::kASCII);
  EXPECT_EQ(Raised().className, "IllegalCastException");
  // Once the host builds strings again, messages must return, so the earlier failures may not
  // switch them off for good.
  rt.SetStringBuildsThrow(false);
  RaiseHostException("NilObjectException", "picture is nil");
  EXPECT_EQ(Raised().message, "picture is nil");
}

}  // namespace

}  // namespace host_exceptions_test
