#pragma once

#include <cstdio>
#include <string>

// Runs qpdf (the reference decoder of these tests) and returns its standard
// output; ok is false when qpdf could not be run or failed.
inline std::string RunQpdf(const std::string& args, bool* ok = nullptr) {
  std::string cmd = "qpdf " + args + " 2>/dev/null";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    if (ok) *ok = false;
    return out;
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  int status = pclose(p);
  // Exit code 3 means success with warnings.
  if (ok) *ok = status == 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 3);
  return out;
}

inline std::string RawStream(const std::string& file, int obj) {
  return RunQpdf("--show-object=" + std::to_string(obj) + " --raw-stream-data '" + file + "'");
}

inline std::string FilteredStream(const std::string& file, int obj, bool* ok = nullptr) {
  return RunQpdf("--show-object=" + std::to_string(obj) + " --filtered-stream-data '" + file + "'",
                 ok);
}
