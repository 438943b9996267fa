// libFuzzer target for the fax decoder: the first bytes choose the decode
// parameters and the size, the rest is the coded data; it goes through the
// whole-buffer decoding and through the two-dimensional line decoder alone
// (as the MMR regions of JBIG2 use it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/ccitt_decoder.h"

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
  if (size < 8 || size > (1u << 20)) return 0;
  const std::uint8_t flags = data[0];
  CCCITTDecodeParams params;
  params.EncodedByteAlign = flags & 1;
  params.EndOfLine = (flags >> 1) & 1;
  params.EndOfBlock = (flags >> 2) & 1;
  params.BlackIs1 = (flags >> 3) & 1;
  params.K = static_cast<std::int8_t>(data[1]);
  // Up to 4096 x 4096 pixels keeps one run fast; bit 4 asks for a wide
  // picture of unknown height instead.
  std::int32_t width = 1 + ((data[2] << 8 | data[3]) & 0xFFF);
  std::int32_t rows = (data[4] << 8 | data[5]) & 0xFFF;
  if (flags & 0x10) {
    width = 1 + ((data[2] << 16 | data[3] << 8 | data[4]) & 0xFFFFF);
    rows = 0;
    // Every line takes a bit: keep what the data may ask for small enough
    // to run quickly (the decoder's own cap is far larger).
    if ((static_cast<std::uint64_t>(size) * 8 + 8) * ((width + 7) / 8) > (32u << 20)) return 0;
  }
  params.Columns = (data[6] << 8 | data[7]) & ((flags & 0x20) ? 0xFFFF : 0);
  params.Rows = (flags & 0x40) ? data[5] : 0;
  const std::uint8_t* body = data + 8;
  const std::size_t bodySize = size - 8;

  {
    CCCITTFaxSlDecoder dec;
    bool invert = false;
    std::uint32_t consumed = 0;
    const std::int32_t rc = dec.DecodeBuffer(Copy(body, bodySize), static_cast<std::uint32_t>(bodySize), true,
                                             width, rows, invert, &params, consumed);
    if (consumed > bodySize) std::abort();
    std::uint32_t outSize = 0;
    std::uint8_t* out = dec.TakeOutput(outSize);
    if (rc == 0) {
      const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) + 7) / 8;
      if (!out || outSize == 0 || outSize % rowBytes != 0) std::abort();
      if (rows > 0 && outSize != rowBytes * static_cast<std::uint64_t>(rows)) std::abort();
      volatile std::uint8_t sink = out[0] ^ out[outSize - 1];
      (void)sink;
    } else if (out) {
      std::abort();
    }
    std::free(out);
  }

  // The line decoder on its own, a bounded number of lines.
  {
    const std::int32_t columns = 1 + ((data[2] << 8 | data[3]) & 0xFFF);
    std::uint8_t* copy = Copy(body, bodySize);
    CCCITTFaxSlDecoder dec;
    dec.Reset();
    dec.SetData(copy, bodySize);
    dec.StartLines(columns);
    std::uint8_t* row = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(columns + 7) / 8));
    for (int line = 0; line < 4096 && !dec.DataEnded(); ++line) {
      if (dec.DecodeLine2D(columns) < 0) break;
      const std::int32_t* coding = dec.CodingLine();
      for (std::int32_t i = 1; i <= dec.Changes(); ++i)
        if (coding[i] < coding[i - 1] || coding[i] > columns) std::abort();
      dec.WriteLine(row, columns);
    }
    if (dec.BytesConsumed() > bodySize) std::abort();
    std::free(row);
    std::free(copy);
  }
  return 0;
}
