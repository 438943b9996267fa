// libFuzzer target: the input as one PNM file for the PNM decoder.

#include "image/pnm_decoder.h"
#include "fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDecode<DOCDRV::CPGMDecoder>(data, size, 0);
}
