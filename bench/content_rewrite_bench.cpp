// Rewrites the page content of a 200-page vector drawing (2,000 filled and
// stroked shapes per page, made once through the flat entry points) beside
// `qpdf --coalesce-contents` and `mutool clean -s` on the same file. The
// counter "bytes" is the size of the file each writes.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/rewriter/file_rewriter.h"

namespace {

// Draws one large PDF in /tmp and times three rewriters on it, recording the size of what each
// produces. The drawing is made on the first call and its path kept, and each benchmark asks for
// it before its timed loop, so making it is not measured. The engine rewrites from memory to
// memory, with the source read beforehand. The two peers run as shell commands, so their times
// also include process start and file reading and writing.
const std::string& Input() {
  static const std::string path = [] {
    const std::string file = "/tmp/tarvoni_rewrite_bench_input.pdf";
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    if (!pdf || !Tarvoni::CreateNewPDFA(pdf, file.c_str())) std::abort();
    for (int p = 0; p < 200; ++p) {
      Tarvoni::Append(pdf);
      for (int i = 0; i < 2000; ++i) {
        // The page number shifts x by one unit per page, so pages differ while y repeats: shape 20
        // on page 3 lands at x = 743 % 500 = 243, y = 1060 % 780 = 280.
        const double x = (i * 37 + p) % 500, y = (i * 53) % 780;
        if (i % 10 == 0) Tarvoni::SetFillColor(pdf, static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu);
        // The width changes at every 25th shape and holds for those between: 0.5 at shape 0, 1.5
        // at 25, 2.5 at 50, 3.5 at 75, then 0.5 again at 100.
        if (i % 25 == 0) Tarvoni::SetLineWidth(pdf, 0.5 + (i % 4));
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
    Tarvoni::DeletePDF(pdf);
    return file;
  }();
  return path;
}

// Gives 0 when the file can't be examined, so a missing output shows as a zero counter.
double FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

void BM_TarvoniRewrite(benchmark::State& state) {
  std::ifstream in(Input(), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> out;
  std::vector<Tarvoni::TPageRewrite> pages;
  for (auto _ : state) {
    Tarvoni::CPDF engine;
    // Both results are emptied before each run, so the counters after the loop describe the last
    // run alone.
    pages.clear();
    out.clear();
    if (Tarvoni::RewriteFilePages(engine, source, 0, out, pages) != 0) state.SkipWithError("rewrite failed");
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  // Decoded content read and written, over all pages.
  double read = 0, written = 0;
  for (const Tarvoni::TPageRewrite& page : pages) {
    read += static_cast<double>(page.SourceSize);
    written += static_cast<double>(page.NewSize);
  }
  state.counters["content_in"] = read;
  state.counters["content_out"] = written;
}

// std::system waits for the command to end, so the elapsed time covers the whole child process.
// Any non-zero exit status counts as a failure.
void RunPeer(benchmark::State& state, const std::string& command, const std::string& output) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  }
  state.counters["bytes"] = FileSize(output);
}

void BM_QpdfCoalesceContents(benchmark::State& state) {
  const std::string out = "/tmp/tarvoni_rewrite_bench_qpdf.pdf";
  RunPeer(state, "qpdf --coalesce-contents '" + Input() + "' " + out, out);
}

void BM_MutoolCleanSanitize(benchmark::State& state) {
  const std::string out = "/tmp/tarvoni_rewrite_bench_mutool.pdf";
  RunPeer(state, "mutool clean -s '" + Input() + "' " + out + " >/dev/null 2>&1", out);
}

} // namespace

BENCHMARK(BM_TarvoniRewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpdfCoalesceContents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolCleanSanitize)->Unit(benchmark::kMillisecond);
