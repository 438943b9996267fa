/*
 * Gives the BMP decoder the one-argument constructor that FuzzDecode needs and runs it with index
 * 1.
 */
#include "image/bmp_decoder.h"
#include "fuzz_decode.h"

namespace {
struct CBMPDecoderFuzz : DOCDRV::CBMPDecoder {
  explicit CBMPDecoderFuzz(bool keepAlpha) : DOCDRV::CBMPDecoder(keepAlpha, false) {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDecode<CBMPDecoderFuzz>(data, size, 1);
}
