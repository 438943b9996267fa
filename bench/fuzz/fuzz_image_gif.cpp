// libFuzzer target: the input as one GIF file for the GIF decoder.

#include "image/gif_decoder.h"
#include "fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDecode<DOCDRV::CGIFDecoder>(data, size, 0);
}
