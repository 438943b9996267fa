/*
 * Blends gray into 1-bit rows by ordered dithering. The threshold table is computed at compile
 * time and exported as DitherMatrix16. Both blend functions read the old bit as 0 or 255, work out
 * a new gray and set the bit when that gray exceeds the threshold at the pixel's position modulo
 * 16.
 */
#include "quelmir/pixfmt/qlm_pixel_blend.h"

namespace ras {

namespace {

// T(x, y) = sum over the four bit planes of 4^(3 - i) * M[y_i][x_i].
constexpr std::uint8_t DitherValue(int x, int y) {
  constexpr int m[2][2] = {{0, 3}, {2, 1}};
  int t = 0;
  // The lowest coordinate bits weigh most (64), which sets neighbours far apart: (0,0) gives 0,
  // (1,0) gives 192 and (1,1) gives 64. Each value from 0 to 255 occurs once.
  for (int i = 0; i < 4; ++i) t += (1 << (2 * (3 - i))) * m[(y >> i) & 1][(x >> i) & 1];
  return static_cast<std::uint8_t>(t);
}

struct DitherTable {
  std::uint8_t v[256];
  constexpr DitherTable() : v() {
    for (int i = 0; i < 256; ++i) v[i] = DitherValue(i & 15, i >> 4);
  }
};

constexpr DitherTable kDither;

}  // namespace

const std::uint8_t DitherMatrix16[256] = {
#define ROW(y)                                                                                    \
  kDither.v[y * 16 + 0], kDither.v[y * 16 + 1], kDither.v[y * 16 + 2], kDither.v[y * 16 + 3],     \
      kDither.v[y * 16 + 4], kDither.v[y * 16 + 5], kDither.v[y * 16 + 6], kDither.v[y * 16 + 7], \
      kDither.v[y * 16 + 8], kDither.v[y * 16 + 9], kDither.v[y * 16 + 10],                       \
      kDither.v[y * 16 + 11], kDither.v[y * 16 + 12], kDither.v[y * 16 + 13],                     \
      kDither.v[y * 16 + 14], kDither.v[y * 16 + 15]
    ROW(0), ROW(1),  ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6), ROW(7), ROW(8),
    ROW(9), ROW(10), ROW(11), ROW(12), ROW(13), ROW(14), ROW(15)
#undef ROW
};

void BlendPix1Bit(std::uint8_t* row, int x, int y, std::uint8_t s, unsigned alpha, unsigned cover,
                  TBlendTripletFunc blend) {
  std::uint8_t& byte = row[x >> 3];
  // The leftmost pixel is the top bit: x = 10 is mask 0x20 of byte 1.
  const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
  int e = 255;
  if (!(byte & bit)) {
    e = 0;
    if (blend) {
      int r, g, b;
      blend(0, 0, 0, s, s, s, &r, &g, &b);
      e = Lum(r, g, b);
    }
  }
  const unsigned a = unsigned(MulByte(int(alpha), int(cover)));
  // Coverage this faint leaves the bit as it was.
  if (a <= 10) return;
  const std::uint8_t v = LerpByte(static_cast<std::uint8_t>(e), s, a);
  // Thresholds reach 255, so without the first test a near-white 250 would still leave black dots.
  // A value of 0 exceeds no threshold and stays black.
  if (v > 245 || v > DitherMatrix16[(y & 15) * 16 + (x & 15)])
    byte |= bit;
  else
    byte &= static_cast<std::uint8_t>(~bit);
}

void BlendCellPix1Bit(std::uint8_t* row, int x, int y, std::uint8_t gray, unsigned weight) {
  std::uint8_t& byte = row[x >> 3];
  const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
  const std::uint32_t d = (byte & bit) ? 255u : 0u;
  // Wraps when gray is below d, but the cast to a byte brings it back: gray 0 at weight 255 over
  // white gives 0. Weight 0 keeps the pixel unchanged.
  const std::uint32_t t = (std::uint32_t(gray) - d) * weight;
  const std::uint8_t v = static_cast<std::uint8_t>(d + ((t + (t >> 8) + 128u) >> 8));
  if (v > 240 || v > DitherMatrix16[(y & 15) * 16 + (x & 15)])
    byte |= bit;
  else
    byte &= static_cast<std::uint8_t>(~bit);
}

}  // namespace ras
