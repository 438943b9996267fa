#pragma once
// Helpers of the toolkit tests: hex text, files, a temporary folder per test
// and `openssl` runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_tool.h"
#include "test_build.h"

namespace crypto_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Hex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text)
    if (c != ' ' && c != ':' && c != '\n') digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const std::uint8_t* p, std::size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A fresh folder below the test output named after the running test.
inline std::string TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string suffix = info ? std::string(info->test_suite_name()) + "-" + info->name() : "suite";
  for (char& c : suffix)
    if (c == '/') c = '_';
  const std::string name = std::string(test_build::OutputRoot()) + "/crypto-" + suffix;
  test_tools::RunTool("rm -rf '" + name + "' && mkdir -p '" + name + "'");
  return name;
}

// Runs openssl with the arguments; fails the test when it exits non-zero.
inline std::string OpenSsl(const std::string& args) {
  int status = 0;
  const std::string out = test_tools::RunTool("openssl " + args, &status);
  EXPECT_EQ(status, 0) << "openssl " << args << "\n" << out;
  return out;
}

}  // namespace crypto_test
