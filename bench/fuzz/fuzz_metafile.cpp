// libFuzzer target: the input is an enhanced metafile, converted onto a
// page of a document in memory, measured, and the document written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tarvoni/api/pdf_flat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (4u << 20)) return 0;
  // A malloc'd copy, so that the sanitizer sees reads past the input.
  auto* copy = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(copy, data, size);
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, nullptr);
  Tarvoni::Append(pdf);
  Tarvoni::TRectL frame{};
  Tarvoni::GetLogMetafileSizeEx(pdf, copy, static_cast<std::uint32_t>(size), &frame);
  Tarvoni::InsertMetafileEx(pdf, copy, static_cast<std::uint32_t>(size), nullptr, 10, 10, 500, 0);
  Tarvoni::SetMetaConvFlags(pdf, 0x10000 | 8);  // the converter's own scaling, clipped to the view
  Tarvoni::InsertMetafileEx(pdf, copy, static_cast<std::uint32_t>(size), &frame, 10, 10, 200, 200);
  Tarvoni::EndPage(pdf);
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
  std::free(copy);
  return 0;
}
