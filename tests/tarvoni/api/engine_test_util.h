#pragma once

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "run_tool.h"
#include "test_build.h"

namespace engineobj_test {

using test_tools::RunTool;

// A file of the running test in the test output folder, in a folder named
// after the test: tests of one program run side by side in several
// processes, and two tests writing "out.pdf" must not meet. The file keeps
// its own name (tests read it back as attachment and field names).
inline std::string TmpPath(const std::string& name) {
  std::string folder = test_build::OutputRoot();
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    std::string test;
    for (const char c : std::string(info->test_suite_name()) + "." + info->name())
      test += (std::isalnum(static_cast<unsigned char>(c)) || c == '.') ? c : '_';
    folder += "/" + test.substr(0, 160);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  return folder + "/" + name;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// qpdf --check passes (exit 0, or 3 for warnings only is not accepted).
inline bool QpdfCheck(const std::string& path, std::string* output = nullptr) {
  int status = 0;
  const std::string out = RunTool("qpdf --check '" + path + "'", &status);
  if (output) *output = out;
  return status == 0;
}

// The value after "<key>:" in pdfinfo output, trimmed.
inline std::string InfoField(const std::string& info, const std::string& key) {
  const std::string prefix = key + ":";
  std::istringstream in(info);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(prefix.size());
    const std::size_t first = value.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : value.substr(first);
  }
  return std::string();
}

// The decoded content of the first form XObject of a file (an imported
// page is drawn as one), read from qpdf's QDF form of the file.
inline std::string FirstFormContent(const std::string& path) {
  const std::string qdf = path + ".qdf";
  RunTool("qpdf --qdf --object-streams=disable '" + path + "' '" + qdf + "' 2>/dev/null");
  const std::string text = ReadFile(qdf);
  const std::size_t form = text.find("/Subtype /Form");
  if (form == std::string::npos) return "";
  const std::size_t begin = text.find("stream\n", form);
  const std::size_t end = text.find("endstream", begin);
  if (begin == std::string::npos || end == std::string::npos) return "";
  return text.substr(begin + 7, end - begin - 7);
}

// The text between <tag> and </tag> (first occurrence), or "" when absent.
inline std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t a = text.find(open);
  if (a == std::string::npos) return std::string();
  const std::size_t b = text.find(close, a + open.size());
  if (b == std::string::npos) return std::string();
  return text.substr(a + open.size(), b - a - open.size());
}

} // namespace engineobj_test
