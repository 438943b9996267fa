// libFuzzer target: the input is a print-spool file, converted into pages of
// a document in memory (its fonts loaded, each page metafile converted).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tarvoni/api/pdf_flat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (4u << 20)) return 0;
  // The conversion reads a file: the input goes to one of this process.
  static const std::string path = "/tmp/fuzz-emf-spool-" + std::to_string(getpid()) + ".spl";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, nullptr);
  Tarvoni::ConvertEMFSpoolA(pdf, path.c_str(), 10, 10, 0);
  Tarvoni::ConvertEMFSpoolA(pdf, path.c_str(), 0, 0, 2 | 4);
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
  return 0;
}
