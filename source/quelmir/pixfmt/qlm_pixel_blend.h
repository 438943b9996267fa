#pragma once

#include <cstdint>

#include "quelmir/blend/qlm_blend_modes.h"

namespace ras {

// Nearest integer to s / 255 for a sum of byte products whose weights add
// up to 255; 255 behaves as 1 exactly.
inline unsigned Round255(unsigned s) {
  const unsigned t = s + 128;
  return (t + (t >> 8)) >> 8;
}

// p + (c - p) * alpha / 255 rounded, in unsigned 32-bit arithmetic kept
// modulo 256: the interpolation of the opaque layouts.
inline std::uint8_t LerpByte(std::uint8_t p, std::uint8_t c, unsigned alpha) {
  const std::uint32_t t = (std::uint32_t(c) - std::uint32_t(p)) * alpha + 128u;
  return static_cast<std::uint8_t>(p + ((t + (t >> 8)) >> 8));
}

// Opaque layouts: every colour channel (count channels at the given
// positions) moves towards the source by mul(alpha, cover). Inline: the
// span renderers call it once per pixel.
[[gnu::always_inline]] inline void BlendPixLerp(std::uint8_t* p, const int* pos, int count, const std::uint8_t* src,
                                              unsigned alpha, unsigned cover) {
  const unsigned a = unsigned(MulByte(int(alpha), int(cover)));
  if (a == 0) return;
  for (int i = 0; i < count; ++i) p[pos[i]] = LerpByte(p[pos[i]], src[i], a);
}

// Layouts with alpha: colour channels are not premultiplied and the alpha
// accumulates; pixel alpha 0 counts as black.
[[gnu::always_inline]] inline void BlendPixPlain(std::uint8_t* p, const int* pos, int count, int alpha_pos,
                                               const std::uint8_t* src, unsigned alpha, unsigned cover) {
  const std::uint32_t a = std::uint32_t(MulByte(int(alpha), int(cover)));
  if (a == 0) return;
  const std::uint32_t da = p[alpha_pos];
  if (da == 0)
    for (int i = 0; i < count; ++i) p[pos[i]] = 0;
  const std::uint32_t d = 256 * (da + a) - da * (a + 1);  // never 0 while a > 0
  for (int i = 0; i < count; ++i) {
    const std::uint32_t c = src[i], pc = p[pos[i]];
    p[pos[i]] = static_cast<std::uint8_t>((a * (256 * c - pc * da) + 256 * pc * da) / d);
  }
  p[alpha_pos] = static_cast<std::uint8_t>(d >> 8);
}

// 16 x 16 ordered-dither (Bayer) thresholds, indexed (y % 16) * 16 + x % 16.
extern const std::uint8_t DitherMatrix16[256];

// One pixel of a 1-bit row (bit set = white): source gray s with alpha,
// blended over white or black, then thresholded with the ordered dither.
void BlendPix1Bit(std::uint8_t* row, int x, int y, std::uint8_t s, unsigned alpha, unsigned cover,
                  TBlendTripletFunc blend);

// One pixel of a cached pattern cell onto a 1-bit row: the cell's gray moves
// the pixel's black or white by weight (0..255) and the result is
// thresholded. Unlike painted shapes, no weight is too small to count and
// anything above 240 is white.
void BlendCellPix1Bit(std::uint8_t* row, int x, int y, std::uint8_t gray, unsigned weight);

}  // namespace ras
