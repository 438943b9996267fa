// A document with 10,000 named destinations and 10,000 bookmarks (a tree
// of 100 chapters of 99 sections each) built and written by the engine,
// beside qpdf (run as a program) rewriting the same file: both read or
// write the balanced name tree and the outline of every item.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tarvoni/api/cpdf.h"

namespace {

// Must stay at or below 100000, or the five digits of the destination names no longer keep them
// equally long.
constexpr int kItems = 10000;
constexpr int kPages = 100;

std::string OutputPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

bool WriteDocument(const std::string& path) {
  Tarvoni::CPDF pdf;
  if (pdf.CreateNewPDFA(path.c_str()) != 0) return false;
  for (int i = 0; i < kPages; ++i) {
    if (pdf.Append() != 0 || pdf.EndPageEx("EndPage", true) != 0) return false;
  }
  char name[32];
  for (int i = 0; i < kItems; ++i) {
    // 7919 shares no factor with 10000, so the names are all distinct but arrive unsorted: i = 1
    // gives dest-07919, i = 2 gives dest-05838.
    std::snprintf(name, sizeof name, "dest-%05d", (i * 7919) % kItems);
    if (pdf.CreateNamedDestA(name, static_cast<std::uint32_t>(i % kPages + 1), 0, 0, 800, 0, 0) < 0) return false;
  }
  // Item 0 is a chapter, so this is replaced before a section uses it as parent.
  std::int32_t chapter = -1;
  for (int i = 0; i < kItems; ++i) {
    std::snprintf(name, sizeof name, "Item %d", i);
    const bool top = i % 100 == 0;
    // Items 0, 100, 200 and so on are chapters; item 199 goes under the handle of item 100 and
    // points to page 100.
    const std::int32_t handle =
        pdf.AddBookmarkA(name, top ? -1 : chapter, static_cast<std::uint32_t>(i % kPages + 1), top);
    if (handle < 0) return false;
    if (top) chapter = handle;
  }
  return pdf.CloseFile() == 0;
}

void EngineWritesNavigation(benchmark::State& state) {
  const std::string path = OutputPath("navigation_bench.pdf");
  for (auto _ : state)
    if (!WriteDocument(path)) state.SkipWithError("the engine failed to write the document");
  // Removed after the loop, so that deleting the file is not timed.
  std::remove(path.c_str());
}
BENCHMARK(EngineWritesNavigation)->Unit(benchmark::kMillisecond);

void QpdfRewritesNavigation(benchmark::State& state) {
  if (std::system("command -v qpdf > /dev/null") != 0) {
    state.SkipWithError("qpdf is not installed");
    return;
  }
  const std::string path = OutputPath("navigation_bench_in.pdf");
  const std::string out = OutputPath("navigation_bench_qpdf.pdf");
  // The input is written once, before the loop, so the time covers only running qpdf, its process
  // start included.
  if (!WriteDocument(path)) {
    state.SkipWithError("the engine failed to write the document");
    return;
  }
  const std::string command = "qpdf '" + path + "' '" + out + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("qpdf failed");
  std::remove(path.c_str());
  std::remove(out.c_str());
}
BENCHMARK(QpdfRewritesNavigation)->Unit(benchmark::kMillisecond);

} // namespace
