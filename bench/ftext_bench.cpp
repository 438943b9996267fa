// Formatted text through the flat entry points: one call lays out tagged
// text (alignment, decorations, font sizes, colours, lists) over 200 pages
// that the engine appends itself, written to a file. Reports the time, the
// pages made, the peak resident memory of the process and the file size.
// A second benchmark measures the same text without output.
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

// Tagged text, about two thirds of a page per block at 10 points.
std::string TaggedText(int blocks) {
  static const char* kWords[] = {"layout ", "wraps ", "words ", "into ", "lines ", "inside ",
                                 "the ", "rectangle ", "and ", "breaks-pages ", "when ", "full "};
  std::string text;
  for (int b = 0; b < blocks; ++b) {
    text += "\\ce#\\FS[14]Section " + std::to_string(b) + "\\FS[10]\n\\ju#";
    for (int i = 0; i < 600; ++i) {
      if (i % 97 == 0) text += "\\ul#";
      if (i % 97 == 9) text += "\\ul#";
      if (i % 53 == 0) text += "\\FC[255]";
      if (i % 53 == 5) text += "\\FC[0]";
      text += kWords[i % 12];
    }
    text += "\n\\le#\\LI[10,1001,5]First point\n\\LI[10,1002,5]Second point\\EL#\\EL#\n";
    text += "\\LI[10,42]Bulleted\\EL#\n\\re#right aligned closing line\n";
  }
  return text;
}

void WriteDocument(const std::string& text, const std::string& path, std::int32_t& pages) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, path.c_str());
  Tarvoni::Append(pdf);
  Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, false, 2);
  Tarvoni::SetTextRect(pdf, 50, 792, 495, 742);
  Tarvoni::WriteFTextA(pdf, 0, text.c_str());
  pages = Tarvoni::GetPageCount(pdf);
  Tarvoni::EndPage(pdf);
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
}

void BM_TwoHundredPagesOfTaggedText(benchmark::State& state) {
  const std::string text = TaggedText(static_cast<int>(state.range(0)));
  const std::string path = "/tmp/tarvoni_ftext_bench.pdf";
  std::int32_t pages = 0;
  for (auto _ : state) WriteDocument(text, path, pages);
  state.counters["pages"] = pages;
  state.counters["chars_per_s"] =
      benchmark::Counter(static_cast<double>(text.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["peak_rss_MB"] = PeakResidentMB();
  state.counters["file_MB"] = FileSizeMB(path);
  std::remove(path.c_str());
}
BENCHMARK(BM_TwoHundredPagesOfTaggedText)->Arg(305)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MeasureTaggedText(benchmark::State& state) {
  const std::string text = TaggedText(static_cast<int>(state.range(0)));
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, "/tmp/tarvoni_ftext_measure.pdf");
  Tarvoni::Append(pdf);
  Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, false, 2);
  double height = 0;
  for (auto _ : state) benchmark::DoNotOptimize(height = Tarvoni::GetFTextHeightExA(pdf, 495, 0, text.c_str()));
  state.counters["height_pages"] = height / 742.0;
  Tarvoni::EndPage(pdf);
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
  std::remove("/tmp/tarvoni_ftext_measure.pdf");
}
BENCHMARK(BM_MeasureTaggedText)->Arg(305)->Unit(benchmark::kMillisecond);

} // namespace
