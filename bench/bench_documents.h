#pragma once
// The documents the speed tools write and read, and how they measure a
// producer: each run happens in a child process of its own, so that its
// peak memory (max RSS read through wait4) is its own.
//   text:   pages of 60 lines of text in Helvetica;
//   vector: pages of 2,000 filled and stroked rectangles and circles.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"

namespace bench_documents {

constexpr int kTextLines = 60;
constexpr int kShapesPerPage = 2000;
constexpr int kCodePage1252 = 2;  // the engine's number of Windows code page 1252

// One line of body text; varies with page and line so that pages differ.
inline std::string TextLine(int page, int line) {
  static const char* const kWords[] = {"lorem", "ipsum",   "dolor", "sit",    "amet",  "consectetur",
                                       "adipiscing", "elit", "sed",  "do",     "eiusmod", "tempor",
                                       "incididunt", "ut",   "labore", "et",   "dolore", "magna"};
  std::string text;
  unsigned seed = static_cast<unsigned>(page * 131 + line * 17);
  while (text.size() < 85) {
    seed = seed * 1103515245u + 12345u;
    if (!text.empty()) text += ' ';
    text += kWords[(seed >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
  }
  return text;
}

// One shape of a vector page: position, size, colours and kind.
struct TShape {
  double x, y, w, h;
  int r, g, b;  // fill colour; the stroke colour is its inverse
  bool circle;
};

inline TShape ShapeAt(int page, int i) {
  TShape s;
  s.x = 20 + std::fmod(i * 37.31 + page * 3.7, 540.0);
  s.y = 20 + std::fmod(i * 53.17 + page * 1.3, 780.0);
  s.w = 4 + (i % 23) * 1.25;
  s.h = 3 + (i % 17) * 1.5;
  s.r = (i * 53 + page) & 255;
  s.g = (i * 97) & 255;
  s.b = (i * 31 + page * 7) & 255;
  s.circle = (i % 3) == 0;
  return s;
}

// The bytes of closed pages' content an engine document keeps in memory
// (--content-budget=N); 0 leaves the engine's default.
inline unsigned long long& ContentBudget() {
  static unsigned long long budget = 0;
  return budget;
}

// Starts a document as both engine producers do: fast compression on the
// given number of threads.
inline bool CreateEngineDocument(Tarvoni::CPDF& pdf, const std::string& path, int threads) {
  std::srand(1);  // resource names are drawn from rand(), seeded by the engine object from the clock
  pdf.SetCompressionThreads(threads);
  if (ContentBudget() > 0) pdf.SetClosedContentBudget(ContentBudget());
  if (pdf.CreateNewPDFA(path.c_str()) != 0) return false;
  pdf.SetCompressionLevel(1);
  return true;
}

inline bool EngineText(const std::string& path, int threads, int pages) {
  Tarvoni::CPDF pdf;
  if (!CreateEngineDocument(pdf, path, threads)) return false;
  for (int p = 0; p < pages; ++p) {
    if (pdf.Append() != 0 || pdf.SetFontA("Helvetica", 0, 10, false, kCodePage1252) < 0) return false;
    for (int l = 0; l < kTextLines; ++l)
      if (pdf.WriteTextA(50, 800 - 12.5 * l, TextLine(p, l).c_str()) != 0) return false;
    if (pdf.EndPage() != 0) return false;
  }
  return pdf.CloseFile() == 0;
}

inline std::uint32_t EngineColor(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

inline bool EngineVector(const std::string& path, int threads, int pages) {
  Tarvoni::CPDF pdf;
  if (!CreateEngineDocument(pdf, path, threads)) return false;
  for (int p = 0; p < pages; ++p) {
    if (pdf.Append() != 0) return false;
    pdf.SetLineWidth(0.5);
    for (int i = 0; i < kShapesPerPage; ++i) {
      const TShape s = ShapeAt(p, i);
      pdf.SetFillColor(EngineColor(s.r, s.g, s.b));
      pdf.SetStrokeColor(EngineColor(255 - s.r, 255 - s.g, 255 - s.b));
      const int rc = s.circle ? pdf.DrawCircle(s.x, s.y, s.w / 2, 5) : pdf.Rectangle(s.x, s.y, s.w, s.h, 5);
      if (rc != 0) return false;
    }
    if (pdf.EndPage() != 0) return false;
  }
  return pdf.CloseFile() == 0;
}

// --- measuring ------------------------------------------------------------------

struct TResult {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of all threads
  double peakMiB = 0;
  long bytes = 0;         // the output file's size (when there is one)
  bool ok = false;
};

inline long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Runs produce() in a child process; the result is ok when it returns true.
template <typename Producer>
TResult MeasureChild(Producer produce) {
  TResult result;
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) std::_Exit(produce() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// A producer that writes the file at path: ok also needs the file.
template <typename Producer>
TResult Measure(const std::string& path, Producer produce) {
  TResult result = MeasureChild([&] { return produce(path); });
  result.bytes = FileSize(path);
  result.ok = result.ok && result.bytes > 0;
  return result;
}

// A program run in a child process with its output thrown away; exit code
// 3 (qpdf's success with warnings) counts as success.
inline TResult MeasureCommand(const std::vector<std::string>& args) {
  TResult result;
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::_Exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  result.ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
  return result;
}

// Reads the options --runs=N (into runs) and --threads=N (into threads,
// when given); the other arguments are returned in order.
inline std::vector<std::string> ReadArguments(int argc, char** argv, int& runs, int* threads = nullptr) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--runs=", 0) == 0)
      runs = std::max(1, std::atoi(a.c_str() + 7));
    else if (threads != nullptr && a.rfind("--threads=", 0) == 0)
      *threads = std::atoi(a.c_str() + 10);
    else if (a.rfind("--content-budget=", 0) == 0)
      ContentBudget() = std::strtoull(a.c_str() + 17, nullptr, 10);
    else
      args.push_back(a);
  }
  return args;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline bool HaveCommand(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool QpdfCheck(const std::string& path) {
  if (!HaveCommand("qpdf")) return true;
  const std::string command = "qpdf --check '" + path + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

} // namespace bench_documents
