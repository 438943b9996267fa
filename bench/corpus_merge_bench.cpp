// The valid, qpdf-clean files of the corpus merged into one document by the
// engine (every page imported with everything it holds, written to a file)
// and by `qpdf --empty --pages ... --`, in pairs: each iteration runs both
// on the same inputs one after the other. The counters give the median time
// of each and the median of the per-pair ratio engine / qpdf.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tarvoni/api/pdf_flat.h"

namespace {

const std::string kDir = "/tmp/tarvoni_corpus_merge_bench";

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The clean files of pdf/valid as the corpus manifest lists them, less
// those qpdf cannot open.
const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    const std::string corpus = TARVONI_CORPUS_DIR;
    std::ifstream in(corpus + "/MANIFEST.tsv");
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> cols;
      std::istringstream s(line);
      for (std::string c; std::getline(s, c, '\t');) cols.push_back(c);
      if (cols.size() < 8 || cols[0].rfind("pdf/valid/", 0) != 0 || cols[7].find("clean") == std::string::npos)
        continue;
      // Both mergers take the same files: those qpdf opens (not the
      // encrypted ones that need a password).
      const std::string path = corpus + "/" + cols[0];
      const int rc = std::system(("qpdf --show-npages " + Quote(path) + " >/dev/null 2>&1").c_str());
      if (rc == 0 || (WIFEXITED(rc) && WEXITSTATUS(rc) == 3)) out.push_back(path);
    }
    return out;
  }();
  return files;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Every page of every file into one document; the number of files taken.
int EngineMerge(const std::string& out) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::SetImportFlags(pdf, 0x8FFFFFFE);
  int taken = 0;
  if (Tarvoni::CreateNewPDFA(pdf, out.c_str())) {
    for (const std::string& file : Files()) {
      if (Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr) < 0) continue;
      if (Tarvoni::ImportPDFFile(pdf, Tarvoni::GetPageCount(pdf) + 1, 1.0, 1.0) > 0) ++taken;
      Tarvoni::CloseImportFile(pdf);
    }
    Tarvoni::CloseFile(pdf);
  }
  Tarvoni::DeletePDF(pdf);
  return taken;
}

bool QpdfMerge(const std::string& out) {
  std::string command = "qpdf --empty --pages";
  for (const std::string& file : Files()) command += " " + Quote(file);
  command += " -- " + Quote(out) + " >/dev/null 2>&1";
  // qpdf exits 3 for warnings about some inputs but writes the whole merge.
  const int rc = std::system(command.c_str());
  return rc == 0 || (WIFEXITED(rc) && WEXITSTATUS(rc) == 3);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_MergeBesideQpdf(benchmark::State& state) {
  if (Files().empty()) {
    state.SkipWithError("no corpus files found");
    return;
  }
  std::system(("mkdir -p " + Quote(kDir)).c_str());
  std::vector<double> engine, qpdf, ratio;
  int taken = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    taken = EngineMerge(kDir + "/engine.pdf");
    const double e = Seconds(start);
    start = std::chrono::steady_clock::now();
    if (!QpdfMerge(kDir + "/qpdf.pdf")) {
      state.SkipWithError("qpdf failed");
      return;
    }
    const double q = Seconds(start);
    engine.push_back(e);
    qpdf.push_back(q);
    ratio.push_back(q > 0 ? e / q : 0);
  }
  state.counters["files"] = static_cast<double>(Files().size());
  state.counters["engine_files"] = taken;
  state.counters["engine_s"] = Median(engine);
  state.counters["qpdf_s"] = Median(qpdf);
  state.counters["ratio"] = Median(ratio);
}
BENCHMARK(BM_MergeBesideQpdf)->Iterations(5)->Unit(benchmark::kSecond);

} // namespace
