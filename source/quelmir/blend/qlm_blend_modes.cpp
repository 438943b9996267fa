/*
 * Computes blend results on 8-bit channel values in integer arithmetic, reached through
 * BlendFunctionTable. PerChannel turns the one-channel functions of separable modes into triplet
 * functions, while the non-separable modes treat the colour as a whole through SetLum and
 * ScaleSaturation. Those two may push channels outside 0..255 and then shrink the colour towards
 * its luminosity until it fits.
 */
#include "quelmir/blend/qlm_blend_modes.h"

#include <algorithm>
#include <cmath>

namespace ras {

namespace {

int Multiply(int b, int s) { return MulByte(b, s); }
int Screen(int b, int s) { return b + s - MulByte(b, s); }

// Doubled multiply below 128, doubled screen from there on, rounded as in MulByte. With b = 100
// and s = 200, t is 55 * 310 + 128 = 17178, which reduces to 67 and gives 188.
int HardLight(int b, int s) {
  if (s < 128) {
    const int t = 2 * b * s + 128;
    return (t + (t >> 8)) >> 8;
  }
  const int t = (255 - s) * (510 - 2 * b) + 128;
  return 255 - ((t + (t >> 8)) >> 8);
}

int Overlay(int b, int s) { return HardLight(s, b); }
int Darken(int b, int s) { return std::min(b, s); }
int Lighten(int b, int s) { return std::max(b, s); }

int ColorDodge(int b, int s) {
  if (s == 255) return 255;
  return std::min(255, (255 * b) / (255 - s));
}

int ColorBurn(int b, int s) {
  // The dividend is never positive and the division truncates towards zero, so fractions round up:
  // b = 200, s = 100 gives 255 - 140 = 115.
  if (s != 0 && 255 - b < s) return 255 + (255 * b - 65025) / s;
  return 0;
}

int SoftLight(int b, int s) {
  if (s < 128) return b - ((255 - b) * b * (255 - 2 * s)) / 65025;
  const int d = static_cast<int>(std::sqrt(255.0 * b));
  return b + ((d - b) * (2 * s - 255)) / 255;
}

int Difference(int b, int s) { return std::abs(b - s); }

int Exclusion(int b, int s) {
  const int t = 2 * b * s + 128;
  return b + s - ((t + (t >> 8)) >> 8);
}

template <int (*F)(int, int)>
void PerChannel(int br, int bg, int bb, int sr, int sg, int sb, int* r, int* g, int* b) {
  *r = F(br, sr);
  *g = F(bg, sg);
  *b = F(bb, sb);
}

// Bit 8 is set throughout -256..-1 and 256..511, so one test catches both directions, but only for
// values within those limits.
bool OutOfByteRange(int x, int y, int z) { return ((x | y | z) & 0x100) != 0; }

// Moves C to the luminosity of T and pulls overflowing channels back
// towards that luminosity.
void SetLum(int tr, int tg, int tb, int* x, int* y, int* z) {
  const int h = (77 * (tr - *x) + 151 * (tg - *y) + 28 * (tb - *z) + 128) >> 8;
  *x += h;
  *y += h;
  *z += h;
  if (!OutOfByteRange(*x, *y, *z)) return;
  const int l = Lum(tr, tg, tb);
  int m;
  // A positive h can only push channels above 255 and a negative one only below 0, so one end is
  // scaled and the divisor cannot be zero. In Color, source 255, 0, 0 over grey 200 has h = 123;
  // red reaches 378 and the result is 255, 176, 176.
  if (h > 0)
    m = ((255 - l) << 16) / (std::max({*x, *y, *z}) - l);
  else
    m = (l << 16) / (l - std::min({*x, *y, *z}));
  for (int* c : {x, y, z}) *c = l + (((*c - l) * m + 0x8000) >> 16);
}

// Scales deviations from the luminosity u back into 0..255.
void ClipAround(int u, int* x, int* y, int* z) {
  if (!OutOfByteRange(*x, *y, *z)) return;
  const int lo = std::min({*x, *y, *z}), hi = std::max({*x, *y, *z});
  const int e = lo < 0 ? (u << 16) / (u - lo) : 0x10000;
  const int f = hi > 255 ? ((255 - u) << 16) / (hi - u) : 0x10000;
  // The smaller factor brings both ends into range when both overflow.
  const int k = std::min(e, f);
  for (int* c : {x, y, z}) *c = u + (((*c - u) * k + 0x8000) >> 16);
}

void Color(int br, int bg, int bb, int sr, int sg, int sb, int* r, int* g, int* b) {
  *r = sr;
  *g = sg;
  *b = sb;
  SetLum(br, bg, bb, r, g, b);
}

void Luminosity(int br, int bg, int bb, int sr, int sg, int sb, int* r, int* g, int* b) {
  *r = br;
  *g = bg;
  *b = bb;
  SetLum(sr, sg, sb, r, g, b);
}

// Gives (x, y, z) the saturation (max - min) `range` around its luminosity.
void ScaleSaturation(int range, int* x, int* y, int* z) {
  const int lo = std::min({*x, *y, *z}), hi = std::max({*x, *y, *z});
  // Callers must rule out grey first, since hi equal to lo would divide by zero.
  const int t = (range << 16) / (hi - lo);
  const int u = Lum(*x, *y, *z);
  for (int* c : {x, y, z}) *c = u + ((t * (*c - u) + 0x8000) >> 16);
  ClipAround(u, x, y, z);
}

void Saturation(int br, int bg, int bb, int sr, int sg, int sb, int* r, int* g, int* b) {
  *r = br;
  *g = bg;
  *b = bb;
  if (std::min({br, bg, bb}) == std::max({br, bg, bb})) return;
  ScaleSaturation(std::max({sr, sg, sb}) - std::min({sr, sg, sb}), r, g, b);
}

void Hue(int br, int bg, int bb, int sr, int sg, int sb, int* r, int* g, int* b) {
  Color(br, bg, bb, sr, sg, sb, r, g, b);
  // Color has already set the backdrop's luminosity; a grey result has no deviations to scale and
  // stays as it is.
  if (std::min({*r, *g, *b}) == std::max({*r, *g, *b})) return;
  ScaleSaturation(std::max({br, bg, bb}) - std::min({br, bg, bb}), r, g, b);
}

} // namespace

int BlendNormal(int, int s) { return s; }

void BlendNormalTriplet(int, int, int, int sr, int sg, int sb, int* r, int* g, int* b) {
  *r = sr;
  *g = sg;
  *b = sb;
}

// The order must follow TBlendMode. Where the channel function is null, callers have to use the
// triplet.
const TBlendEntry BlendFunctionTable[kBlendModeCount] = {
    {BlendNormal, BlendNormalTriplet, BLEND_SEPARABLE},
    {BlendNormal, BlendNormalTriplet, BLEND_SEPARABLE},
    {nullptr, Color, BLEND_NON_SEPARABLE},
    {ColorBurn, PerChannel<ColorBurn>, BLEND_SEPARABLE},
    {ColorDodge, PerChannel<ColorDodge>, BLEND_SEPARABLE},
    {Darken, PerChannel<Darken>, BLEND_SEPARABLE},
    {Difference, PerChannel<Difference>, BLEND_SEPARABLE},
    {Exclusion, PerChannel<Exclusion>, BLEND_SEPARABLE},
    {HardLight, PerChannel<HardLight>, BLEND_SEPARABLE},
    {nullptr, Hue, BLEND_NON_SEPARABLE},
    {Lighten, PerChannel<Lighten>, BLEND_SEPARABLE},
    {nullptr, Luminosity, BLEND_NON_SEPARABLE | BLEND_BLACK_FROM_SOURCE},
    {Multiply, PerChannel<Multiply>, BLEND_SEPARABLE},
    {Overlay, PerChannel<Overlay>, BLEND_SEPARABLE},
    {nullptr, Saturation, BLEND_NON_SEPARABLE},
    {Screen, PerChannel<Screen>, BLEND_SEPARABLE},
    {SoftLight, PerChannel<SoftLight>, BLEND_SEPARABLE},
};

} // namespace ras
