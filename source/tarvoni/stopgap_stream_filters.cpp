/*
 * Undoes the Flate, LZW, hexadecimal, base-85 and run-length encodings of a byte buffer, and the
 * row predictors applied before compression. A chain of filters is undone by calling the functions
 * one after another on the same buffer, with the predictor step after the decompressor it belongs
 * to. Flate, LZW, base-85 and run-length build a second buffer and swap it in at the end, while
 * the hexadecimal and predictor steps work in place because their output never overtakes their
 * input. Nothing carries over between calls: the LZW table outlives a call, but its old entries
 * are not read again.
 */
#include "tarvoni/stopgap_stream_filters.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "foundation/drv_exception.h"

namespace Tarvoni {
namespace {

// Returned when zlib can't be initialised and for predictor parameters that can't be handled; a
// bad row tag has its own code below.
constexpr std::int32_t kErrDecompress = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 170);
constexpr std::int32_t kErrInvalidValues = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 172);

int HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

} // namespace

// Inflates in rounds, topping up input and output space before each one. Only a failed inflateInit
// gives an error; a stream that breaks off or turns bad still returns the size of what was
// produced.
std::int64_t StopgapFlateDecode(TByteBuffer& data, std::uint64_t maxOut) {
  z_stream zs;
  std::memset(&zs, 0, sizeof(zs));
  if (inflateInit(&zs) != Z_OK) return kErrDecompress;
  TByteBuffer out;
  // The first guess is four times the input plus 1 KiB, capped by maxOut: 100 bytes give 1424, or
  // 1000 if that is the limit.
  std::uint64_t cap = data.size() * 4 + 1024;
  if (cap > maxOut) cap = maxOut;
  out.resize(static_cast<std::size_t>(cap));
  zs.next_in = data.data();
  std::uint64_t inLeft = data.size();
  std::uint64_t produced = 0;
  for (;;) {
    if (zs.avail_in == 0) {
      // zlib counts available bytes in a uInt, so input and output are handed over in pieces of at
      // most 1 GiB.
      std::uint32_t step = inLeft > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(inLeft);
      zs.avail_in = step;
      inLeft -= step;
    }
    if (produced == out.size()) {
      if (out.size() >= maxOut) break;
      // Small buffers grow by 64 KiB and those from 1 MiB on double, which keeps the number of
      // reallocations low. The clamp to maxOut lets the check above end the loop exactly at the
      // limit.
      std::uint64_t grow = out.size() < (1u << 20) ? out.size() + 65536 : out.size() * 2;
      if (grow > maxOut) grow = maxOut;
      out.resize(static_cast<std::size_t>(grow));
    }
    std::uint64_t room = out.size() - produced;
    // Set anew each round because resize may have moved the buffer.
    zs.next_out = out.data() + produced;
    zs.avail_out = room > 0x40000000u ? 0x40000000u : static_cast<uInt>(room);
    uInt before = zs.avail_out;
    int rc = inflate(&zs, Z_NO_FLUSH);
    produced += before - zs.avail_out;
    // Z_BUF_ERROR only means that this round made no progress, so the loop goes on and the next
    // round brings input or room. Other errors end it, keeping the bytes already counted in
    // produced.
    if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0) break;  // input used up
    // With all input consumed and output room left over, zlib has nothing more to deliver: the
    // stream ended without its end marker.
    if (zs.avail_in == 0 && inLeft == 0 && zs.avail_out != 0) break;
  }
  inflateEnd(&zs);
  out.resize(static_cast<std::size_t>(produced));
  data.swap(out);
  return static_cast<std::int64_t>(produced);
}

// Each table entry is a string stored as the code of its prefix plus one last byte. Every code
// after the first one following a clear adds the previous string extended by the first byte of the
// current one.
std::int64_t StopgapLZWDecode(TByteBuffer& data, int earlyChange, std::uint64_t maxOut) {
  struct TEntry {
    std::uint16_t Prefix;
    std::uint8_t Byte;
    std::uint16_t Length;
  };
  static thread_local TEntry table[4096];
  // Only the 256 single bytes need setting up. Entries from 258 on are written before they can be
  // read, since a code above next ends decoding.
  for (int i = 0; i < 256; ++i) table[i] = {0xFFFF, static_cast<std::uint8_t>(i), 1};
  TByteBuffer out;
  out.reserve(data.size() * 2 < maxOut ? data.size() * 2 : static_cast<std::size_t>(maxOut));
  int width = 9, next = 258, prev = -1;
  std::uint32_t bitBuf = 0;
  int bits = 0;
  std::size_t pos = 0;
  std::uint8_t tmp[4096];
  auto emit = [&](int code) -> std::uint8_t {
    int len = table[code].Length;
    int c = code;
    // The prefix chain yields the string from its last byte to its first, so tmp is filled
    // backwards. The returned first byte completes the new table entry.
    for (int i = len - 1; i >= 0; --i) {
      tmp[i] = table[c].Byte;
      c = table[c].Prefix;
    }
    out.insert(out.end(), tmp, tmp + len);
    return tmp[0];
  };
  for (;;) {
    while (bits < width && pos < data.size()) {
      // Fewer than 12 bits are pending before a byte is added, so at most 19 count; older bits
      // simply shift out at the top.
      bitBuf = (bitBuf << 8) | data[pos++];
      bits += 8;
    }
    if (bits < width) break;
    int code = static_cast<int>((bitBuf >> (bits - width)) & ((1u << width) - 1));
    bits -= width;
    // Clear code: back to 9 bits and an empty table. With prev at -1 the next code must be a
    // single byte, because there is no string to extend yet.
    if (code == 256) {
      width = 9;
      next = 258;
      prev = -1;
      continue;
    }
    if (code == 257) break;
    // Checked before a string is written, so the last string may run past maxOut; the resize after
    // the loop cuts it.
    if (out.size() >= maxOut) break;
    if (prev < 0) {
      if (code > 255) break;
      emit(code);
      prev = code;
      continue;
    }
    if (code > next) break;
    std::uint8_t first;
    // The code may name the entry about to be made, which is the previous string plus its own
    // first byte. Codes 65, 258 show it: 258 equals next, so "A" is written and another "A" added,
    // giving "AAA" in total.
    if (code == next) {
      if (next >= 4096) break;
      first = emit(prev);
      out.push_back(first);
    } else {
      first = emit(code);
    }
    // The length limit keeps every string within tmp. Once the table is full, decoding continues
    // with the entries it has.
    if (next < 4096 && table[prev].Length < 4095) {
      table[next] = {static_cast<std::uint16_t>(prev), first,
                     static_cast<std::uint16_t>(table[prev].Length + 1)};
      ++next;
    }
    // earlyChange shifts the point where codes widen: with 1, ten-bit codes start when next
    // reaches 511, with 0 at 512.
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

// Bytes that are neither hex digits nor '>' are skipped. Two digits make one byte, so w never
// passes i and writing in place is possible.
std::int64_t StopgapASCIIHexDecode(TByteBuffer& data) {
  std::size_t w = 0;
  int high = -1;
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::uint8_t c = data[i];
    if (c == '>') break;
    int v = HexValue(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      data[w++] = static_cast<std::uint8_t>(high * 16 + v);
      high = -1;
    }
  }
  // An odd last digit counts as the high half, as if a 0 followed: "4A7>" gives 4A 70.
  if (high >= 0) data[w++] = static_cast<std::uint8_t>(high * 16);
  data.resize(w);
  return static_cast<std::int64_t>(w);
}

std::int64_t StopgapASCII85Decode(TByteBuffer& data) {
  TByteBuffer out;
  out.reserve(data.size() / 5 * 4 + 8);
  std::uint32_t group = 0;
  int k = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::uint8_t c = data[i];
    if (c <= 0x20) continue;
    if (c == '~') break;
    // 'z' stands for four zero bytes only between groups; inside a group it is skipped as out of
    // range.
    if (c == 'z' && k == 0) {
      out.insert(out.end(), 4, 0);
      continue;
    }
    if (c < '!' || c > 'u') continue;
    group = group * 85 + static_cast<std::uint32_t>(c - '!');
    if (++k == 5) {
      for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(group >> s));
      group = 0;
      k = 0;
    }
  }
  if (k >= 2) {
    // A short group of k characters gives k - 1 bytes. Padding with the highest digit, 84, makes
    // up for the truncated remainder: "5l" becomes 1090685999, whose top byte is 65, while padding
    // with 0 would give 64. A single leftover character yields nothing.
    for (int j = k; j < 5; ++j) group = group * 85 + 84;
    for (int j = 0; j < k - 1; ++j) out.push_back(static_cast<std::uint8_t>(group >> (24 - 8 * j)));
  }
  data.swap(out);
  return static_cast<std::int64_t>(data.size());
}

std::int64_t StopgapRunLengthDecode(TByteBuffer& data, std::uint64_t maxOut) {
  TByteBuffer out;
  std::size_t i = 0;
  while (i < data.size() && out.size() < maxOut) {
    std::uint8_t len = data[i++];
    if (len == 128) break;
    // A length byte below 128 copies the next len + 1 bytes, cut to what is left. One above 128
    // repeats the next byte 257 - len times, so 254 gives three copies.
    if (len < 128) {
      std::size_t n = len + 1u;
      if (n > data.size() - i) n = data.size() - i;
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
    } else {
      if (i >= data.size()) break;
      out.insert(out.end(), 257u - len, data[i++]);
    }
  }
  if (out.size() > maxOut) out.resize(static_cast<std::size_t>(maxOut));
  data.swap(out);
  return static_cast<std::int64_t>(data.size());
}

std::int64_t StopgapDecodePredictor(TByteBuffer& data, int predictor, int bpc, int colors,
                                    int columns) {
  if (predictor == 1) return static_cast<std::int64_t>(data.size());
  // Bounds each factor so that the row size fits 64 bits and bpp fits an int. For such values
  // predictor 2 leaves the data as it is, while the others report an error.
  if (bpc <= 0 || colors <= 0 || columns <= 0 || bpc > 32 || colors > 256 || columns > (1 << 24))
    return predictor == 2 ? static_cast<std::int64_t>(data.size()) : kErrDecompress;
  // Rows are padded to whole bytes, and bpp is the distance to the same byte of the pixel on the
  // left, at least 1. With 1 bit, 3 colours and 5 columns, a row takes 2 bytes and bpp is 1.
  std::uint64_t rowBytes = (static_cast<std::uint64_t>(bpc) * colors * columns + 7) / 8;
  std::size_t bpp = static_cast<std::size_t>((bpc * colors + 7) / 8);
  if (predictor == 2) {
    if (bpc != 8 && bpc != 16 && bpc != 1) return kErrDecompress;
    // Only complete rows are changed; a shorter rest at the end stays as it is.
    for (std::uint64_t row = 0; row + rowBytes <= data.size(); row += rowBytes) {
      std::uint8_t* r = data.data() + row;
      if (bpc == 8) {
        // Must run from left to right, as each sample adds the already restored one before it.
        for (std::uint64_t i = static_cast<std::uint64_t>(colors); i < rowBytes; ++i) r[i] = static_cast<std::uint8_t>(r[i] + r[i - colors]);
      } else if (bpc == 16) {
        std::uint64_t step = 2u * static_cast<std::uint64_t>(colors);
        for (std::uint64_t i = step; i + 1 < rowBytes; i += 2) {
          // Samples are big-endian and added as whole 16-bit values, so the carry reaches the high
          // byte: 00F0 + 0020 gives 0110.
          unsigned v = ((r[i] << 8) | r[i + 1]) + ((r[i - step] << 8) | r[i - step + 1]);
          r[i] = static_cast<std::uint8_t>(v >> 8);
          r[i + 1] = static_cast<std::uint8_t>(v);
        }
      } else {
        // One bit per sample: each bit is the XOR of itself and the sample
        // `colors` bits before it.
        std::uint64_t bitsPerRow = static_cast<std::uint64_t>(colors) * columns;
        for (std::uint64_t b = static_cast<std::uint64_t>(colors); b < bitsPerRow; ++b) {
          std::uint64_t p = b - static_cast<std::uint64_t>(colors);
          int prevBit = (r[p >> 3] >> (7 - (p & 7))) & 1;
          if (prevBit) r[b >> 3] ^= static_cast<std::uint8_t>(1u << (7 - (b & 7)));
        }
      }
    }
    return static_cast<std::int64_t>(data.size());
  }
  // Values 10 to 15 are handled alike, because the tag byte in front of each row names the filter
  // really used.
  if (predictor < 10 || predictor > 15) return kErrDecompress;
  // Starts as zeros, so the first row is decoded as if a row of zeros lay above it.
  TByteBuffer prevRow(static_cast<std::size_t>(rowBytes), 0);
  std::size_t in = 0, out = 0;
  while (in < data.size()) {
    std::uint8_t tag = data[in++];
    std::size_t n = static_cast<std::size_t>(rowBytes);
    if (n > data.size() - in) n = data.size() - in;
    std::uint8_t* cur = data.data() + in;
    if (tag > 4) return kErrInvalidValues;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned left = i >= bpp ? cur[i - bpp] : 0;
      unsigned up = prevRow[i];
      unsigned upLeft = i >= bpp ? prevRow[i - bpp] : 0;
      unsigned pred = 0;
      switch (tag) {
        case 1: pred = left; break;
        case 2: pred = up; break;
        case 3: pred = (left + up) / 2; break;
        case 4: {
          // Picks the neighbour closest to left + up - upLeft, with ties going to left, then up.
          // For 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and up is chosen.
          int p = static_cast<int>(left + up) - static_cast<int>(upLeft);
          int pa = std::abs(p - static_cast<int>(left)), pb = std::abs(p - static_cast<int>(up)),
              pc = std::abs(p - static_cast<int>(upLeft));
          pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft);
          break;
        }
        default: break;
      }
      cur[i] = static_cast<std::uint8_t>(cur[i] + pred);
    }
    std::memcpy(prevRow.data(), cur, n);
    // Closes the gap left by the tag bytes. Source and target can overlap, hence memmove; prevRow
    // holds the restored row for the next round.
    std::memmove(data.data() + out, cur, n);
    out += n;
    in += n;
  }
  data.resize(out);
  return static_cast<std::int64_t>(out);
}

} // namespace Tarvoni
