// The plug-in file itself: what it exports and what it does as a program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include "test_build.h"

namespace plugin_file_test {

namespace {

// Runs shell commands on the built plug-in file: nm must list one exported symbol, and starting
// the file as a program must print one banner line and exit with 0. RunCommand returns the
// command's standard output and stores the wait status from pclose; when popen fails it leaves
// status alone, so both callers preset it to -1.
std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  *status = pclose(pipe);
  return output;
}

TEST(PluginFile, ExportsOnlyThePluginEntry) {
  int status = -1;
  std::string symbols = RunCommand(std::string("nm -D --defined-only '") + test_build::PdfPluginPath() + "'", &status);
  ASSERT_EQ(status, 0) << symbols;
  std::size_t lines = 0, start = 0;
  for (std::size_t end; (end = symbols.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = symbols.substr(start, end - start);
    ++lines;
    EXPECT_NE(line.find(" T OMBRPluginMain"), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 1u);
}

TEST(PluginFile, StartedAsAProgramPrintsItsBanner) {
  int status = -1;
  std::string output = RunCommand(std::string("'") + test_build::PdfPluginPath() + "'", &status);
  EXPECT_EQ(output, "ZVK Plugin, version 16.3, built Jul 11 2016\n");
  EXPECT_EQ(output.size(), 44u);
  // pclose gives a wait status, so the exit code has a meaning only once WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

}  // namespace plugin_file_test
