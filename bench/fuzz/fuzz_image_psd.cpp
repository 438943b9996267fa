// libFuzzer target: the input as one PSD file for the PSD decoder.

#include "image/psd_decoder.h"
#include "fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDecode<DOCDRV::CPSDDecoder>(data, size, 0);
}
