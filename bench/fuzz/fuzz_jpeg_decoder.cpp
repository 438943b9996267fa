/*
 * Hands the whole input to the JPEG decoder through the shared FuzzDecode.
 */
#include "image/jpeg_codec.h"
#include "fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDecode<DOCDRV::CJPGDecoder>(data, size, 1);
}
