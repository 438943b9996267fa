#pragma once
// Facts that a Python script of this folder prints about PDF files, read
// back by file. The script takes one path per line on standard input and
// prints "file PATH" (or "file PATH error") before the lines of each file.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tarvoni/api/engine_test_util.h"
#include "test_build.h"

namespace script_facts {

// A path quoted for the shell.
inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The lines the script prints for each file; files it failed on are left
// out. listPath is where the list of files is written: one per test, since
// tests of a program may run at the same time.
inline std::map<std::string, std::string> FactsByFile(const std::string& script, const std::string& listPath,
                                                      const std::vector<std::string>& files) {
  {
    std::ofstream out(listPath);
    for (const std::string& f : files) out << f << "\n";
  }
  const std::string text =
      engineobj_test::RunTool("/usr/bin/python3 " + Quote(script) + " < " + Quote(listPath) + " 2>/dev/null");
  std::map<std::string, std::string> facts;
  std::istringstream in(text);
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("file ", 0) == 0) {
      current = line.substr(5);
      if (current.size() > 6 && current.compare(current.size() - 6, 6, " error") == 0) current.clear();
      continue;
    }
    if (!current.empty()) facts[current] += line + "\n";
  }
  return facts;
}

// The list file of the running test, named after it.
inline std::string ListFileOfTest(const std::string& prefix) {
  return std::string(test_build::OutputRoot()) + "/" + prefix +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_files.txt";
}

} // namespace script_facts
