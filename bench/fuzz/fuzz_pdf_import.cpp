// libFuzzer target: opens the input as an import file and imports every
// page into a document in memory (as pages, then the first page again as a
// template), then writes the document.

#include <cstddef>
#include <cstdint>

#include "tarvoni/api/pdf_flat.h"

namespace {
// Password type flag: the buffer is read where it is, not copied.
constexpr std::int32_t kReadInPlace = 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::SetImportFlags(pdf, 0x8FFFFFFE);
  if (Tarvoni::CreateNewPDFA(pdf, nullptr) &&
      Tarvoni::OpenImportBuffer(pdf, data, static_cast<std::uint32_t>(size), kReadInPlace, nullptr) >= 0) {
    Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
    Tarvoni::ImportPage(pdf, 1);
    Tarvoni::CloseImportFile(pdf);
    Tarvoni::CloseFile(pdf);
  }
  Tarvoni::DeletePDF(pdf);
  return 0;
}
