// How the engine's cost grows with the size of a document: writes text
// documents of 500, 2,000 and 10,000 pages and vector documents of 500 and
// 2,000 pages (the writer benchmark's pages), then loads each whole (open,
// every object, every stream decoded) and merges it with itself through the
// import. Prints time per page and peak memory of each step, and the large
// runs' time per page and memory against the 500-page run's.
//
//   scale_tool [--runs=N] [--threads=N] [--content-budget=BYTES] FOLDER [text|vector]
//
// --content-budget sets how much compressed content of closed pages the
// writer keeps in memory before it goes to the spill file (a large number
// keeps it all, as the writer did before it had the spill file).
//
// Each step runs in a child process of its own (peak memory is its own);
// figures are medians of N rounds (3 by default). On a shared machine pin
// the tool to one core (taskset -c N) and use --threads=1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_documents.h"
#include "walk_document.h"

namespace {

using bench_documents::Median;
using bench_documents::TResult;

struct TStep {
  std::vector<double> Seconds, Cpu, Peak;
  long Bytes = 0;
  bool Ok = true;
  void Add(const TResult& r) {
    Seconds.push_back(r.seconds);
    Cpu.push_back(r.cpuSeconds);
    Peak.push_back(r.peakMiB);
    if (r.bytes > 0) Bytes = r.bytes;
    Ok = Ok && r.ok;
  }
  double PerPageMs(int pages) const { return Median(Seconds) * 1000.0 / pages; }
  double CpuPerPageMs(int pages) const { return Median(Cpu) * 1000.0 / pages; }
  double PeakMiB() const { return Median(Peak); }
};

struct TSize {
  const char* Kind;
  int Pages;
  TStep Write, Load, Merge;
};

bool LoadWhole(const std::string& path) {
  return walk_document::Walk(path.c_str(), [](const walk_document::TVisit&) {}).OpenResult >= 0;
}

bool MergeTwice(const std::string& in, const std::string& out, int threads) {
  Tarvoni::CPDF pdf;
  pdf.SetCompressionThreads(threads);
  if (pdf.CreateNewPDFA(out.c_str()) != 0) return false;
  pdf.SetImportFlags(0x8FFFFFFE);  // the host's default: pages with everything they hold
  for (int i = 0; i < 2; ++i) {
    if (pdf.OpenImportFileA(in.c_str(), 0, nullptr) < 0) return false;
    if (pdf.ImportPDFFile(static_cast<std::uint32_t>(pdf.GetPageCount() + 1), 1.0, 1.0) < 0) return false;
    pdf.CloseImportFile();
  }
  return pdf.CloseFile() == 0;
}

void PrintStep(const char* name, const TStep& s, int pages) {
  std::printf("    %-6s %8.3f ms/page (cpu %7.3f) %9.1f MiB peak", name, s.PerPageMs(pages), s.CpuPerPageMs(pages),
              s.PeakMiB());
  if (s.Bytes > 0) std::printf(" %12ld bytes", s.Bytes);
  std::printf("%s\n", s.Ok ? "" : "  FAILED");
}

void Compare(const char* step, const TStep& small, int smallPages, const TStep& large, int largePages) {
  std::printf("    %-6s time per page %.2fx (cpu %.2fx), peak memory %.2fx\n", step,
              large.PerPageMs(largePages) / small.PerPageMs(smallPages),
              large.CpuPerPageMs(largePages) / small.CpuPerPageMs(smallPages), large.PeakMiB() / small.PeakMiB());
}

} // namespace

int main(int argc, char** argv) {
  int runs = 3;
  int threads = 0;
  const std::vector<std::string> args = bench_documents::ReadArguments(argc, argv, runs, &threads);
  const std::string folder = args.empty() ? "." : args[0];
  // A second argument keeps one kind of document: "text" or "vector".
  const std::string only = args.size() > 1 ? args[1] : std::string();
  std::vector<TSize> sizes = {{"text", 500, {}, {}, {}},   {"text", 2000, {}, {}, {}}, {"text", 10000, {}, {}, {}},
                              {"vector", 500, {}, {}, {}}, {"vector", 2000, {}, {}, {}}};
  bool good = true;
  for (TSize& size : sizes) {
    if (!only.empty() && only != size.Kind) continue;
    const bool text = std::string(size.Kind) == "text";
    const std::string path = folder + "/scale_" + size.Kind + "_" + std::to_string(size.Pages) + ".pdf";
    const std::string merged = folder + "/scale_" + size.Kind + "_" + std::to_string(size.Pages) + "_merged.pdf";
    for (int round = 0; round < runs; ++round) {
      size.Write.Add(bench_documents::Measure(path, [&](const std::string& p) {
        return text ? bench_documents::EngineText(p, threads, size.Pages)
                    : bench_documents::EngineVector(p, threads, size.Pages);
      }));
      size.Load.Add(bench_documents::MeasureChild([&] { return LoadWhole(path); }));
      size.Merge.Add(bench_documents::Measure(merged, [&](const std::string& m) { return MergeTwice(path, m, threads); }));
    }
    std::printf("%s, %d pages (%d rounds)\n", size.Kind, size.Pages, runs);
    PrintStep("write", size.Write, size.Pages);
    PrintStep("load", size.Load, size.Pages);
    PrintStep("merge", size.Merge, 2 * size.Pages);  // per page of the merged document
    std::fflush(stdout);
    good = good && size.Write.Ok && size.Load.Ok && size.Merge.Ok && bench_documents::QpdfCheck(path) &&
           bench_documents::QpdfCheck(merged);
  }
  for (const TSize& large : sizes) {
    if (large.Pages == 500 || large.Write.Seconds.empty()) continue;
    const TSize* small = nullptr;
    for (const TSize& s : sizes)
      if (s.Pages == 500 && std::string(s.Kind) == large.Kind) small = &s;
    if (small == nullptr) continue;
    std::printf("%s, %d pages against 500:\n", large.Kind, large.Pages);
    Compare("write", small->Write, 500, large.Write, large.Pages);
    Compare("load", small->Load, 500, large.Load, large.Pages);
    Compare("merge", small->Merge, 1000, large.Merge, 2 * large.Pages);
  }
  return good ? 0 : 1;
}
