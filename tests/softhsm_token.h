#pragma once
// SoftHSM tokens for the tests of keys on tokens: the module library as its
// Debian package installed it (asked of dpkg when the tests run), and a
// fresh token per test in a folder of its own, selected through
// SOFTHSM2_CONF.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "run_tool.h"

namespace softhsm {

// The path of libsofthsm2.so the libsofthsm2 package lists; empty when the
// package is not installed.
inline std::string ModulePath() {
  static const std::string path = [] {
    std::istringstream lines(test_tools::RunTool("dpkg -L libsofthsm2"));
    std::string line;
    while (std::getline(lines, line)) {
      const std::string name = "/libsofthsm2.so";
      if (line.size() > name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0 &&
          access(line.c_str(), R_OK) == 0)
        return line;
    }
    return std::string();
  }();
  return path;
}

// Makes the folder's SoftHSM configuration the process's and initialises a
// token of the label with the user PIN in its first free slot. Run before
// the module is loaded: SoftHSM reads its configuration when initialised.
inline void MakeToken(const std::string& dir, const std::string& label, const std::string& pin) {
  ASSERT_FALSE(ModulePath().empty()) << "softhsm2 is not installed (scripts/install-deps installs it)";
  const std::string conf = dir + "/softhsm2.conf";
  test_tools::RunTool("mkdir -p '" + dir + "/tokens'");
  FILE* f = std::fopen(conf.c_str(), "w");
  ASSERT_TRUE(f);
  std::fprintf(f, "directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n", dir.c_str());
  std::fclose(f);
  setenv("SOFTHSM2_CONF", conf.c_str(), 1);
  int status = 0;
  const std::string out = test_tools::RunTool("softhsm2-util --init-token --free --label '" + label + "' --pin " +
                                                  pin + " --so-pin 908172",
                                              &status);
  ASSERT_EQ(status, 0) << out;
}

}  // namespace softhsm
