// Vector drawing through the flat entry points: a document of 1,000 pages
// with 1,000 paths each (rectangles, circles, lines with a stroke, rounded
// rectangles; colours, widths and dashes change now and then as in real
// drawings), written to a file. Reports the time, the peak resident memory
// of the process and the size of the file as counters.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tarvoni/api/pdf_flat.h"

namespace {

double PeakResidentMB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

double FileSizeMB(const std::string& path) {
  long size = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    size = std::ftell(f);
    std::fclose(f);
  }
  return static_cast<double>(size) / (1024.0 * 1024.0);
}

void DrawDocument(Tarvoni::IPDF* pdf, const std::string& path, int pages, int paths) {
  Tarvoni::CreateNewPDFA(pdf, path.c_str());
  const double dash[2] = {6, 3};
  for (int p = 0; p < pages; ++p) {
    Tarvoni::Append(pdf);
    for (int i = 0; i < paths; ++i) {
      const double x = (i * 37 + p) % 500, y = (i * 53) % 780;
      if (i % 10 == 0) Tarvoni::SetFillColor(pdf, static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu);
      if (i % 25 == 0) Tarvoni::SetLineWidth(pdf, 0.5 + (i % 4));
      if (i % 100 == 0) Tarvoni::SetLineDashPatternEx(pdf, dash, (i / 100) % 2 ? 2 : 0, 0);
      switch (i % 4) {
        case 0: Tarvoni::Rectangle(pdf, x, y, 20, 15, 3); break;
        case 1: Tarvoni::DrawCircle(pdf, x + 10, y + 10, 8, 4); break;
        case 2:
          Tarvoni::MoveTo(pdf, x, y);
          Tarvoni::LineTo(pdf, x + 30, y + 12);
          Tarvoni::StrokePath(pdf);
          break;
        default: Tarvoni::RoundRect(pdf, x, y, 30, 20, 5, 5); break;
      }
    }
    Tarvoni::EndPage(pdf);
  }
  Tarvoni::CloseFile(pdf);
}

void BM_ThousandPagesOfThousandPaths(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const int paths = static_cast<int>(state.range(1));
  const std::string path = "/tmp/tarvoni_drawing_bench.pdf";
  for (auto _ : state) {
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    DrawDocument(pdf, path, pages, paths);
    Tarvoni::DeletePDF(pdf);
  }
  state.counters["paths"] = benchmark::Counter(static_cast<double>(pages) * paths * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
  state.counters["peak_rss_MB"] = PeakResidentMB();
  state.counters["file_MB"] = FileSizeMB(path);
  std::remove(path.c_str());
}

BENCHMARK(BM_ThousandPagesOfThousandPaths)->Args({1000, 1000})->Iterations(1)->Unit(benchmark::kSecond);
// A smaller run whose timing repeats well.
BENCHMARK(BM_ThousandPagesOfThousandPaths)->Args({20, 1000})->Unit(benchmark::kMillisecond);

} // namespace
