// libFuzzer target: the input as one JP2 file for the JP2 decoder.

#include "image/jp2_codec.h"
#include "fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDecode<DOCDRV::CJP2Decoder>(data, size, 0);
}
