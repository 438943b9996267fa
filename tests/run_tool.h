#pragma once
// Running the outside tools tests check their output with (qpdf, poppler,
// mutool, Ghostscript, fontTools).

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_tools {

// Runs a shell command and returns its standard output and error output;
// status receives the exit code (-1 when the command could not be run).
inline std::string RunTool(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  const int raw = pclose(p);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

} // namespace test_tools
