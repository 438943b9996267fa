// Row unpacking, colour conversion per row and the row readers of the image
// reader: rows at the image's own size, box-filtered rows at the destination
// size, and coverage rows straight from 1-bit data.
#include <cstdlib>
#include <cstring>

#include "foundation/drv_exception.h"
#include "image/drv_color_conv.h"
#include "image/drv_ras_image.h"

namespace DOCDRV {

namespace {

// A decoder that delivers no row gives white samples rather than a crash.
const std::uint8_t* FillSamples(std::uint8_t* samples, std::uint32_t count) {
  std::memset(samples, 0xFF, count);
  return samples;
}

// Set bits of every byte value.
struct TBitCounts {
  std::uint8_t Count[256];
  TBitCounts() noexcept {
    for (int i = 0; i < 256; ++i) {
      int n = 0;
      // Adds the lowest bit and shifts it out until no set bits are left: 0xB0 is 1011 0000 and
      // gives 3; for 0 the loop does not run and the count stays 0.
      for (int v = i; v; v >>= 1) n += v & 1;
      Count[i] = static_cast<std::uint8_t>(n);
    }
  }
};
// Filled once during static initialisation and read-only from then on.
const TBitCounts kBitCounts;

// Set bits of row in the columns [first, first + count).
std::uint32_t CountOnes(const std::uint8_t* row, std::uint32_t first, std::uint32_t count) noexcept {
  // Works in three stages: single bits up to a byte boundary, whole bytes by table, single bits
  // for the rest. With first 5 and count 14, columns 5 to 7 are tested singly, 8 to 15 come from
  // one table entry, and 16 to 18 are tested singly. first + count must fit in 32 bits.
  std::uint32_t ones = 0;
  std::uint32_t col = first;
  const std::uint32_t end = first + count;
  while (col < end && (col & 7) != 0) {
    // Column 0 is the most significant bit of its byte, so column 5 is shifted down by 2.
    ones += (row[col >> 3] >> (7 - (col & 7))) & 1u;
    ++col;
  }
  while (col + 8 <= end) {
    ones += kBitCounts.Count[row[col >> 3]];
    col += 8;
  }
  while (col < end) {
    ones += (row[col >> 3] >> (7 - (col & 7))) & 1u;
    ++col;
  }
  return ones;
}

// The box filter's walk over a destination of w x h pixels from a source of
// W x H: destination row j (taken from the last row table entry up, as the
// source rows arrive) covers n source rows, destination column x covers
// span source columns from column c. A destination row that covers no
// source row repeats the next one made. fetch(n) reads the n source rows
// (false: stop), column(x, c, span, n) makes one destination pixel of the
// row out. Returns false when fetch stopped the walk.
template <typename Fetch, typename Column>
bool WalkBox(std::uint32_t w, std::uint32_t h, std::uint32_t W, std::uint32_t H, std::uint8_t** rows,
             std::size_t rowLength, Fetch&& fetch, Column&& column) {
  // Both directions divide without fractions: the quotient is given to each destination step and
  // the remainder is carried until it makes up one more source unit. w and h must not be 0; the
  // callers return before this for empty sizes.
  const std::uint32_t q = H / h, r = H % h, s = W / w, t = W % w;
  std::uint32_t v = 0;
  std::int64_t pendingTop = -1;  // entries (j, pendingTop] wait for row j
  for (std::uint32_t j = h; j-- > 0;) {
    // The carry v decides which rows take one extra source row. H = 7 and h = 3 give q = 2 and r =
    // 1, so n is 2, 2 and 3, which adds up to 7. The sum of n is exactly H, so no source row is
    // skipped or read twice.
    const std::uint32_t n = q + ((r + v >= h) ? 1u : 0u);
    v = (v + r) % h;
    // Happens only when the image is enlarged (H < h). H = 2 and h = 5 give n = 0, 0, 1, 0, 1 for
    // j = 4 to 0: entries 4 and 3 copy row 2, and entry 1 copies row 0. The carry returns to 0
    // exactly at j = 0, so the last row has a source row and nothing is left waiting.
    if (n == 0) {
      // Only the first row of a waiting run is noted, since it is the highest entry to be filled
      // later.
      if (pendingTop < 0) pendingTop = j;
      continue;
    }
    if (!fetch(n)) return false;
    std::uint32_t u = 0, c = 0;
    for (std::uint32_t x = 0; x < w; ++x) {
      u += t;
      std::uint32_t m = s;
      // Same carry as for the rows, and u + t stays below 2 * w.
      if (u >= w) {
        ++m;
        u -= w;
      }
      // When the width is enlarged m can be 0. The pixel then still samples one source column, but
      // c does not move, so that column is used again: W = 2 and w = 5 read columns 0, 0, 0, 1, 1.
      // The last pixel has m of at least 1, which keeps c inside the source row.
      column(rows[j], x, c, m > 0 ? m : 1, n);
      c += m;
    }
    // Runs only after row j is complete, because the waiting entries are copies of it. With
    // nothing waiting, pendingTop is -1 and the loop is not entered.
    for (std::int64_t e = pendingTop; e > static_cast<std::int64_t>(j); --e) std::memcpy(rows[e], rows[j], rowLength);
    pendingTop = -1;
  }
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Unpackers

const std::uint8_t* UnpackBits1(CLR::IScanlineDecoder& decoder, std::uint8_t* samples, std::uint32_t count,
                                std::uint8_t zero, std::uint8_t one) {
  const std::uint8_t* row = decoder.NextRow();
  if (!row) return FillSamples(samples, count);
  std::uint32_t i = 0;
  // Whole bytes only, so that the loop never writes past count. For count 10 it makes samples 0 to
  // 7, and the loop after it takes the top two bits of byte 1.
  for (; i + 8 <= count; i += 8) {
    const std::uint8_t b = row[i >> 3];
    for (int k = 0; k < 8; ++k) samples[i + k] = (b & (0x80 >> k)) ? one : zero;
  }
  for (; i < count; ++i) samples[i] = (row[i >> 3] & (0x80 >> (i & 7))) ? one : zero;
  return samples;
}

const std::uint8_t* UnpackIndex2(CLR::IScanlineDecoder& decoder, std::uint8_t* samples, std::uint32_t count,
                                 std::uint8_t, std::uint8_t) {
  const std::uint8_t* row = decoder.NextRow();
  if (!row) return FillSamples(samples, count);
  // Four samples per byte, shifted by 6, 4, 2 and 0: 0x1B gives 0, 1, 2, 3. The values stay
  // unscaled so that they can serve as table indexes.
  for (std::uint32_t i = 0; i < count; ++i)
    samples[i] = static_cast<std::uint8_t>((row[i >> 2] >> (6 - 2 * (i & 3))) & 3);
  return samples;
}

const std::uint8_t* UnpackScaled2(CLR::IScanlineDecoder& decoder, std::uint8_t* samples, std::uint32_t count,
                                  std::uint8_t, std::uint8_t) {
  const std::uint8_t* row = decoder.NextRow();
  if (!row) return FillSamples(samples, count);
  // The factor 85 spreads 0 to 3 over the full byte range: 0, 85, 170, 255.
  for (std::uint32_t i = 0; i < count; ++i)
    samples[i] = static_cast<std::uint8_t>(((row[i >> 2] >> (6 - 2 * (i & 3))) & 3) * 85);
  return samples;
}

const std::uint8_t* UnpackIndex4(CLR::IScanlineDecoder& decoder, std::uint8_t* samples, std::uint32_t count,
                                 std::uint8_t, std::uint8_t) {
  const std::uint8_t* row = decoder.NextRow();
  if (!row) return FillSamples(samples, count);
  // Even samples are the high half of the byte, odd ones the low half: 0xA5 gives 10, then 5.
  for (std::uint32_t i = 0; i < count; ++i)
    samples[i] = static_cast<std::uint8_t>((i & 1) ? row[i >> 1] & 0x0F : row[i >> 1] >> 4);
  return samples;
}

const std::uint8_t* UnpackScaled4(CLR::IScanlineDecoder& decoder, std::uint8_t* samples, std::uint32_t count,
                                  std::uint8_t, std::uint8_t) {
  const std::uint8_t* row = decoder.NextRow();
  if (!row) return FillSamples(samples, count);
  // The factor 17 maps 15 to 255, so 0xA5 gives 170, then 85.
  for (std::uint32_t i = 0; i < count; ++i)
    samples[i] = static_cast<std::uint8_t>(((i & 1) ? row[i >> 1] & 0x0F : row[i >> 1] >> 4) * 17);
  return samples;
}

const std::uint8_t* UnpackSamples8(CLR::IScanlineDecoder& decoder, std::uint8_t* samples, std::uint32_t count,
                                   std::uint8_t, std::uint8_t) {
  const std::uint8_t* row = decoder.NextRow();
  // The decoder's row is passed on without a copy and is valid only until the next NextRow; the
  // sample buffer is used just for a missing row.
  return row ? row : FillSamples(samples, count);
}

const std::uint8_t* UnpackSamples16(CLR::IScanlineDecoder& decoder, std::uint8_t* samples,
                                    std::uint32_t count, std::uint8_t, std::uint8_t) {
  const std::uint8_t* row = decoder.NextRow();
  if (!row) return FillSamples(samples, count);
  // Keeps the first, most significant byte of each pair, so 0x12 0x34 becomes 0x12. The row must
  // hold 2 * count bytes.
  for (std::uint32_t i = 0; i < count; ++i) samples[i] = row[2 * i];
  return samples;
}

// ---------------------------------------------------------------------------
// Row table

void CRasImage::PrepareRowTable(std::uint32_t rows, std::uint32_t rowLength, std::uint64_t extra) {
  if (rows > m_RowCapacity) {
    // The result is kept apart from m_Rows until it is known to be good, so a failed realloc
    // leaves the old table valid and still owned.
    void* grown = std::realloc(m_Rows, sizeof(std::uint8_t*) * static_cast<std::size_t>(rows));
    if (!grown) throw CDrvException(E_OUT_OF_MEMORY);
    m_Rows = static_cast<std::uint8_t**>(grown);
    m_RowCapacity = rows;
  }
  // Clears the whole capacity, not just the rows in use: no entry keeps pointing at a row of the
  // previous image, and rows that an aborted read never reaches stay null.
  if (m_Rows) std::memset(m_Rows, 0, sizeof(std::uint8_t*) * static_cast<std::size_t>(m_RowCapacity));
  m_RowPool.Clear();
  // Sizes the pool's chunk to hold the whole image where possible. Above 0x4FFFFF bytes it becomes
  // as many whole rows as fit into 0x200000 bytes: rows of 9000 bytes give 233 rows, or 2,097,000
  // bytes. A row longer than that gets a chunk of its own size.
  std::uint64_t chunk = extra + static_cast<std::uint64_t>(rows) * rowLength;
  if (chunk > 0x4FFFFF) {
    if (rowLength > 0x200000) chunk = rowLength;
    else chunk = (0x200000 / (rowLength ? rowLength : 1)) * rowLength;
  }
  if (chunk == 0) chunk = 1;
  m_RowPool.Init(1, static_cast<std::uint32_t>(chunk));
  m_RowLength = rowLength;
}

std::uint8_t* CRasImage::AllocRow(std::uint32_t length) {
  return static_cast<std::uint8_t*>(m_RowPool.Alloc(length ? length : 1));
}

const std::uint8_t* CRasImage::NextSamples() {
  // Moves the decoder on by one row, so calls must follow the image's row order. The result may be
  // the decoder's own buffer and has to be used before the next call.
  return m_Unpack(*m_Decoder, m_Samples, m_SampleCount, m_ZeroByte, m_OneByte);
}

// ---------------------------------------------------------------------------
// Unscaled

void CRasImage::ReadRows(std::int32_t target) {
  // The converter decides whether it writes alpha; a flag left from an
  // earlier image must not make rows longer than what is written into them.
  HasAlpha = ConverterAlpha();
  const std::uint32_t p = static_cast<std::uint32_t>(CLR::ColorConvTargetComponents(target)) +
                          (HasAlpha ? 1u : 0u);
  // Computed in 64 bits and limited to the int range before it is narrowed; a product that wrapped
  // would allocate rows shorter than what the converter writes.
  const std::uint64_t length = static_cast<std::uint64_t>(p) * Width;
  if (length > 0x7FFFFFFFu) throw CDrvException(E_OUT_OF_MEMORY);
  PrepareRowTable(Height, static_cast<std::uint32_t>(length), 0);
  // Rows are allocated as they are read, from the last entry up.
  for (std::uint32_t i = Height; i-- > 0;) {
    std::uint8_t* row = AllocRow(m_RowLength);
    m_Rows[i] = row;
    m_Conv->ConvertRow(NextSamples(), row, static_cast<int>(Width));
    // Checked after the conversion, so the row just made is complete and the entries below i stay
    // null.
    if (Aborted()) break;
  }
}

// ---------------------------------------------------------------------------
// Box filter

void CRasImage::ReadScaled(std::int32_t target, std::uint32_t destWidth, std::uint32_t destHeight) {
  const bool alpha = ConverterAlpha();
  bool done;
  // The filter averages bytes without knowing what they mean, so only the byte count per pixel
  // differs; RGB with alpha and plain CMYK both use 4.
  if (target == 0) done = alpha ? ReadScaledRGBA(destWidth, destHeight) : ReadScaledRGB(destWidth, destHeight);
  else if (target == 1) done = alpha ? ReadScaledCMYKA(destWidth, destHeight) : ReadScaledCMYK(destWidth, destHeight);
  else done = alpha ? ReadScaledGrayA(destWidth, destHeight) : ReadScaledGray(destWidth, destHeight);
  if (!done) return;
  // Set only after the walk, because ReadScaledBox takes Width and Height as the source size. An
  // aborted walk leaves all three fields as they were.
  Width = destWidth;
  Height = destHeight;
  HasAlpha = alpha;
}

bool CRasImage::ReadScaledBox(std::uint32_t p, std::uint32_t w, std::uint32_t h) {
  const std::uint32_t W = Width, H = Height;
  if (w == 0 || h == 0 || W == 0 || H == 0) return !Aborted();
  const std::uint32_t q = H / h;  // source rows a destination row covers at most q + 1
  const std::uint64_t outLength = static_cast<std::uint64_t>(w) * p;
  const std::uint64_t srcLength = static_cast<std::uint64_t>(W) * p;
  if (outLength > 0x7FFFFFFFu || srcLength > 0x7FFFFFFFu ||
      static_cast<std::uint64_t>(h) + q + 1 > 0x3FFFFFFFu)
    throw CDrvException(E_OUT_OF_MEMORY);
  // One table holds the h result rows and, behind them, q + 1 work rows for converted source rows.
  // H = 1000 and h = 300 give q = 3: results in entries 0 to 299, work rows in 300 to 303.
  PrepareRowTable(h + q + 1, static_cast<std::uint32_t>(outLength), (q + 1) * srcLength);
  for (std::uint32_t i = 0; i < h; ++i) m_Rows[i] = AllocRow(static_cast<std::uint32_t>(outLength));
  for (std::uint32_t i = h; i <= h + q; ++i) m_Rows[i] = AllocRow(static_cast<std::uint32_t>(srcLength));

  // Five sums cover the largest pixel, CMYK with alpha.
  std::uint64_t sums[5];
  return WalkBox(
      w, h, W, H, m_Rows, static_cast<std::size_t>(outLength),
      [&](std::uint32_t n) {
        // The abort flag is tested once per group of source rows, before any of them is decoded.
        if (Aborted()) return false;
        for (std::uint32_t k = 0; k < n; ++k) m_Conv->ConvertRow(NextSamples(), m_Rows[h + k], static_cast<int>(W));
        return true;
      },
      [&](std::uint8_t* row, std::uint32_t x, std::uint32_t c, std::uint32_t span, std::uint32_t n) {
        for (std::uint32_t ch = 0; ch < p; ++ch) sums[ch] = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
          const std::uint8_t* src = m_Rows[h + k] + static_cast<std::size_t>(c) * p;
          for (std::uint32_t col = 0; col < span; ++col, src += p)
            for (std::uint32_t ch = 0; ch < p; ++ch) sums[ch] += src[ch];
        }
        // Never 0, as WalkBox calls this with n and span of at least 1. The division truncates:
        // 10, 20, 30 and 41 in a 2 x 2 box sum to 101 and give 25.
        const std::uint64_t divisor = static_cast<std::uint64_t>(n) * span;
        std::uint8_t* out = row + static_cast<std::size_t>(x) * p;
        for (std::uint32_t ch = 0; ch < p; ++ch) out[ch] = static_cast<std::uint8_t>(sums[ch] / divisor);
      });
}

// ---------------------------------------------------------------------------
// Coverage from 1-bit data

void CRasImage::ReadScaledBilevel(std::int32_t target, bool alpha, std::uint32_t destWidth,
                                  std::uint32_t destHeight) {
  const std::uint32_t w = destWidth, h = destHeight, W = Width, H = Height;
  if (w == 0 || h == 0 || W == 0 || H == 0) return;
  const std::uint32_t g = static_cast<std::uint32_t>(CLR::ColorConvTargetComponents(target)) + (alpha ? 1u : 0u);
  const std::uint32_t q = H / h;
  const std::uint32_t srcBytes = (W + 7) >> 3;
  const std::uint64_t outLength = static_cast<std::uint64_t>(w) * g;
  if (outLength > 0x7FFFFFFFu || static_cast<std::uint64_t>(h) + q + 1 > 0x3FFFFFFFu)
    throw CDrvException(E_OUT_OF_MEMORY);
  PrepareRowTable(h + q + 1, static_cast<std::uint32_t>(outLength),
                  static_cast<std::uint64_t>(srcBytes) * (q + 1));
  for (std::uint32_t i = 0; i < h; ++i) m_Rows[i] = AllocRow(static_cast<std::uint32_t>(outLength));
  // The work rows hold packed bits as the decoder delivers them; no converter is involved here.
  for (std::uint32_t i = h; i <= h + q; ++i) m_Rows[i] = AllocRow(srcBytes);

  std::uint8_t z = m_Decoder->ZeroBitValue();
  if (DecodeInverted) z = static_cast<std::uint8_t>(~z);
  // Coverage is first collected in the last w bytes of the row, which lets it be expanded without
  // a second buffer: w = 100 and g = 4 put it at bytes 300 to 399.
  const std::size_t coverageAt = static_cast<std::size_t>(g - 1) * w;

  const bool walked = WalkBox(
      w, h, W, H, m_Rows, static_cast<std::size_t>(outLength),
      [&](std::uint32_t n) {
        if (Aborted()) return false;
        for (std::uint32_t k = 0; k < n; ++k) {
          // Copied because the decoder's row is valid only until the next NextRow, while the
          // filter needs all n rows at once. A missing row counts as all 1 bits.
          const std::uint8_t* src = m_Decoder->NextRow();
          if (src) std::memcpy(m_Rows[h + k], src, srcBytes);
          else std::memset(m_Rows[h + k], 0xFF, srcBytes);
        }
        return true;
      },
      [&](std::uint8_t* row, std::uint32_t x, std::uint32_t c, std::uint32_t span, std::uint32_t n) {
        std::uint32_t ones = 0;
        for (std::uint32_t k = 0; k < n; ++k) ones += CountOnes(m_Rows[h + k], c, span);
        // With n = 2, span = 4 and 3 set bits the total is 8: z = 0 gives 3 * 255 / 8 = 95, z =
        // 0xFF gives 5 * 255 / 8 = 159.
        const std::uint32_t total = n * span;
        // A 0 bit stands for z, a 1 bit for 255 - z (z is 0x00 or 0xFF).
        const std::uint32_t sum = (z == 0 ? ones : total - ones) * 255u;
        row[coverageAt + x] = static_cast<std::uint8_t>(sum / total);
      });
  if (!walked) return;

  // Expand in place, left to right: pixel x is written at x * g, never past
  // the coverage value of a pixel not yet read.
  const std::uint8_t* L = LookupTable;
  for (std::uint32_t j = 0; j < h; ++j) {
    std::uint8_t* row = m_Rows[j];
    const std::uint8_t* cov = row + coverageAt;
    for (std::uint32_t x = 0; x < w; ++x) {
      // Read before anything is written, since the last pixel's coverage byte is also the last
      // byte of that pixel.
      const std::uint8_t c = cov[x];
      std::uint8_t* d = row + static_cast<std::size_t>(x) * g;
      if (target == 0) {
        if (alpha) {
          d[0] = L[0];
          d[1] = L[1];
          d[2] = L[2];
          d[3] = c;
        } else {
          d[0] = d[1] = d[2] = c;
        }
      } else if (target == 1) {
        if (alpha) {
          d[0] = L[0];
          d[1] = L[1];
          d[2] = L[2];
          d[3] = L[3];
          d[4] = c;
        } else {
          // Ink runs opposite to brightness: coverage 255 becomes no black and coverage 0 full
          // black, with the other inks left at 0.
          d[0] = d[1] = d[2] = 0;
          d[3] = static_cast<std::uint8_t>(255 - c);
        }
      } else if (alpha) {
        d[0] = L[0];
        d[1] = c;
      } else {
        d[0] = c;
      }
    }
  }
  // HasAlpha is not touched here, so the caller must keep it in step with the alpha argument it
  // passed.
  Width = w;
  Height = h;
}

} // namespace DOCDRV
