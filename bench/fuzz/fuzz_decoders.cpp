// libFuzzer entry for the stream decoders; the build selects the decoder
// with one FUZZ_<NAME> definition per target.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "foundation/drv_stream_filters.h"

using namespace DOCDRV;

namespace {

// A malloc'd copy, so that the sanitizer sees reads past the input.
std::uint8_t* Copy(const std::uint8_t* data, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(p, data, size);
  return p;
}

void Check(std::int32_t n, std::uint8_t* out, std::uint32_t consumed, std::size_t size) {
  if (consumed > size) std::abort();
  if (n > 0) {
    if (!out || out[n] != 0) std::abort();  // the terminator lies within the buffer
    volatile std::uint8_t sink = out[0] ^ out[n - 1];
    (void)sink;
  } else if (out && out[0] != 0) {
    // Nothing decoded comes back either without a buffer or, as RunLength
    // hands it back, as an empty terminated one.
    std::abort();
  }
  std::free(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  auto len = static_cast<std::uint32_t>(size);
  std::uint32_t consumed = 0;
#if defined(FUZZ_ASCII_HEX)
  std::uint8_t* p = Copy(data, size);
  Check(ASCIIHexDecodeFilter(p, len, true, consumed, size & 1), p, consumed, size);
#elif defined(FUZZ_ASCII85)
  std::uint8_t* p = Copy(data, size);
  Check(ASCII85DecodeFilter(p, len, true, consumed, size & 1), p, consumed, size);
#elif defined(FUZZ_RUN_LENGTH)
  std::uint8_t* p = Copy(data, size);
  Check(RunLengthDecodeFilter(p, len, true, consumed, size & 1), p, consumed, size);
#elif defined(FUZZ_LZW)
  if (size < 1) return 0;
  std::uint8_t* p = Copy(data + 1, size - 1);
  Check(LZWDecodeFilter(p, len - 1, data[0] & 1, true, consumed, data[0] & 2), p, consumed, size - 1);
#elif defined(FUZZ_FLATE)
  if (size < 2) return 0;
  std::uint8_t* p = Copy(data + 2, size - 2);
  std::uint32_t expected = data[0] & 1 ? static_cast<std::uint32_t>(data[1]) * 1000u : 0;
  Check(FlateDecode(p, len - 2, expected, true, consumed, data[0] & 2), p, consumed, size - 2);
#elif defined(FUZZ_PREDICTOR)
  if (size < 6) return 0;
  static const int kPredictors[] = {1, 2, 10, 11, 12, 13, 14, 15, 7};
  static const int kBits[] = {1, 2, 4, 8, 16, 3};
  std::uint8_t* p = Copy(data + 6, size - 6);
  std::int32_t n = DecodePredictor(p, len - 6, kPredictors[data[0] % 9], kBits[data[1] % 6],
                                   static_cast<std::int8_t>(data[2]),
                                   static_cast<std::int16_t>(data[3] << 8 | data[4]));
  if (n > static_cast<std::int32_t>(size - 6)) std::abort();
  std::free(p);
#elif defined(FUZZ_DECODE_CHAIN)
  // A chain of up to four filters with predictor parameters, decoded
  // through a compressing stream as imported streams are.
  if (size < 8) return 0;
  CComprStream s(0);
  static const std::uint32_t kCodes[] = {dfASCII85Decode, dfASCIIHexDecode, dfFlateDecode,
                                         dfLZWDecode,     dfRunLengthDecode, dfDCTDecode};
  int count = data[0] % 4 + 1;
  // Chains of expanding filters multiply their output (RunLength up to
  // 128 times, Flate about 1032, LZW about 2730): the decoders stop only at
  // 2 GB, which is a valid result but no use to a fuzzer. Chains whose
  // worst case exceeds 64 MB are skipped.
  double worst = static_cast<double>(size);
  for (int i = 0; i < count; ++i) {
    std::uint32_t code = kCodes[data[1 + i] % 6];
    worst *= code == dfRunLengthDecode ? 128 : code == dfFlateDecode ? 1032 : code == dfLZWDecode ? 2730 : 1;
  }
  if (worst > 64.0 * (1 << 20)) return 0;
  for (int i = 0; i < count; ++i) {
    std::uint32_t code = kCodes[data[1 + i] % 6];
    CFlateDecodeParams* params = nullptr;
    if ((code == dfFlateDecode || code == dfLZWDecode) && (data[5] & (1 << i))) {
      params = new CFlateDecodeParams;
      params->Predictor = data[6] % 2 ? 12 : 2;
      params->Colors = data[7] % 4 + 1;
      params->Columns = data[6] / 2 + 1;
      params->EarlyChange = data[7] >> 7;
    }
    s.Filters().Append(code, params);
  }
  s.Write(data + 8, len - 8);
  CStream target(0);
  std::int32_t n = s.DecompressTo(target, 0xFFFFFFFF);
  if (n > 0 && target.GetSize() != static_cast<std::uint32_t>(n)) std::abort();
  try {
    s.Decompress();
  } catch (const CDrvException&) {
  }
#elif defined(FUZZ_FORMAT)
  // The formatter with fuzzed numbers and names in a tight buffer.
  if (size < 24) return 0;
  double v;
  std::memcpy(&v, data, 8);
  std::int32_t a, b;
  std::memcpy(&a, data + 8, 4);
  std::memcpy(&b, data + 12, 4);
  char name[64];
  std::size_t nlen = size - 16 < 63 ? size - 16 : 63;
  std::memcpy(name, data + 16, nlen);
  name[nlen] = 0;
  std::uint16_t wide[32];
  std::size_t wlen = nlen / 2 < 31 ? nlen / 2 : 31;
  std::memcpy(wide, data + 16, wlen * 2);
  wide[wlen] = 0;
  char out[48];
  char* limit = out + 12 + (data[15] % 30);
  std::memset(out, 0x55, sizeof(out));
  std::int32_t n = FormatStr(out, limit, "%f %.3f %d %R /%n /%a /%N (%S) %.9X", v, v, a, a, b, name,
                             name, wide, wide, b);
  if (out + n > limit || out[n] != 0) std::abort();
  for (char* q = limit + 1; q < out + sizeof(out); ++q)
    if (*q != 0x55) std::abort();
#endif
  return 0;
}
