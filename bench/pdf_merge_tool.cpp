// Merges PDF files into one through the engine's import:
//   pdf_merge_tool [--quiet] OUT.pdf IN.pdf [IN.pdf ...]
// Every page of every input is appended in order; errors are printed.
#include <cstdio>
#include <cstring>

#include "tarvoni/api/pdf_flat.h"

namespace {
bool g_Quiet = false;

std::int32_t PrintError(const void*, std::int32_t code, const char* message, std::int32_t) {
  if (!g_Quiet) std::fprintf(stderr, "error %d: %s\n", code, message ? message : "");
  return 0;
}
} // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--quiet") == 0) {
    g_Quiet = true;
    ++first;
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: %s [--quiet] OUT.pdf IN.pdf [IN.pdf ...]\n", argv[0]);
    return 2;
  }
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::SetOnErrorProc(pdf, nullptr, PrintError);
  // The host's default: pages are imported as pages with everything they hold.
  Tarvoni::SetImportFlags(pdf, 0x8FFFFFFE);
  if (!Tarvoni::CreateNewPDFA(pdf, argv[first])) {
    Tarvoni::DeletePDF(pdf);
    return 1;
  }
  int failures = 0;
  for (int i = first + 1; i < argc; ++i) {
    if (Tarvoni::OpenImportFileA(pdf, argv[i], 0, nullptr) < 0) {
      ++failures;
      continue;
    }
    const std::int32_t result = Tarvoni::ImportPDFFile(pdf, Tarvoni::GetPageCount(pdf) + 1, 1.0, 1.0);
    if (result < 0) ++failures;
    if (!g_Quiet) std::fprintf(stderr, "%s: %d pages in the output\n", argv[i], Tarvoni::GetPageCount(pdf));
    Tarvoni::CloseImportFile(pdf);
  }
  const bool closed = Tarvoni::CloseFile(pdf) != 0;
  Tarvoni::DeletePDF(pdf);
  return closed && failures == 0 ? 0 : 1;
}
