// libFuzzer target: opens the input as a PDF (normally and by scanning),
// resolves every object and decodes every stream.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvoni/reader/pdf_file_parser.h"

namespace {
void Walk(Tarvoni::CPDFFileParser& parser) {
  std::vector<std::uint8_t> data;
  for (std::uint32_t i = 1; i < parser.EntryCount() && i < 20000; ++i) {
    Tarvoni::CPDFParsedObj* obj = parser.GetObject(i);
    if (obj == nullptr || obj->Type() != Tarvoni::potStream) continue;
    try {
      parser.GetStreamData(Tarvoni::TObjIdent{i, 0}, static_cast<Tarvoni::CPDFParsedDict*>(obj), data);
    } catch (const DOCDRV::CDrvException&) {
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::uint32_t flags : {Tarvoni::ptOpen, Tarvoni::ptForceRepair}) {
    DOCDRV::CErrLog log;
    Tarvoni::CPDFFileParser parser(&log);
    parser.SetMaxDecodedSize(16u << 20);
    if (parser.OpenBuffer(data, size, flags | Tarvoni::ptDontCopyBuf, nullptr, 0, 0) >= 0) Walk(parser);
  }
  return 0;
}
