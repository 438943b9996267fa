/*
 * Passes each libFuzzer input, unfiltered by size, to FuzzDecode for the PNG decoder.
 */
#include "image/png_codec.h"
#include "fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDecode<DOCDRV::CPNGDecoder>(data, size, 1);
}
