// Image files of any format inserted into a document in memory and the
// document written: decoding, conversion, encoding and the image object's
// writer must turn any input into an image or a clean error.
#include <cstddef>
#include <cstdint>

#include "tarvoni/api/pdf_flat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  if (!pdf) return 0;
  Tarvoni::CreateNewPDFA(pdf, nullptr);
  // The first byte picks the storage road: Flate or JPEG, downscaling on or off.
  const std::uint8_t road = size ? data[0] : 0;
  Tarvoni::SetCompressionFilter(pdf, (road & 1) ? 1 : 0);
  Tarvoni::SetSaveNewImageFormat(pdf, (road & 2) != 0);
  Tarvoni::SetUseTransparency(pdf, (road & 4) != 0);
  Tarvoni::Append(pdf);
  Tarvoni::InsertImageFromBuffer(pdf, 0, 0, 50, 0, data, static_cast<std::uint32_t>(size), 1);
  Tarvoni::EndPage(pdf);
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
  return 0;
}
