// Tables through the flat entry points: a five-column table of 10,000 rows
// with a repeated header row is laid out and drawn page by page into a file.
// Reports the time, the pages made, the peak resident memory of the process
// and the file size. A second benchmark measures the layout alone: column
// widths and the heights of all rows.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_tables.h"

namespace {

constexpr std::uint32_t kRows = 10000;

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

// A table of kRows item rows under one header row, with a border, a grid
// and padding; wrapped descriptions in the second column.
Tarvoni::TableHandle BuildTable(Tarvoni::IPDF* pdf) {
  Tarvoni::TableHandle t = Tarvoni::tblCreateTable(pdf, kRows + 1, 5, 500, 0);
  Tarvoni::tblSetColWidth(t, 1, 220, false);
  Tarvoni::tblSetBoxProperty(t, -1, -1, 0, 1, 1, 1, 1);
  Tarvoni::tblSetBoxProperty(t, -1, -1, 2, 2, 2, 2, 2);
  Tarvoni::tblSetGridWidth(t, 0.5, 0.5);
  Tarvoni::tblSetFontSize(t, -1, -1, 9);
  Tarvoni::tblAddRow(t, 0);
  Tarvoni::tblSetFlags(t, 0, -1, 2);
  Tarvoni::tblSetColorProperty(t, 0, -1, 0, 0, 0xFFC0C0);
  const char* headers[] = {"Pos", "Description", "Qty", "Unit price", "Amount"};
  for (std::uint32_t c = 0; c < 5; ++c)
    Tarvoni::tblSetCellTextA(t, 0, c, 0, 0, headers[c], static_cast<std::uint32_t>(std::string(headers[c]).size()));
  Tarvoni::tblAddRows(t, kRows, 0);
  for (std::uint32_t r = 1; r <= kRows; ++r) {
    const std::string n = std::to_string(r);
    const std::string d = "Item " + n + " of the statement, with a description long enough to wrap";
    const std::string a = "EUR " + n + ".00";
    Tarvoni::tblSetCellTextA(t, r, 0, 0, 0, n.c_str(), static_cast<std::uint32_t>(n.size()));
    Tarvoni::tblSetCellTextA(t, r, 1, 0, 0, d.c_str(), static_cast<std::uint32_t>(d.size()));
    Tarvoni::tblSetCellTextA(t, r, 2, 2, 0, "3", 1);
    Tarvoni::tblSetCellTextA(t, r, 3, 2, 0, "12.50", 5);
    Tarvoni::tblSetCellTextA(t, r, 4, 2, 0, a.c_str(), static_cast<std::uint32_t>(a.size()));
  }
  return t;
}

void BM_TableDrawn10000Rows(benchmark::State& state) {
  const std::string path = "/tmp/tarvoni_table_bench.pdf";
  std::int32_t pages = 0;
  for (auto _ : state) {
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    Tarvoni::CreateNewPDFA(pdf, path.c_str());
    Tarvoni::Append(pdf);
    Tarvoni::TableHandle t = BuildTable(pdf);
    pages = 0;
    while (Tarvoni::tblHaveMore(t)) {
      if (pages++ > 0) {
        Tarvoni::EndPage(pdf);
        Tarvoni::Append(pdf);
      }
      Tarvoni::tblDrawTable(t, 50, 800, 750);
    }
    Tarvoni::EndPage(pdf);
    Tarvoni::CloseFile(pdf);
    Tarvoni::tblDeleteTable(&t);
    Tarvoni::DeletePDF(pdf);
  }
  state.counters["pages"] = pages;
  state.counters["peak_MB"] = PeakResidentMB();
  state.counters["file_MB"] = FileSizeMB(path);
  std::remove(path.c_str());
}
BENCHMARK(BM_TableDrawn10000Rows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TableLayout10000Rows(benchmark::State& state) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, "/tmp/tarvoni_table_layout_bench.pdf");
  Tarvoni::Append(pdf);
  Tarvoni::TableHandle t = BuildTable(pdf);
  for (auto _ : state) {
    // A size change drops the cached layout: every pass measures again.
    Tarvoni::tblSetRowHeight(t, 1, 0);
    benchmark::DoNotOptimize(Tarvoni::tblGetTableHeight(t));
  }
  state.counters["peak_MB"] = PeakResidentMB();
  Tarvoni::tblDeleteTable(&t);
  Tarvoni::DeletePDF(pdf);
  std::remove("/tmp/tarvoni_table_layout_bench.pdf");
}
BENCHMARK(BM_TableLayout10000Rows)->Unit(benchmark::kMillisecond);

} // namespace
