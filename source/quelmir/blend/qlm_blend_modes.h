#pragma once

namespace ras {

// Blend-mode numbers of the programming interface; after bmNormal the modes
// are in alphabetical order.
enum TBlendMode {
  bmNotSet = 0,
  bmNormal,
  bmColor,
  bmColorBurn,
  bmColorDodge,
  bmDarken,
  bmDifference,
  bmExclusion,
  bmHardLight,
  bmHue,
  bmLighten,
  bmLuminosity,
  bmMultiply,
  bmOverlay,
  bmSaturation,
  bmScreen,
  bmSoftLight,
  kBlendModeCount
};

// B(backdrop, source) on 8-bit channel values.
using TBlendChannelFunc = int (*)(int b, int s);
// Backdrop r, g, b, source r, g, b, and the three results.
using TBlendTripletFunc = void (*)(int br, int bg, int bb, int sr, int sg, int sb, int* r, int* g,
                                   int* b);

enum TBlendKind : int {
  BLEND_SEPARABLE = 0,
  BLEND_NON_SEPARABLE = 1,  // bit 0
  BLEND_BLACK_FROM_SOURCE = 2,  // bit 1: CMYK black taken from the source
};

struct TBlendEntry {
  TBlendChannelFunc channel;  // null for the non-separable modes
  TBlendTripletFunc triplet;
  int kind;
};

// Indexed by TBlendMode. Entries 0 and 1 are both Normal; users recognise
// "no blending" by comparing the channel function with BlendNormal.
extern const TBlendEntry BlendFunctionTable[kBlendModeCount];

int BlendNormal(int b, int s);
void BlendNormalTriplet(int br, int bg, int bb, int sr, int sg, int sb, int* r, int* g, int* b);

// x * y / 255 rounded, for 0..255 arguments.
inline int MulByte(int x, int y) {
  const int t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}
// Luminance of an RGB colour as a byte.
inline int Lum(int r, int g, int b) { return (77 * r + 151 * g + 28 * b + 128) >> 8; }

} // namespace ras
