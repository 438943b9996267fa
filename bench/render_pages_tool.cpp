// Renders the first pages of a PDF file one by one into memory at 150 dpi
// (imported, as a caller's file is; each page into the same RGB buffer):
//   render_pages_tool FILE PAGES
// page_render_bench runs it in a child process for the peak memory of
// rendering 10 against 500 pages. Exit status 0 when every page rendered.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/api/pdf_render_types.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE PAGES\n", argv[0]);
    return 2;
  }
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, nullptr);
  if (Tarvoni::OpenImportFileA(pdf, argv[1], 0, nullptr) != 0 || Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0) <= 0) {
    std::fprintf(stderr, "%s cannot be imported\n", argv[1]);
    return 1;
  }
  const int pages = std::min(std::atoi(argv[2]), Tarvoni::GetPageCount(pdf));
  // A4 at 150 dpi, fitted to the width.
  const std::uint32_t w = 1240, h = 1754, stride = w * 3;
  std::vector<std::uint8_t> pixels(std::size_t(stride) * h);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(pdf, nullptr, pixels.data(), w, h, stride, 2);
  bool ok = ras != nullptr;
  for (int p = 1; ok && p <= pages; ++p) {
    Tarvoni::TRasterImageRecord o;
    o.InitWhite = 1;
    ok = Tarvoni::RenderPage(pdf, Tarvoni::GetPageObject(pdf, p), ras, &o) == 1;
  }
  if (ras) Tarvoni::DeleteRasterizer(&ras);
  Tarvoni::DeletePDF(pdf);
  return ok ? 0 : 1;
}
