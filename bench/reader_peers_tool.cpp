// Loads PDF files whole with the reader (open, every object, every stream
// decoded) beside `mutool clean -d` and qpdf's decode of every stream, and
// prints the medians of time and peak memory with the reader's ratios. The
// bytes the reader decodes are checked against qpdf's, stream by stream.
//
//   reader_peers_tool [--runs=N] FOLDER [FILE.pdf ...]
//
// The inputs are the writer benchmark's documents (500 pages of text, 200
// pages of vector graphics), written into FOLDER by the engine first, and
// the files named; bench/run_reader_peers names the merge of the corpus. Each load runs in a
// child process of its own; the tools take turns for N rounds (5 by
// default) and each ratio is the median of the rounds' ratios. On a shared
// machine pin the tool to one core (taskset -c N).
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_documents.h"
#include "walk_document.h"

namespace {

using bench_documents::Median;
using bench_documents::TResult;

// Loads the file whole; false when it does not open.
bool LoadWhole(const std::string& path) {
  return walk_document::Walk(path.c_str(), [](const walk_document::TVisit&) {}).OpenResult >= 0;
}

// Length and CRC-32 of every stream the reader decodes.
std::map<std::uint32_t, std::pair<std::int64_t, unsigned long>> ReaderStreams(const std::string& path) {
  std::map<std::uint32_t, std::pair<std::int64_t, unsigned long>> streams;
  walk_document::Walk(path.c_str(), [&](const walk_document::TVisit& v) {
    if (!v.IsStream) return;
    const unsigned long crc = v.Decoded > 0 ? crc32(0, v.Data->data(), static_cast<uInt>(v.Data->size())) : 0;
    streams[v.Number] = {v.Decoded, crc};
  });
  return streams;
}

// The streams qpdf decodes completely, through the reader tests' script:
// "num length crc32" lines.
bool CompareWithQpdf(const std::string& path, const std::string& script) {
  const auto mine = ReaderStreams(path);
  FILE* p = popen(("python3 '" + script + "' '" + path + "' 2>/dev/null").c_str(), "r");
  if (!p) return false;
  char line[256];
  int equal = 0, differ = 0;
  while (std::fgets(line, sizeof(line), p)) {
    unsigned number = 0;
    long long length = 0;
    unsigned long crc = 0;
    if (std::sscanf(line, "%u %lld %lx", &number, &length, &crc) != 3) continue;
    const auto it = mine.find(number);
    const bool same = it != mine.end() &&
                      (length == 0 ? it->second.first <= 0 : it->second.first == length && it->second.second == crc);
    if (same) {
      ++equal;
    } else {
      ++differ;
      if (differ <= 5) std::printf("    object %u: qpdf %lld bytes, reader %lld\n", number, length,
                                   it == mine.end() ? -1LL : static_cast<long long>(it->second.first));
    }
  }
  const bool ran = pclose(p) == 0;
  std::printf("  decoded streams equal to qpdf's: %d of %d%s\n", equal, equal + differ,
              ran ? "" : " (the qpdf script failed)");
  return ran && differ == 0 && equal > 0;
}

void Print(const char* tool, const TResult& r) {
  std::printf("  %-22s %8.3f s (cpu %7.3f s) %9.1f MiB %s\n", tool, r.seconds, r.cpuSeconds, r.peakMiB,
              r.ok ? "" : "FAILED");
}

TResult MedianOf(const std::vector<TResult>& runs) {
  std::vector<double> s, c, m;
  TResult r;
  r.ok = true;
  for (const TResult& x : runs) {
    s.push_back(x.seconds);
    c.push_back(x.cpuSeconds);
    m.push_back(x.peakMiB);
    r.ok = r.ok && x.ok;
  }
  r.seconds = Median(s);
  r.cpuSeconds = Median(c);
  r.peakMiB = Median(m);
  return r;
}

bool RunFile(const std::string& path, const std::string& folder, int runs, const std::string& script) {
  std::printf("%s (%ld bytes), %d rounds\n", path.c_str(), bench_documents::FileSize(path), runs);
  const std::string mutoolOut = folder + "/load_mutool.pdf";
  const std::string qpdfOut = folder + "/load_qpdf.pdf";
  std::vector<TResult> engine, mutool, qpdf;
  std::vector<double> toMutool, toQpdf, cpuToMutool, cpuToQpdf;
  for (int round = 0; round < runs; ++round) {
    engine.push_back(bench_documents::MeasureChild([&] { return LoadWhole(path); }));
    mutool.push_back(bench_documents::MeasureCommand({"mutool", "clean", "-d", path, mutoolOut}));
    qpdf.push_back(bench_documents::MeasureCommand(
        {"qpdf", "--decode-level=generalized", "--stream-data=uncompress", path, qpdfOut}));
    toMutool.push_back(engine.back().seconds / mutool.back().seconds);
    toQpdf.push_back(engine.back().seconds / qpdf.back().seconds);
    cpuToMutool.push_back(engine.back().cpuSeconds / mutool.back().cpuSeconds);
    cpuToQpdf.push_back(engine.back().cpuSeconds / qpdf.back().cpuSeconds);
  }
  const TResult e = MedianOf(engine), m = MedianOf(mutool), q = MedianOf(qpdf);
  Print("reader, load whole", e);
  Print("mutool clean -d", m);
  Print("qpdf uncompress all", q);
  // On a busy machine the processor time is the steadier measure: the
  // wall time also counts the waits for the core.
  std::printf("  reader / mutool time %.2f (cpu %.2f), reader / qpdf time %.2f (cpu %.2f); peak memory reader / "
              "mutool %.2f, / qpdf %.2f\n",
              Median(toMutool), Median(cpuToMutool), Median(toQpdf), Median(cpuToQpdf), e.peakMiB / m.peakMiB,
              e.peakMiB / q.peakMiB);
  const bool same = CompareWithQpdf(path, script);
  return e.ok && m.ok && q.ok && same;
}

} // namespace

int main(int argc, char** argv) {
  int runs = 5;
  const std::vector<std::string> args = bench_documents::ReadArguments(argc, argv, runs);
  if (args.empty()) {
    std::fprintf(stderr, "usage: %s [--runs=N] FOLDER [FILE.pdf ...]\n", argv[0]);
    return 2;
  }
  const std::string folder = args[0];
  std::vector<std::string> files = {folder + "/load_text.pdf", folder + "/load_vector.pdf"};
  if (!bench_documents::EngineText(files[0], 0, 500) || !bench_documents::EngineVector(files[1], 0, 200)) {
    std::fprintf(stderr, "the engine could not write the inputs\n");
    return 1;
  }
  files.insert(files.end(), args.begin() + 1, args.end());
  const std::string script = TARVONI_SOURCE_DIR "/tests/tarvoni/reader/qpdf_decoded_streams.py";
  bool good = true;
  for (const std::string& f : files) good = RunFile(f, folder, runs, script) && good;
  return good ? 0 : 1;
}
