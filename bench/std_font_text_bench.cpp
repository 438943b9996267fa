// Encoding and measuring text in a standard font: the work behind every
// line of text output and every layout decision.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/drv_stream.h"
#include "tarvoni/fonts/pdf_std_font.h"

namespace {

// Cuts the text to exactly n bytes, so state.range(0) is also the byte count for the throughput
// figures. The eight words take 47 bytes together, so even the 64-byte text holds the non-ASCII
// byte 0xC4 once.
std::string Paragraph(std::size_t n) {
  std::string s;
  const char* words[] = {"Lorem ", "ipsum ",  "dolor ", "sit ",
                         "amet, ", "AVATAR ", "Wolf ",  "\xC4rger. "};
  for (std::size_t i = 0; s.size() < n; ++i) s += words[i % 8];
  s.resize(n);
  return s;
}

// One font serves all benchmarks in this file. The static initializer loads the metrics on the
// first call only, and the callers fetch the font before their timed loops.
Tarvoni::CPDFStdFont& Helvetica() {
  static Tarvoni::CPDFStdFont font(0, nullptr);
  static const bool loaded = [] {
    font.LoadStdMetrics(Tarvoni::slmPageFont, 4, DRV_FONT::fsRegular, 2);
    font.SetFontSize(12);
    return true;
  }();
  (void)loaded;
  return font;
}

void MeasureAnsi(benchmark::State& state) {
  const std::string text = Paragraph(static_cast<std::size_t>(state.range(0)));
  auto& font = Helvetica();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        font.GetTextWidthA(text.data(), static_cast<std::uint32_t>(text.size()), 0.5, 1, 100));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(MeasureAnsi)->Arg(64)->Arg(4096);

void MeasureKernedUnicode(benchmark::State& state) {
  const std::string text = Paragraph(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint16_t> wide(text.begin(), text.end());
  // Where char is signed, 0xC4 widens to 0xFFC4; the mask brings it back to U+00C4.
  for (auto& u : wide) u &= 0xFF;
  auto& font = Helvetica();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        font.GetKernedTextWidthW(wide.data(), static_cast<std::uint32_t>(wide.size()), 0, 0, 100));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(MeasureKernedUnicode)->Arg(64)->Arg(4096);

void WriteAnsi(benchmark::State& state) {
  const std::string text = Paragraph(static_cast<std::size_t>(state.range(0)));
  auto& font = Helvetica();
  DOCDRV::CStream out(65536);
  for (auto _ : state) {
    // Rewinding makes each pass write from the start of the same stream instead of appending to
    // the last pass's output.
    out.SetSize(0);
    out.SetPosition(0);
    // Set inside the loop so that every pass hands WriteTextA the same starting values.
    std::uint32_t length = static_cast<std::uint32_t>(text.size()), spaces = 0;
    double width = 0;
    benchmark::DoNotOptimize(font.WriteTextA(out, text.data(), length, width, 0, 0, 100, spaces));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(WriteAnsi)->Arg(64)->Arg(4096);

}  // namespace
