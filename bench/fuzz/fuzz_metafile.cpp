// libFuzzer target: the input is an enhanced or Windows metafile,
// converted onto a page of a document in memory, measured, and the
// document written. The input is also converted as the records of a
// Windows metafile behind fixed headers, so that the fuzzer reaches the
// record handlers of that format without first finding its headers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tarvoni/api/pdf_flat.h"

namespace {

// A placeable header (box 0, 0, 1000, 1000 at 1440 units an inch, eight
// objects) and a standard header before the input.
std::uint8_t* WithWindowsHeaders(const std::uint8_t* data, std::size_t size, std::size_t& total) {
  static const std::uint8_t kHeaders[40] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0xE8, 0x03,
                                            0xA0, 0x05, 0, 0, 0, 0, 0, 0, 1, 0, 9, 0, 0, 3, 0, 0, 0, 0,
                                            8, 0, 0, 0, 0, 0, 0, 0};
  total = sizeof(kHeaders) + size;
  auto* out = static_cast<std::uint8_t*>(std::malloc(total));
  std::memcpy(out, kHeaders, sizeof(kHeaders));
  if (size) std::memcpy(out + sizeof(kHeaders), data, size);
  return out;
}

} // namespace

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
  std::size_t wmfSize = 0;
  std::uint8_t* wmf = WithWindowsHeaders(data, size, wmfSize);
  Tarvoni::SetMetaConvFlags(pdf, 0);
  Tarvoni::InsertMetafileEx(pdf, wmf, static_cast<std::uint32_t>(wmfSize), nullptr, 10, 10, 300, 0);
  std::free(wmf);
  Tarvoni::EndPage(pdf);
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
  std::free(copy);
  return 0;
}
