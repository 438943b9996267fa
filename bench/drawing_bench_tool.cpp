// Draws 1,000 pages of 1,000 paths each through the flat entry points into a
// file and prints the time, the peak memory and the file size.
//
//   drawing_bench_tool [output file] [pages] [paths per page]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tarvoni/api/pdf_flat.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "drawing_bench.pdf";
  const int pages = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int paths = argc > 3 ? std::atoi(argv[3]) : 1000;
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  if (!pdf) return 1;
  const auto start = std::chrono::steady_clock::now();
  if (!Tarvoni::CreateNewPDFA(pdf, path.c_str())) return 1;
  for (int p = 0; p < pages; ++p) {
    Tarvoni::Append(pdf);
    for (int i = 0; i < paths; ++i) {
      const double x = (i * 37 + p) % 500, y = (i * 53) % 780;
      // Colours and line widths change now and then, as in real drawings.
      if (i % 10 == 0) Tarvoni::SetFillColor(pdf, static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu);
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
  const int closed = Tarvoni::CloseFile(pdf);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Tarvoni::DeletePDF(pdf);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  long size = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    size = std::ftell(f);
    std::fclose(f);
  }
  std::printf("%d pages x %d paths: %.2f s, peak %ld MB, file %.1f MB%s\n", pages, paths, seconds,
              usage.ru_maxrss / 1024, static_cast<double>(size) / (1024.0 * 1024.0), closed ? "" : " (close failed)");
  return closed ? 0 : 1;
}
