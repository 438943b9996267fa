// Extracts the text of every page of a 500-page text document (60 lines of
// Helvetica per page, made once through the flat entry points) beside
// `pdftotext` and `mutool draw -F txt` on the same file. The counter
// "chars" is the number of UTF-16 units (engine) or bytes (peers) of text;
// "x_pdftotext" the engine's time as a multiple of pdftotext's.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/imported/imported_page_text.h"

namespace {

constexpr int kPages = 500;
constexpr int kLines = 60;

const std::string& Input() {
  static const std::string path = [] {
    const std::string file = "/tmp/tarvoni_page_text_bench_input.pdf";
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    if (!pdf || !Tarvoni::CreateNewPDFA(pdf, file.c_str())) std::abort();
    char line[128];
    for (int p = 0; p < kPages; ++p) {
      Tarvoni::Append(pdf);
      Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, false, 2);
      for (int i = 0; i < kLines; ++i) {
        std::snprintf(line, sizeof(line), "Page %d line %d: the quick brown fox jumps over the lazy dog %d", p + 1,
                      i + 1, (p * kLines + i) * 7919 % 100000);
        Tarvoni::WriteTextA(pdf, 40, 800 - 12.5 * i, line);
      }
      Tarvoni::EndPage(pdf);
    }
    Tarvoni::CloseFile(pdf);
    Tarvoni::DeletePDF(pdf);
    return file;
  }();
  return path;
}

double FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

void BM_TarvoniPageText(benchmark::State& state) {
  std::ifstream in(Input(), std::ios::binary);
  const std::vector<std::uint8_t> source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t chars = 0;
  double seconds = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Tarvoni::CPDF engine;
    Tarvoni::CPDFFile file(engine);
    if (file.OpenBuffer(source.data(), source.size(), 0, nullptr, 0, 0) != 0) state.SkipWithError("open failed");
    std::vector<std::uint16_t> text;
    for (int p = 1; p <= kPages; ++p) {
      if (Tarvoni::ExtractImportedPageText(file, p, &engine.ErrLog(), text) != 0) state.SkipWithError("page failed");
      text.push_back(0x0C);
    }
    chars = text.size();
    benchmark::DoNotOptimize(text.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
  }
  state.counters["chars"] = static_cast<double>(chars);
  // The engine's time as a multiple of one run of pdftotext on the file.
  const auto start = std::chrono::steady_clock::now();
  if (runs && std::system(("pdftotext -q '" + Input() + "' /tmp/tarvoni_page_text_bench_ratio.txt").c_str()) == 0)
    state.counters["x_pdftotext"] =
        seconds / runs / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunPeer(benchmark::State& state, const std::string& command, const std::string& output) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  }
  state.counters["chars"] = FileSize(output);
}

void BM_Pdftotext(benchmark::State& state) {
  const std::string out = "/tmp/tarvoni_page_text_bench_poppler.txt";
  RunPeer(state, "pdftotext -q '" + Input() + "' " + out, out);
}

void BM_MutoolDrawText(benchmark::State& state) {
  const std::string out = "/tmp/tarvoni_page_text_bench_mutool.txt";
  RunPeer(state, "mutool draw -q -F txt -o " + out + " '" + Input() + "' 2>/dev/null", out);
}

} // namespace

BENCHMARK(BM_TarvoniPageText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutoolDrawText)->Unit(benchmark::kMillisecond)->UseRealTime();
