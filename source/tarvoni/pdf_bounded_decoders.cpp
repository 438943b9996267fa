/*
 * Decodes Flate and LZW data in place. Each function builds its result in a separate buffer and
 * swaps it into data at the end, so the input stays readable while decoding runs. The Flate loop
 * hands zlib input and output room in pieces, while the LZW loop rebuilds strings from a
 * per-thread code table.
 */
#include "tarvoni/pdf_bounded_decoders.h"

#include <zlib.h>

#include <cstring>

#include "foundation/drv_exception.h"

namespace Tarvoni {
namespace {

constexpr std::int32_t kErrDecompress = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 170);

} // namespace

std::int64_t BoundedFlateDecode(TByteBuffer& data, std::uint64_t maxOut) {
  z_stream zs;
  std::memset(&zs, 0, sizeof(zs));
  if (inflateInit(&zs) != Z_OK) return kErrDecompress;
  TByteBuffer out;
  std::uint64_t cap = data.size() * 4 + 1024;
  if (cap > maxOut) cap = maxOut;
  out.resize(static_cast<std::size_t>(cap));
  zs.next_in = data.data();
  std::uint64_t inLeft = data.size();
  std::uint64_t produced = 0;
  for (;;) {
    // avail_in is 32 bits wide, so input is offered in pieces of at most 1 GiB; inflate advances
    // next_in itself.
    if (zs.avail_in == 0) {
      std::uint32_t step = inLeft > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(inLeft);
      zs.avail_in = step;
      inLeft -= step;
    }
    if (produced == out.size()) {
      if (out.size() >= maxOut) break;
      // With 100 input bytes the buffer starts at 1424 and grows to 66960; from 1 MiB on it
      // doubles. Resizing can move it, so next_out is set anew on each pass.
      std::uint64_t grow = out.size() < (1u << 20) ? out.size() + 65536 : out.size() * 2;
      if (grow > maxOut) grow = maxOut;
      out.resize(static_cast<std::size_t>(grow));
    }
    std::uint64_t room = out.size() - produced;
    zs.next_out = out.data() + produced;
    zs.avail_out = room > 0x40000000u ? 0x40000000u : static_cast<uInt>(room);
    uInt before = zs.avail_out;
    int rc = inflate(&zs, Z_NO_FLUSH);
    produced += before - zs.avail_out;
    if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0) break;  // input used up
    // Room left over means inflate holds no more output; a full buffer needs another pass.
    if (zs.avail_in == 0 && inLeft == 0 && zs.avail_out != 0) break;
  }
  inflateEnd(&zs);
  out.resize(static_cast<std::size_t>(produced));
  data.swap(out);
  return static_cast<std::int64_t>(produced);
}

std::int64_t BoundedLZWDecode(TByteBuffer& data, int earlyChange, std::uint64_t maxOut) {
  struct TEntry {
    std::uint16_t Prefix;
    std::uint8_t Byte;
    std::uint16_t Length;
  };
  static thread_local TEntry table[4096];
  for (int i = 0; i < 256; ++i) table[i] = {0xFFFF, static_cast<std::uint8_t>(i), 1};
  TByteBuffer out;
  out.reserve(data.size() * 2 < maxOut ? data.size() * 2 : static_cast<std::size_t>(maxOut));
  int width = 9, next = 258, prev = -1;
  std::uint32_t bitBuf = 0;
  int bits = 0;
  std::size_t pos = 0;
  std::uint8_t tmp[4096];
  // Follows the prefixes from last byte to first, filling tmp backwards, and returns the first
  // byte of the string.
  auto emit = [&](int code) -> std::uint8_t {
    int len = table[code].Length;
    int c = code;
    for (int i = len - 1; i >= 0; --i) {
      tmp[i] = table[c].Byte;
      c = table[c].Prefix;
    }
    out.insert(out.end(), tmp, tmp + len);
    return tmp[0];
  };
  for (;;) {
    while (bits < width && pos < data.size()) {
      bitBuf = (bitBuf << 8) | data[pos++];
      bits += 8;
    }
    if (bits < width) break;
    int code = static_cast<int>((bitBuf >> (bits - width)) & ((1u << width) - 1));
    bits -= width;
    if (code == 256) {
      width = 9;
      next = 258;
      prev = -1;
      continue;
    }
    if (code == 257) break;
    if (out.size() >= maxOut) break;
    if (prev < 0) {
      if (code > 255) break;
      emit(code);
      prev = code;
      continue;
    }
    if (code > next) break;
    std::uint8_t first;
    // The code about to be defined: after 97, code 258 yields the previous string plus its own
    // first byte, "aa".
    if (code == next) {
      if (next >= 4096) break;
      first = emit(prev);
      out.push_back(first);
    } else {
      first = emit(code);
    }
    // The length limit keeps a string within tmp. A full table stays in use until code 256.
    if (next < 4096 && table[prev].Length < 4095) {
      table[next] = {static_cast<std::uint16_t>(prev), first,
                     static_cast<std::uint16_t>(table[prev].Length + 1)};
      ++next;
    }
    // With earlyChange 1 the width becomes 10 once next is 511, with 0 once it is 512.
    if (next + earlyChange >= 2048)
      width = 12;
    else if (next + earlyChange >= 1024)
      width = 11;
    else if (next + earlyChange >= 512)
      width = 10;
    prev = code;
  }
  if (out.size() > maxOut) out.resize(static_cast<std::size_t>(maxOut));
  data.swap(out);
  return static_cast<std::int64_t>(data.size());
}

} // namespace Tarvoni
