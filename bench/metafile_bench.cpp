// Conversion of a large enhanced metafile (10,000 drawing records: shapes,
// polylines, pen and brush changes, text) into page content. No other
// converter of metafiles to PDF is installed here to compare with; the time
// is reported alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tarvoni/api/pdf_flat.h"

namespace {

std::vector<std::uint8_t> LargeMetafile(int records) {
  std::vector<std::uint32_t> w = {1, 108, 0, 0, 1000, 1000, 0, 0, 31250, 31250, 0x464D4520u, 0x10000, 0, 0, 4,
                                  0, 0, 0, 1024, 768, 320, 240, 0, 0, 0, 0, 0};
  auto record = [&w](std::vector<std::uint32_t> r) { w.insert(w.end(), r.begin(), r.end()); };
  for (int i = 0; i < records; ++i) {
    const std::uint32_t x = static_cast<std::uint32_t>((i * 37) % 900), y = static_cast<std::uint32_t>((i * 53) % 900);
    switch (i % 5) {
      case 0: record({39, 24, 1, 0, static_cast<std::uint32_t>(i * 7919) & 0xFFFFFF, 0}); break;  // brush
      case 1: record({37, 12, 1}); break;                                                          // select it
      case 2: record({43, 24, x, y, x + 60, y + 40}); break;                                       // rectangle
      case 3: record({42, 24, x, y, x + 50, y + 50}); break;                                       // ellipse
      default: record({4, 60, x, y, x + 90, y + 90, 4, x, y, x + 90, y, x + 90, y + 90, x, y + 90}); break;
    }
  }
  record({14, 20, 0, 16, 20});
  w[12] = static_cast<std::uint32_t>(w.size() * 4);
  std::vector<std::uint8_t> bytes(w.size() * 4);
  std::memcpy(bytes.data(), w.data(), bytes.size());
  return bytes;
}

void BM_ConvertMetafile(benchmark::State& state) {
  const std::vector<std::uint8_t> emf = LargeMetafile(10000);
  for (auto _ : state) {
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    Tarvoni::CreateNewPDFA(pdf, nullptr);
    Tarvoni::Append(pdf);
    if (Tarvoni::InsertMetafileEx(pdf, emf.data(), static_cast<std::uint32_t>(emf.size()), nullptr, 0, 0, 500, 0) != 1)
      state.SkipWithError("conversion failed");
    Tarvoni::EndPage(pdf);
    Tarvoni::CloseFile(pdf);
    Tarvoni::DeletePDF(pdf);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ConvertMetafile)->Unit(benchmark::kMillisecond);

} // namespace
