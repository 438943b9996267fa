#include "foundation/drv_stream_filters.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/drv_exception.h"
#include "foundation/drv_filter_buffer.h"
#include "foundation/drv_stream_errors.h"

namespace DOCDRV {

namespace {

// Frees the caller's encoded buffer when it was handed over with the call.
class COwnedInput {
 public:
  COwnedInput(std::uint8_t*& data, bool owned) : m_Data(data), m_Owned(owned) {}
  COwnedInput(const COwnedInput&) = delete;
  COwnedInput& operator=(const COwnedInput&) = delete;
  ~COwnedInput() { Done(); }
  // Releases the input (when owned) and clears the caller's pointer, once;
  // the decoder then stores its result there.
  void Done() {
    if (m_Finished) return;
    m_Finished = true;
    if (m_Owned) std::free(m_Data);
    m_Data = nullptr;
  }

 private:
  std::uint8_t*& m_Data;
  bool m_Owned;
  bool m_Finished = false;
};

inline bool IsPdfWhite(std::uint8_t c) {
  return c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 160;
}

inline int HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hands the decoded buffer to the caller's pointer (the input was released before).
std::int32_t Deliver(std::uint8_t*& data, CFilterBuffer& out, bool trim) {
  std::int32_t n = static_cast<std::int32_t>(out.Size());
  data = out.Release(trim);
  return n;
}

} // namespace

std::int32_t ASCIIHexDecodeFilter(std::uint8_t*& data, std::uint32_t length, bool owned,
                                  std::uint32_t& consumed, bool keep) {
  COwnedInput input(data, owned);
  const std::uint8_t* src = data;
  CFilterBuffer out;
  if (!out.Resize(length / 2 + 1)) {
    input.Done();
    return E_OUT_OF_MEMORY;
  }
  std::uint32_t i = 0;
  int high = -1;
  for (; i < length; ++i) {
    std::uint8_t c = src[i];
    if (IsPdfWhite(c)) continue;
    int v = HexValue(c);
    if (v < 0) break;
    if (high < 0) {
      high = v;
    } else {
      out.Put(static_cast<std::uint8_t>((high << 4) | v));
      high = -1;
    }
  }
  // A final odd digit is completed with 0.
  if (high >= 0) out.Put(static_cast<std::uint8_t>(high << 4));
  consumed = i;
  input.Done();
  if (out.Size() == 0) return ERR_DECOMPRESS_STREAM;
  return Deliver(data, out, !keep);
}

std::int32_t ASCII85DecodeFilter(std::uint8_t*& data, std::uint32_t length, bool owned,
                                 std::uint32_t& consumed, bool keep) {
  COwnedInput input(data, owned);
  const std::uint8_t* src = data;
  CFilterBuffer out;
  if (!out.Resize(static_cast<std::uint64_t>(length) + 5)) {
    input.Done();
    return E_OUT_OF_MEMORY;
  }
  std::uint32_t i = 0;
  // Unsigned 32-bit arithmetic: a group of bytes beyond "u" wraps around
  // instead of overflowing.
  std::uint32_t group = 0;
  int digits = 0;
  for (; i < length; ++i) {
    std::uint8_t c = src[i];
    if (c <= 0x20) continue;
    // "~" ends the data, also inside a group (the last, short group).
    if (c == '~') break;
    if (digits == 0 && c == 'z') {
      if (!out.Ensure(4, 1024)) {
        input.Done();
        return E_OUT_OF_MEMORY;
      }
      out.Put(0), out.Put(0), out.Put(0), out.Put(0);
      continue;
    }
    // Every other byte is a digit worth byte - 33, without a range test
    // ("z" inside a group too): a stray byte costs one group, not the rest
    // of the data.
    group = group * 85u + (static_cast<std::uint32_t>(c) - 33u);
    if (++digits == 5) {
      if (!out.Ensure(4, 1024)) {
        input.Done();
        return E_OUT_OF_MEMORY;
      }
      out.Put(static_cast<std::uint8_t>(group >> 24));
      out.Put(static_cast<std::uint8_t>(group >> 16));
      out.Put(static_cast<std::uint8_t>(group >> 8));
      out.Put(static_cast<std::uint8_t>(group));
      group = 0;
      digits = 0;
    }
  }
  if (digits >= 2) {
    // A final group of k digits gives k - 1 bytes, as if padded with "u".
    for (int k = digits; k < 5; ++k) group = group * 85u + 84u;
    if (!out.Ensure(4, 1024)) {
      input.Done();
      return E_OUT_OF_MEMORY;
    }
    for (int k = 0; k < digits - 1; ++k) out.Put(static_cast<std::uint8_t>(group >> (24 - 8 * k)));
  }
  consumed = i;
  input.Done();
  return Deliver(data, out, !keep);
}

std::int32_t RunLengthDecodeFilter(std::uint8_t*& data, std::uint32_t length, bool owned,
                                   std::uint32_t& consumed, bool keep) {
  COwnedInput input(data, owned);
  const std::uint8_t* src = data;
  CFilterBuffer out;
  std::uint64_t start = length < 102400 ? 4ull * length : length < 0x80000 ? 2ull * length : length;
  if (!out.Resize(start)) {
    input.Done();
    return E_OUT_OF_MEMORY;
  }
  std::uint32_t i = 0;
  bool bad = false;
  while (i < length) {
    std::uint8_t len = src[i];
    if (len == 128) {
      ++i;
      break;
    }
    if (len < 128) {
      std::uint32_t n = len + 1u;
      std::uint32_t avail = length - i - 1;
      if (n > avail) {
        n = avail;
        bad = true;
      }
      if (!out.Ensure(n, 0x100000)) {
        input.Done();
        return E_OUT_OF_MEMORY;
      }
      out.Put(src + i + 1, n);
      i += 1 + n;
    } else {
      if (i + 1 >= length) {
        // A repeat with no byte after it ends the data.
        bad = true;
        ++i;
        break;
      }
      std::uint32_t n = 257u - len;
      if (!out.Ensure(n, 0x100000)) {
        input.Done();
        return E_OUT_OF_MEMORY;
      }
      std::memset(out.Data() + out.Size(), src[i + 1], n);
      out.SetSize(out.Size() + n);
      i += 2;
    }
  }
  consumed = i;
  input.Done();
  if (bad && out.Size() == 0) return ERR_DECOMPRESS_STREAM;
  if (out.Size() == 0) {
    // Nothing decoded before the end of data: still a buffer of its own,
    // holding just the terminating 0, as for every other decoded result.
    data = static_cast<std::uint8_t*>(std::calloc(1, 1));
    return data ? 0 : E_OUT_OF_MEMORY;
  }
  return Deliver(data, out, !keep);
}

std::int32_t LZWDecodeFilter(std::uint8_t*& data, std::uint32_t length, std::int32_t earlyChange,
                             bool owned, std::uint32_t& consumed, bool keep, std::uint32_t maxOut) {
  COwnedInput input(data, owned);
  const std::uint8_t* src = data;
  CFilterBuffer out;
  std::uint64_t start = 2ull * length;
  if (maxOut != 0 && start > maxOut) start = maxOut;
  if (!out.Resize(start)) {
    input.Done();
    return E_OUT_OF_MEMORY;
  }
  // The string table: entry = prefix code + final byte; the length and the
  // first byte of every string are kept so that a string is written back to
  // front in one pass without a stack.
  std::uint16_t prefix[4096];
  std::uint8_t suffix[4096];
  std::uint8_t first[4096];
  std::uint16_t strLen[4096];
  for (int k = 0; k < 256; ++k) {
    prefix[k] = 0;
    suffix[k] = first[k] = static_cast<std::uint8_t>(k);
    strLen[k] = 1;
  }
  const std::uint32_t early = earlyChange != 0 ? 1u : 0u;
  std::uint32_t nextCode = 258;
  std::uint32_t width = 9;
  std::int32_t prev = -1;
  std::uint64_t bitPos = 0;
  const std::uint64_t bitEnd = static_cast<std::uint64_t>(length) * 8;
  bool bad = false;
  bool ended = false;

  while (bitPos + width <= bitEnd && (maxOut == 0 || out.Size() < maxOut)) {
    // Read one code, most significant bit first.
    std::uint32_t code = 0;
    std::uint32_t need = width;
    while (need > 0) {
      std::uint32_t byte = src[bitPos >> 3];
      std::uint32_t bitInByte = static_cast<std::uint32_t>(bitPos & 7);
      std::uint32_t take = 8 - bitInByte;
      if (take > need) take = need;
      std::uint32_t bits = (byte >> (8 - bitInByte - take)) & ((1u << take) - 1);
      code = (code << take) | bits;
      need -= take;
      bitPos += take;
    }
    if (code == 256) {
      nextCode = 258;
      width = 9;
      prev = -1;
      continue;
    }
    if (code == 257) {
      ended = true;
      break;
    }
    if (code > nextCode || (code == nextCode && (prev < 0 || nextCode >= 4096))) {
      bad = true;
      break;
    }
    std::uint32_t n;
    std::uint8_t firstByte;
    if (code < nextCode) {
      n = strLen[code];
      firstByte = first[code];
    } else {
      // The code being defined: the previous string and its own first byte.
      n = strLen[prev] + 1u;
      firstByte = first[prev];
    }
    if (!out.Ensure(n, 0x10000)) {
      input.Done();
      return E_OUT_OF_MEMORY;
    }
    std::uint8_t* dst = out.Data() + out.Size();
    // The last string may pass the ceiling; it is cut off after the loop.
    std::uint32_t walk;
    std::uint32_t pos = n;
    if (code == nextCode) {
      dst[--pos] = firstByte;
      walk = static_cast<std::uint32_t>(prev);
    } else {
      walk = code;
    }
    while (pos > 0) {
      dst[--pos] = suffix[walk];
      walk = prefix[walk];
    }
    out.SetSize(out.Size() + n);
    if (prev >= 0 && nextCode < 4096) {
      prefix[nextCode] = static_cast<std::uint16_t>(prev);
      suffix[nextCode] = firstByte;
      first[nextCode] = first[prev];
      strLen[nextCode] = static_cast<std::uint16_t>(strLen[prev] + 1u);
      ++nextCode;
      if (nextCode + early >= 2048) width = 12;
      else if (nextCode + early >= 1024) width = 11;
      else if (nextCode + early >= 512) width = 10;
    }
    prev = static_cast<std::int32_t>(code);
  }
  (void)ended;
  if (maxOut != 0 && out.Size() > maxOut) out.SetSize(maxOut);
  consumed = static_cast<std::uint32_t>((bitPos + 7) >> 3);
  input.Done();
  if (bad && out.Size() == 0) return ERR_DECOMPRESS_STREAM;
  bool trim = !keep && out.Capacity() - out.Size() < 1024;
  return Deliver(data, out, trim);
}

namespace {

// libdeflate's decompressor is a small table block; one per thread serves
// every stream that thread decodes.
struct TDecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, TDecompressorFree> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

// The first output buffer when the caller does not know the decoded size:
// page content, object streams and fonts expand about three to eight times.
// Pages of a larger buffer that are never written cost no memory.
constexpr std::uint64_t kGuessFactor = 8;
constexpr std::uint64_t kGuessMinimum = 4096;
// Deflate codes at most 258 bytes in a match of two bits or so: no stream
// expands more than 1032 times. A size hint beyond that (a hostile /DL)
// cannot be right and does not size the buffer.
constexpr std::uint64_t kMaxExpansion = 1033;

// Decodes a whole zlib stream in one call through libdeflate, which is
// several times as fast as zlib's inflate and its Adler-32. It needs room
// for the whole result: a buffer that turns out too small is grown and the
// stream decoded again (from the known size by doubling, from a guess by
// four), up to the ceiling `cap`. False when libdeflate refuses: damaged
// data, a result beyond the ceiling, no memory for the buffer; zlib then
// decodes what it can, as it always did.
bool InflateWhole(const std::uint8_t* data, std::uint32_t length, std::uint32_t expectedSize,
                  std::uint64_t cap, CFilterBuffer& out, std::uint32_t& consumed) {
  libdeflate_decompressor* decompressor = ThreadDecompressor();
  if (decompressor == nullptr) return false;
  const std::uint64_t most = kMaxExpansion * length + 64;
  if (cap > most) cap = most;
  const bool known = expectedSize > 0;
  std::uint64_t size = known ? expectedSize : kGuessFactor * length + kGuessMinimum;
  const std::uint64_t growth = known ? 2 : 4;
  for (;;) {
    if (size > cap) size = cap;
    // A fresh block: what the failed attempt wrote need not be copied.
    if (!out.Renew(size)) return false;
    std::size_t in = 0;
    std::size_t produced = 0;
    const libdeflate_result r =
        libdeflate_zlib_decompress_ex(decompressor, data, length, out.Data(), out.Capacity(), &in, &produced);
    if (r == LIBDEFLATE_SUCCESS) {
      out.SetSize(static_cast<std::uint32_t>(produced));
      consumed = static_cast<std::uint32_t>(in);
      return true;
    }
    if (r != LIBDEFLATE_INSUFFICIENT_SPACE || size >= cap) return false;
    size *= growth;
  }
}

// zlib's incremental inflate over the whole input: decodes damaged data up
// to the damage and stops at the ceiling maxOut (0: none).
std::int32_t InflateIncremental(const std::uint8_t* data, std::uint32_t length, std::uint32_t expectedSize,
                                std::uint32_t maxOut, CFilterBuffer& out, std::uint32_t& consumed) {
  std::uint64_t start;
  std::uint64_t step;
  if (expectedSize > 0) {
    start = expectedSize;
    step = 0x10000;
  } else {
    start = 5ull * length;
    step = start;
    if (step < 1024) step = 1024;
    if (step > 0x6400000) step = 0x6400000;
  }
  if (start > 0x7FFFFFFE) start = 0x40000000;
  if (maxOut != 0 && start > maxOut) start = maxOut;
  out.SetSize(0);
  if (!out.Resize(start)) return E_OUT_OF_MEMORY;
  z_stream zs;
  std::memset(&zs, 0, sizeof(zs));
  zs.next_in = const_cast<std::uint8_t*>(data);
  zs.avail_in = length;
  if (inflateInit(&zs) != Z_OK) return ERR_DECOMPRESS_STREAM;
  int ret;
  bool oom = false;
  for (;;) {
    zs.next_out = out.Data() + out.Size();
    zs.avail_out = out.Capacity() - out.Size();
    if (maxOut != 0 && zs.avail_out > maxOut - out.Size()) zs.avail_out = maxOut - out.Size();
    std::uint32_t before = zs.avail_out;
    ret = inflate(&zs, Z_NO_FLUSH);
    out.SetSize(out.Size() + (before - zs.avail_out));
    // Continue while inflate makes progress and either input remains or the
    // output filled up (zlib may still hold decoded bytes then).
    if (ret != Z_OK || (zs.avail_in == 0 && zs.avail_out != 0)) break;
    if (maxOut != 0 && out.Size() >= maxOut) break;
    if (zs.avail_out == 0 && !out.Ensure(1, step)) {
      oom = true;
      break;
    }
  }
  consumed = length - zs.avail_in;
  const bool complete = ret == Z_STREAM_END;
  inflateEnd(&zs);
  if (oom) return E_OUT_OF_MEMORY;
  if (!complete && out.Size() == 0) return ERR_DECOMPRESS_STREAM;
  return 0;
}

} // namespace

std::int32_t FlateDecode(std::uint8_t*& data, std::uint32_t length, std::uint32_t expectedSize,
                         bool owned, std::uint32_t& consumed, bool keep, std::uint32_t maxOut) {
  COwnedInput input(data, owned);
  consumed = 0;
  if (length == 0) {
    input.Done();
    return 0;
  }
  CFilterBuffer out;
  const std::uint64_t cap = maxOut != 0 ? maxOut : CFilterBuffer::kMaxSize;
  if (!InflateWhole(data, length, expectedSize, cap, out, consumed)) {
    const std::int32_t r = InflateIncremental(data, length, expectedSize, maxOut, out, consumed);
    if (r < 0) {
      input.Done();
      return r;
    }
  }
  input.Done();
  bool trim = !keep && out.Capacity() - out.Size() > 1024;
  return Deliver(data, out, trim);
}

namespace {

inline std::uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

std::int32_t DecodePngRows(std::uint8_t* data, std::uint32_t length, std::uint32_t rowBytes,
                           std::uint32_t bpp) {
  std::uint32_t in = 0;
  std::uint32_t outPos = 0;
  const std::uint8_t* prev = nullptr; // the row above, null for the first row
  while (in < length) {
    std::uint8_t tag = data[in++];
    std::uint32_t n = length - in < rowBytes ? length - in : rowBytes;
    std::uint8_t* row = data + outPos;
    const std::uint8_t* src = data + in;
    // Every output byte lies at or before its input byte, so the row is
    // decoded left to right in place.
    switch (tag) {
      case 0:
        std::memmove(row, src, n);
        break;
      case 1:
        for (std::uint32_t k = 0; k < n; ++k)
          row[k] = static_cast<std::uint8_t>(src[k] + (k >= bpp ? row[k - bpp] : 0));
        break;
      case 2:
        for (std::uint32_t k = 0; k < n; ++k)
          row[k] = static_cast<std::uint8_t>(src[k] + (prev ? prev[k] : 0));
        break;
      case 3:
        for (std::uint32_t k = 0; k < n; ++k) {
          int left = k >= bpp ? row[k - bpp] : 0;
          int up = prev ? prev[k] : 0;
          row[k] = static_cast<std::uint8_t>(src[k] + ((left + up) >> 1));
        }
        break;
      case 4:
        for (std::uint32_t k = 0; k < n; ++k) {
          int left = k >= bpp ? row[k - bpp] : 0;
          int up = prev ? prev[k] : 0;
          int upLeft = (prev && k >= bpp) ? prev[k - bpp] : 0;
          row[k] = static_cast<std::uint8_t>(src[k] + Paeth(left, up, upLeft));
        }
        break;
      default:
        return ERR_INVALID_STREAM_VALUES;
    }
    prev = row;
    in += n;
    outPos += n;
  }
  return static_cast<std::int32_t>(outPos);
}

void DecodeTiffRows(std::uint8_t* data, std::uint32_t length, std::uint32_t rowBytes,
                    std::uint32_t bits, std::uint32_t colors) {
  for (std::uint32_t start = 0; start < length; start += rowBytes) {
    std::uint32_t n = length - start < rowBytes ? length - start : rowBytes;
    std::uint8_t* row = data + start;
    if (bits == 8) {
      for (std::uint32_t k = colors; k < n; ++k)
        row[k] = static_cast<std::uint8_t>(row[k] + row[k - colors]);
    } else if (bits == 16) {
      std::uint32_t step = 2 * colors;
      for (std::uint32_t k = step; k + 1 < n; k += 2) {
        std::uint32_t v = ((row[k] << 8) | row[k + 1]) + ((row[k - step] << 8) | row[k - step + 1]);
        row[k] = static_cast<std::uint8_t>(v >> 8);
        row[k + 1] = static_cast<std::uint8_t>(v);
      }
    } else {
      // One bit per sample: every sample is the XOR of its difference and
      // the decoded sample one pixel before it.
      std::uint64_t nbits = static_cast<std::uint64_t>(n) * 8;
      for (std::uint64_t k = colors; k < nbits; ++k) {
        std::uint64_t j = k - colors;
        unsigned before = (row[j >> 3] >> (7 - (j & 7))) & 1u;
        row[k >> 3] = static_cast<std::uint8_t>(row[k >> 3] ^ (before << (7 - (k & 7))));
      }
    }
  }
}

} // namespace

std::int32_t DecodePredictor(std::uint8_t* data, std::uint32_t length, std::int32_t predictor,
                             std::int32_t bitsPerComponent, std::int32_t colors,
                             std::int32_t columns) {
  if (predictor == 1) return static_cast<std::int32_t>(length);
  if (predictor != 2 && (predictor < 10 || predictor > 15)) return ERR_DECOMPRESS_STREAM;
  if (length > 0x7FFFFFFF) return ERR_DECOMPRESS_STREAM;
  if (bitsPerComponent < 0 || colors < 0 || columns < 0) return ERR_DECOMPRESS_STREAM;
  if (predictor == 2 && (colors == 0 || columns == 0)) return static_cast<std::int32_t>(length);
  // PNG rows take any depth and number of colours: the row and pixel sizes
  // are whole bytes rounded up. Both are computed in 64 bits (a product of
  // three values below 2^31 can pass 2^64, so the row is checked first) and
  // limited to the data: a row longer than the data is a single incomplete
  // row, a pixel wider than it has no left neighbour.
  const std::uint64_t bitsPerPixel =
      static_cast<std::uint64_t>(bitsPerComponent) * static_cast<std::uint64_t>(colors);
  const std::uint64_t cols = static_cast<std::uint64_t>(columns);
  std::uint64_t rowBytes64 = length;
  if (cols == 0 || bitsPerPixel <= (~0ull - 7) / cols) rowBytes64 = (bitsPerPixel * cols + 7) / 8;
  const std::uint64_t bpp64 = (bitsPerPixel + 7) / 8;
  std::uint32_t bpp = bpp64 > length ? length : static_cast<std::uint32_t>(bpp64);
  if (bpp == 0) bpp = 1;
  std::uint32_t rowBytes =
      rowBytes64 > length ? length : static_cast<std::uint32_t>(rowBytes64);
  if (predictor == 2) {
    if (bitsPerComponent != 1 && bitsPerComponent != 8 && bitsPerComponent != 16)
      return ERR_DECOMPRESS_STREAM;
    if (rowBytes == 0) return static_cast<std::int32_t>(length);
    DecodeTiffRows(data, length, rowBytes, static_cast<std::uint32_t>(bitsPerComponent),
                   static_cast<std::uint32_t>(colors));
    return static_cast<std::int32_t>(length);
  }
  if (rowBytes == 0) return 0;
  return DecodePngRows(data, length, rowBytes, bpp);
}

} // namespace DOCDRV
