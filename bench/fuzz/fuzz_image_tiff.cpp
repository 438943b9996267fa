// libFuzzer target: the input as one TIFF file for the TIFF decoder.

#include "image/tiff_codec.h"
#include "fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDecode<DOCDRV::CTIFDecoder>(data, size, 1);
}
