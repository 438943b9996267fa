/*
 * Reduces a 24-bit image to 256 colours and applies the result to an image buffer.
 * CImageBuffer::Quantize checks the format, prepares palette and index rows, runs a local
 * CColorQuantizer and switches the buffer to the new layout. The quantizer's order is fixed: seed
 * the network, train it in Learn, scale it back to bytes, copy out the palette, sort in
 * BuildIndex, then call Lookup for each pixel. These steps share m_Network, which turns from
 * scaled weights into sorted byte colours on the way.
 */
#include "image/color_quantizer.h"

#include <cstdlib>
#include <cstring>

#include "image/image_buffer.h"
#include "image/image_errors.h"

namespace DOCDRV {

namespace {
constexpr std::int32_t kNetSize = CColorQuantizer::kNetSize;
constexpr std::int32_t kMaxNetPos = kNetSize - 1;
constexpr std::int32_t kNetBiasShift = 4;          // components scaled by 16
constexpr std::int32_t kCycles = 100;
constexpr std::int32_t kIntBiasShift = 16;
constexpr std::int32_t kIntBias = 1 << kIntBiasShift;
constexpr std::int32_t kGammaShift = 10;
constexpr std::int32_t kBetaShift = 10;
constexpr std::int32_t kBeta = kIntBias >> kBetaShift;                      // 64
constexpr std::int32_t kBetaGamma = kIntBias << (kGammaShift - kBetaShift);  // 65536
constexpr std::int32_t kInitRad = kNetSize >> 3;                            // 32
constexpr std::int32_t kRadiusBiasShift = 6;
constexpr std::int32_t kRadiusBias = 1 << kRadiusBiasShift;
constexpr std::int32_t kInitRadius = kInitRad * kRadiusBias;                // 2048
constexpr std::int32_t kRadiusDec = 30;
constexpr std::int32_t kAlphaBiasShift = 10;
constexpr std::int32_t kInitAlpha = 1 << kAlphaBiasShift;                   // 1024
constexpr std::int32_t kRadBiasShift = 8;
constexpr std::int32_t kRadBias = 1 << kRadBiasShift;
constexpr std::int32_t kAlphaRadBShift = kAlphaBiasShift + kRadBiasShift;
constexpr std::int32_t kAlphaRadBias = 1 << kAlphaRadBShift;                // 262144
constexpr std::uint32_t kPrime1 = 499, kPrime2 = 491, kPrime3 = 487, kPrime4 = 503;
} // namespace

std::int32_t CColorQuantizer::Quantize(const std::uint8_t* picture, std::uint8_t* indexes,
                                       std::uint8_t* palette, std::uint32_t width,
                                       std::uint32_t height, bool topDown,
                                       std::int32_t samplingFactor) {
  m_Picture = picture;
  m_Width = width;
  m_Height = height;
  m_RowBytes = 3 * width;
  // Small pictures are sampled in full: with a factor of 10, 1099 pixels give 1099 / 100 = 10 and
  // the factor drops to 1. It must never be below 1, since Learn divides by it.
  if (static_cast<std::uint64_t>(width) * height / 100 <= static_cast<std::uint32_t>(samplingFactor))
    samplingFactor = 1;
  if (samplingFactor < 1) samplingFactor = 1;

  for (std::int32_t i = 0; i < kNetSize; ++i) {
    std::int32_t* n = m_Network[i];
    // The network starts as a gray ramp in scaled units: entry 128 gets (128 << 12) / 256 = 2048,
    // which is 16 times gray 128.
    n[0] = n[1] = n[2] = (i << (kNetBiasShift + 8)) / kNetSize;
    m_Freq[i] = kIntBias / kNetSize;
    m_Bias[i] = 0;
  }
  Learn(samplingFactor);
  for (std::int32_t i = 0; i < kNetSize; ++i) {
    for (std::int32_t k = 0; k < 3; ++k) {
      std::int32_t v = (m_Network[i][k] + (1 << (kNetBiasShift - 1))) >> kNetBiasShift;
      m_Network[i][k] = v > 255 ? 255 : v;
    }
    // Keeps the palette position with the colour, because BuildIndex reorders the entries after
    // the palette has been copied and Lookup must still return the old position.
    m_Network[i][3] = i;
  }
  for (std::int32_t i = 0; i < kNetSize; ++i) {
    palette[3 * i] = static_cast<std::uint8_t>(m_Network[i][0]);
    palette[3 * i + 1] = static_cast<std::uint8_t>(m_Network[i][1]);
    palette[3 * i + 2] = static_cast<std::uint8_t>(m_Network[i][2]);
  }
  BuildIndex();
  for (std::uint32_t r = 0; r < height; ++r) {
    const std::uint8_t* s = picture + static_cast<std::size_t>(m_RowBytes) * r;
    std::uint8_t* d = indexes + static_cast<std::size_t>(width) * (topDown ? r : height - 1 - r);
    for (std::uint32_t x = 0; x < width; ++x, s += 3)
      d[x] = static_cast<std::uint8_t>(Lookup(s[0], s[1], s[2]));
  }
  return 0;
}

// Trains on one pixel in every factor. The learning rate and radius shrink about a hundred times
// over the run, so early samples arrange the whole network and late ones adjust single entries.
void CColorQuantizer::Learn(std::int32_t factor) {
  const std::uint64_t length = static_cast<std::uint64_t>(m_Width) * m_Height * 3;
  const std::uint64_t samples = length / (3u * static_cast<std::uint64_t>(factor));
  std::uint64_t delta = samples / kCycles;
  if (!delta) delta = 1;
  const std::int32_t alphadec = 30 + (factor - 1) / 3;
  std::int32_t alpha = kInitAlpha;
  std::int32_t radius = kInitRadius;
  std::int32_t rad = radius >> kRadiusBiasShift;
  // Weights fall with the square of the distance: at radius 32, distance 16 gives (1024 - 256) *
  // 256 / 1024 = 192, three quarters of the full 256.
  for (std::int32_t i = 0; i < rad; ++i)
    m_RadPower[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
  std::uint64_t step;
  // A prime that divides length would make the walk repeat early, so the first that does not is
  // taken; the fourth is used untested.
  if (length % kPrime1) step = 3 * kPrime1;
  else if (length % kPrime2) step = 3 * kPrime2;
  else if (length % kPrime3) step = 3 * kPrime3;
  else step = 3 * kPrime4;
  if (samples < 1 || !m_Height || !m_RowBytes) return;
  std::uint64_t pos = 0;
  for (std::uint64_t i = 1; i <= samples; ++i) {
    // Samples are addressed through rows: row pos mod height, byte pos mod
    // row bytes. Step and length are multiples of three, so the offset is
    // always the start of a pixel.
    const std::uint32_t row = static_cast<std::uint32_t>(pos % m_Height);
    std::uint32_t off = static_cast<std::uint32_t>(pos % m_RowBytes);
    if (off + 3 > m_RowBytes) off = m_RowBytes - 3;
    const std::uint8_t* p = m_Picture + static_cast<std::size_t>(m_RowBytes) * row + off;
    const std::int32_t s0 = p[0] << kNetBiasShift;
    const std::int32_t s1 = p[1] << kNetBiasShift;
    const std::int32_t s2 = p[2] << kNetBiasShift;
    const std::int32_t j = Contest(s0, s1, s2);
    AlterSingle(alpha, j, s0, s1, s2);
    if (rad) AlterNeighbours(rad, j, s0, s1, s2);
    pos += step;
    // In a picture shorter than one step, pos can stay above length; the modulo operations on row
    // and offset still keep the read inside the picture.
    if (pos >= length) pos -= length;
    if (i % delta == 0) {
      alpha -= alpha / alphadec;
      radius -= radius / kRadiusDec;
      rad = radius >> kRadiusBiasShift;
      // Below 128 the whole radius is at most 1, which reaches no neighbour. Otherwise the weights
      // are rebuilt, since they depend on both alpha and rad.
      if (radius < 128) {
        rad = 0;
      } else {
        for (std::int32_t k = 0; k < rad; ++k)
          m_RadPower[k] = alpha * (((rad * rad - k * k) * kRadBias) / (rad * rad));
      }
    }
  }
}

// Finds two winners in one pass: the entry nearest to the sample, and the nearest once biases are
// subtracted. The first is charged for winning, but the second is returned and trained, which
// gives rarely winning entries their turn.
std::int32_t CColorQuantizer::Contest(std::int32_t s0, std::int32_t s1, std::int32_t s2) {
  std::int32_t bestd = 0x7FFFFFFF, bestbiasd = bestd, bestpos = -1, bestbiaspos = -1;
  for (std::int32_t i = 0; i < kNetSize; ++i) {
    const std::int32_t* n = m_Network[i];
    std::int32_t dist = std::abs(n[0] - s0) + std::abs(n[1] - s1) + std::abs(n[2] - s2);
    if (dist < bestd) {
      bestd = dist;
      bestpos = i;
    }
    // The shift by 12 brings the bias to distance units: one win lowers it by 65536, which adds 16
    // to the distance, or one colour level in one component.
    const std::int32_t biasdist = dist - (m_Bias[i] >> (kIntBiasShift - kNetBiasShift));
    if (biasdist < bestbiasd) {
      bestbiasd = biasdist;
      bestbiaspos = i;
    }
    // The frequency lost to decay is credited to the bias. At the starting value of 256 the shift
    // yields 0, so decay sets in only from 1024 upwards.
    const std::int32_t betafreq = m_Freq[i] >> kBetaShift;
    m_Freq[i] -= betafreq;
    m_Bias[i] += betafreq << kGammaShift;
  }
  m_Freq[bestpos] += kBeta;
  m_Bias[bestpos] -= kBetaGamma;
  return bestbiaspos;
}

// Moves entry j by alpha / 1024 of its difference from the sample. The initial alpha of 1024
// copies the sample outright, and smaller values never carry the entry past it.
void CColorQuantizer::AlterSingle(std::int32_t alpha, std::int32_t j, std::int32_t s0,
                                  std::int32_t s1, std::int32_t s2) {
  std::int32_t* n = m_Network[j];
  n[0] -= (alpha * (n[0] - s0)) / kInitAlpha;
  n[1] -= (alpha * (n[1] - s1)) / kInitAlpha;
  n[2] -= (alpha * (n[2] - s2)) / kInitAlpha;
}

// Pulls the entries on both sides of j, less strongly further out. lo and hi are exclusive bounds,
// and q starts at 1 because AlterSingle handles distance 0. At radius 32 the last weight read is
// m_RadPower[31], the table's end.
void CColorQuantizer::AlterNeighbours(std::int32_t rad, std::int32_t j, std::int32_t s0,
                                      std::int32_t s1, std::int32_t s2) {
  std::int32_t lo = j - rad;
  if (lo < -1) lo = -1;
  std::int32_t hi = j + rad;
  if (hi > kNetSize) hi = kNetSize;
  std::int32_t up = j + 1, down = j - 1, q = 1;
  while (up < hi || down > lo) {
    const std::int32_t m = m_RadPower[q++];
    if (up < hi) {
      std::int32_t* n = m_Network[up++];
      n[0] -= static_cast<std::int32_t>((static_cast<std::int64_t>(m) * (n[0] - s0)) / kAlphaRadBias);
      n[1] -= static_cast<std::int32_t>((static_cast<std::int64_t>(m) * (n[1] - s1)) / kAlphaRadBias);
      n[2] -= static_cast<std::int32_t>((static_cast<std::int64_t>(m) * (n[2] - s2)) / kAlphaRadBias);
    }
    if (down > lo) {
      std::int32_t* n = m_Network[down--];
      n[0] -= static_cast<std::int32_t>((static_cast<std::int64_t>(m) * (n[0] - s0)) / kAlphaRadBias);
      n[1] -= static_cast<std::int32_t>((static_cast<std::int64_t>(m) * (n[1] - s1)) / kAlphaRadBias);
      n[2] -= static_cast<std::int32_t>((static_cast<std::int64_t>(m) * (n[2] - s2)) / kAlphaRadBias);
    }
  }
}

// Selection-sorts the network by its second component and records in m_NetIndex where a search for
// each value should start. If value 10 fills positions 0 to 3 and 12 follows, m_NetIndex[10] is (0
// + 4) >> 1 = 2 and m_NetIndex[11] is 4.
void CColorQuantizer::BuildIndex() {
  std::int32_t previous = 0, start = 0;
  for (std::int32_t i = 0; i < kNetSize; ++i) {
    std::int32_t smallpos = i;
    std::int32_t smallval = m_Network[i][1];
    for (std::int32_t j = i + 1; j < kNetSize; ++j) {
      if (m_Network[j][1] < smallval) {
        smallpos = j;
        smallval = m_Network[j][1];
      }
    }
    if (i != smallpos) {
      for (std::int32_t k = 0; k < 4; ++k) {
        const std::int32_t t = m_Network[smallpos][k];
        m_Network[smallpos][k] = m_Network[i][k];
        m_Network[i][k] = t;
      }
    }
    if (smallval != previous) {
      m_NetIndex[previous] = (start + i) >> 1;
      for (std::int32_t v = previous + 1; v < smallval; ++v) m_NetIndex[v] = i;
      previous = smallval;
      start = i;
    }
  }
  m_NetIndex[previous] = (start + kMaxNetPos) >> 1;
  for (std::int32_t v = previous + 1; v < 256; ++v) m_NetIndex[v] = kMaxNetPos;
}

// Searches up and down from the indexed start. As entries are sorted by the second component, a
// direction ends once that difference alone reaches the best distance. The initial 1000 exceeds
// the largest distance, 3 * 255 = 765, so the first entry examined is accepted.
std::int32_t CColorQuantizer::Lookup(std::int32_t p0, std::int32_t p1, std::int32_t p2) const {
  std::int32_t bestd = 1000, best = -1;
  std::int32_t up = m_NetIndex[p1], down = up - 1;
  while (up < kNetSize || down >= 0) {
    if (up < kNetSize) {
      const std::int32_t* n = m_Network[up];
      std::int32_t dist = n[1] - p1;
      if (dist >= bestd) {
        up = kNetSize;
      } else {
        ++up;
        if (dist < 0) dist = -dist;
        std::int32_t a = n[2] - p2;
        dist += a < 0 ? -a : a;
        if (dist < bestd) {
          a = n[0] - p0;
          dist += a < 0 ? -a : a;
          if (dist < bestd) {
            bestd = dist;
            best = n[3];
          }
        }
      }
    }
    if (down >= 0) {
      const std::int32_t* n = m_Network[down];
      std::int32_t dist = p1 - n[1];
      if (dist >= bestd) {
        down = -1;
      } else {
        --down;
        if (dist < 0) dist = -dist;
        std::int32_t a = n[2] - p2;
        dist += a < 0 ? -a : a;
        if (dist < bestd) {
          a = n[0] - p0;
          dist += a < 0 ? -a : a;
          if (dist < bestd) {
            bestd = dist;
            best = n[3];
          }
        }
      }
    }
  }
  return best < 0 ? 0 : best;
}

std::int32_t CImageBuffer::Quantize(std::uint32_t colorCount, std::uint8_t alignBits) {
  if (colorCount != 256 || BitsPerPixel() != 24 || BGR) return ImgErr::ColorCount;
  // The network reads rows of exactly 3 x width bytes in memory order; a
  // bottom-up block of such rows is read as it lies and its index rows are
  // written from the bottom, so they come out top-down.
  const std::int64_t packed = static_cast<std::int64_t>(Rows.Width) * 3;
  if (Rows.Stride != packed && Rows.Stride != -packed) {
    const std::int32_t rc = AlignRows(8);
    if (rc < 0) return rc;
  }
  std::uint8_t* palette = Palette;
  // The present palette is reused only if it is large enough and owned. A new one stays in the
  // local pointer until the index rows are allocated, so that a failure can free it and keep the
  // old one.
  if (!Palette || PaletteCount < colorCount || PaletteNotOwned) {
    palette = static_cast<std::uint8_t*>(std::calloc(3u * colorCount, 1));
    if (!palette) return ImgErr::OutOfMemory;
  } else {
    std::memset(palette, 0, 3u * colorCount);
  }
  TImageRows out;
  const std::int32_t size = AllocRows(8, alignBits, out);
  if (size < 0) {
    if (palette != Palette) std::free(palette);
    return size;
  }
  if (palette != Palette) {
    ReleasePalette();
    Palette = palette;
  }
  CColorQuantizer q;
  q.Quantize(Data, NewRows, Palette, Rows.Width, static_cast<std::uint32_t>(Rows.Height),
             Rows.Stride > 0, 1);
  // Index rows are written with the block's own stride when it is padded.
  if (out.Stride != static_cast<std::int32_t>(Rows.Width)) {
    // Works from the last row back because padding moves rows to higher offsets. With width 5 and
    // stride 8, row 1 goes from 5 to 8 and would overwrite row 2 at 10 if it moved first.
    for (std::int32_t r = Rows.Height - 1; r >= 0; --r)
      std::memmove(NewRows + static_cast<std::size_t>(out.Stride) * r,
                   NewRows + static_cast<std::size_t>(Rows.Width) * r, Rows.Width);
  }
  AdoptRows(out, static_cast<std::uint32_t>(size));
  BitsPerComponent = 8;
  ComponentCount = 1;
  CMYK = 0;
  BGR = 0;
  MinIsWhite = 0;
  PaletteCount = colorCount;
  PaletteNotOwned = 0;
  return 0;
}

} // namespace DOCDRV
