// Pages of the qpdf-clean corpus files (the first three of each) rendered
// at 150 dpi by the engine (import and rendering), beside mutool draw and
// pdftoppm rendering the same pages of the same files. Every renderer
// writes uncompressed pictures (BMP for the engine, PPM for the peers).
// The time per run of each is printed; the ratio to the peers is the
// quotient of the times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tarvoni/api/pdf_flat.h"

namespace {

const std::string kDir = "/tmp/tarvoni_corpus_render_bench";
constexpr int kPagesPerFile = 3;

struct TFile {
  std::string Path;
  int Pages = 0;
};

// The clean valid files of the corpus and how many of their pages are
// rendered (files the engine cannot open are left out for every renderer).
const std::vector<TFile>& Files() {
  static const std::vector<TFile> files = [] {
    std::vector<TFile> out;
    const std::string corpus = TARVONI_CORPUS_DIR;
    std::ifstream in(corpus + "/MANIFEST.tsv");
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> cols;
      std::istringstream s(line);
      for (std::string c; std::getline(s, c, '\t');) cols.push_back(c);
      if (cols.size() < 8 || cols[0].rfind("pdf/valid/", 0) != 0 || cols[7].find("clean") == std::string::npos)
        continue;
      const std::string path = corpus + "/" + cols[0];
      Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
      Tarvoni::CreateNewPDFA(pdf, nullptr);
      int pages = 0;
      if (Tarvoni::OpenImportFileA(pdf, path.c_str(), 0, nullptr) == 0) pages = Tarvoni::GetInPageCount(pdf);
      Tarvoni::DeletePDF(pdf);
      if (pages > 0) out.push_back({path, std::min(pages, kPagesPerFile)});
    }
    return out;
  }();
  return files;
}

void BM_Corpus_Engine(benchmark::State& state) {
  std::system(("mkdir -p " + kDir).c_str());
  int rendered = 0;
  for (auto _ : state) {
    rendered = 0;
    for (const TFile& f : Files()) {
      Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
      Tarvoni::CreateNewPDFA(pdf, nullptr);
      if (Tarvoni::OpenImportFileA(pdf, f.Path.c_str(), 0, nullptr) == 0) {
        Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
        for (int p = 1; p <= f.Pages; ++p) {
          const std::string out = kDir + "/engine_" + std::to_string(p) + ".bmp";
          if (Tarvoni::RenderPageToImage(pdf, p, out.c_str(), 150, 0, 0, 0, 2, 0, 4) == 1) ++rendered;
        }
      }
      Tarvoni::DeletePDF(pdf);
    }
  }
  state.counters["pages"] = rendered;
}

void Peer(benchmark::State& state, bool mutool) {
  int failed = 0;
  for (auto _ : state) {
    failed = 0;
    for (const TFile& f : Files()) {
      const std::string last = std::to_string(f.Pages);
      const std::string cmd = mutool ? "mutool draw -q -r 150 -o " + kDir + "/mutool_%d.ppm '" + f.Path + "' 1-" + last
                                     : "pdftoppm -q -r 150 -f 1 -l " + last + " '" + f.Path + "' " + kDir + "/poppler";
      if (std::system((cmd + " 2>/dev/null").c_str()) != 0) ++failed;
    }
  }
  state.counters["files"] = static_cast<double>(Files().size());
  state.counters["failed"] = failed;
}

void BM_Corpus_Mutool(benchmark::State& s) { Peer(s, true); }
void BM_Corpus_Pdftoppm(benchmark::State& s) { Peer(s, false); }

BENCHMARK(BM_Corpus_Engine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Corpus_Mutool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Corpus_Pdftoppm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
