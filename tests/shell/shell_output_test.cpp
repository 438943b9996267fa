// The buffer that collects a synchronous command's output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/shell_output.h"

namespace shell_output_test {

namespace {

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string Take(OutputCollector& output) {
  uint32_t length = 12345;
  unsigned char* bytes = output.Release(&length);
  std::string taken = bytes ? std::string(reinterpret_cast<char*>(bytes), length) : std::string();
  EXPECT_EQ(bytes == nullptr, length == 0);
  std::free(bytes);
  return taken;
}

TEST(ShellOutput, KeepsEveryByteInOrderWhileItGrows) {
  OutputCollector output;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string chunk(513, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(output.Append(Bytes(chunk), chunk.size()));
    expected += chunk;
  }
  EXPECT_EQ(output.length(), expected.size());
  EXPECT_EQ(Take(output), expected);
  EXPECT_EQ(output.length(), 0u);
  EXPECT_EQ(Take(output), "");  // nothing left, nothing handed out
}

// Output past the most bytes fails for good and keeps nothing, so a caller
// cannot hand out a part as if it were the whole.
TEST(ShellOutput, OutputPastTheLimitFailsAndKeepsNothing) {
  struct Case {
    const char* name;
    std::vector<size_t> appends;
    bool fits;
  } cases[] = {
      {"exactly the limit", {6, 4}, true},
      {"one byte more", {6, 4, 1}, false},
      {"one large chunk", {11}, false},
      {"empty chunks", {0, 10, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputCollector output(10);
    std::string expected;
    bool ok = true;
    for (size_t n : c.appends) {
      const std::string chunk(n, 'x');
      ok = output.Append(Bytes(chunk), n) && ok;
      expected += chunk;
    }
    EXPECT_EQ(ok, c.fits);
    EXPECT_EQ(output.failed(), !c.fits);
    if (!c.fits) {
      EXPECT_FALSE(output.Append(Bytes("y"), 1));  // stays failed
    }
    EXPECT_EQ(Take(output), c.fits ? expected : "");
  }
}

}  // namespace

}  // namespace shell_output_test
