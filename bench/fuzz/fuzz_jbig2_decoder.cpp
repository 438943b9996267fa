// libFuzzer target for the JBIG2 decoder: the first two bytes give the
// length of a globals part, which is decoded on its own; the rest is the
// page data, decoded with those globals both as the row decoder does it
// (page from the data) and as the filter does it (page of a fixed size).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/drv_errlog.h"
#include "image/jbig2/jbig2_decoder.h"

using namespace DOCDRV;

namespace {

// A malloc'd copy, so that the sanitizer sees reads past the input.
std::uint8_t* Copy(const std::uint8_t* data, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(p, data, size);
  return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  std::size_t globalsSize = static_cast<std::size_t>(data[0] << 8 | data[1]);
  if (globalsSize > size - 2) globalsSize = size - 2;
  std::uint8_t* globalsData = Copy(data + 2, globalsSize);
  const std::size_t pageSize = size - 2 - globalsSize;
  std::uint8_t* pageData = Copy(data + 2 + globalsSize, pageSize);

  CErrLog log;
  CJB2SegmentList globals;
  {
    CJB2Decoder decoder(&log, nullptr);
    decoder.DecodeGlobals(globalsData, globalsSize, globals);
  }
  {
    CJB2Decoder decoder(&log, nullptr);
    decoder.Open(pageData, pageSize, &globals);
    decoder.DecodeSegments();
    const CJB2Bitmap& page = decoder.Page();
    std::uint32_t rows = 0;
    while (const std::uint8_t* row = decoder.NextRow()) {
      volatile std::uint8_t sink = row[0] ^ row[page.Stride - 1];
      (void)sink;
      ++rows;
    }
    if (rows != static_cast<std::uint32_t>(page.Data ? page.Height : 0)) std::abort();
  }
  {
    CJB2Decoder decoder(&log, nullptr);
    decoder.Open(pageData, pageSize, &globals);
    try {
      decoder.DecodePage(300, 200);
    } catch (...) {
      // Only allocation failures of the page itself leave here.
    }
    std::size_t bytes = 0;
    std::uint8_t* page = decoder.DetachPage(bytes);
    if (page && bytes != static_cast<std::size_t>(38) * 200) std::abort();
    std::free(page);
  }
  std::free(globalsData);
  std::free(pageData);
  return 0;
}
