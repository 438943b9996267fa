#include "quelmir/pixfmt/qlm_layer_compositing.h"

#include <algorithm>
#include <cstdlib>

#include "quelmir/blend/qlm_blend_modes.h"
#include "quelmir/pixfmt/qlm_pixel_blend.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"

namespace ras {

namespace {

std::uint8_t R255(unsigned s) { return static_cast<std::uint8_t>(Round255(s)); }

// Channel layout of a parent format and of its layer.
struct TLayout {
  int family;
  int parent_bytes;  // 0 for 1-bit
  int parent_alpha;  // -1: opaque
  int pos[4];        // colour channels in the parent (and in an RGB-family layer)
  int layer_bytes;
  int layer_alpha;
  int layer_pos[4];
};

bool LayoutOf(int format, TLayout* l) {
  switch (format) {
    case pxf1Bit:
      *l = {FAMILY_GRAY, 0, -1, {0}, 2, 1, {0}};
      return true;
    case pxfGray:
      *l = {FAMILY_GRAY, 1, -1, {0}, 2, 1, {0}};
      return true;
    case pxfGrayA:
      *l = {FAMILY_GRAY, 2, 1, {0}, 2, 1, {0}};
      return true;
    case pxfRGB:
      *l = {FAMILY_RGB, 3, -1, {0, 1, 2}, 4, 3, {0, 1, 2}};
      return true;
    case pxfBGR:
      *l = {FAMILY_RGB, 3, -1, {2, 1, 0}, 4, 3, {2, 1, 0}};
      return true;
    case pxfRGBA:
      *l = {FAMILY_RGB, 4, 3, {0, 1, 2}, 4, 3, {0, 1, 2}};
      return true;
    case pxfBGRA:
      *l = {FAMILY_RGB, 4, 3, {2, 1, 0}, 4, 3, {2, 1, 0}};
      return true;
    case pxfARGB:
      *l = {FAMILY_RGB, 4, 0, {1, 2, 3}, 4, 0, {1, 2, 3}};
      return true;
    case pxfABGR:
      *l = {FAMILY_RGB, 4, 0, {3, 2, 1}, 4, 0, {3, 2, 1}};
      return true;
    case pxfCMYK:
      *l = {FAMILY_CMYK, 4, -1, {0, 1, 2, 3}, 5, 4, {0, 1, 2, 3}};
      return true;
    case pxfCMYKA:
      *l = {FAMILY_CMYK, 5, 4, {0, 1, 2, 3}, 5, 4, {0, 1, 2, 3}};
      return true;
    default:
      return false;
  }
}

struct TMode {
  const TBlendEntry* e = nullptr;  // null: Normal
  bool separable() const { return !(e->kind & BLEND_NON_SEPARABLE); }
  bool black_from_source() const { return e->kind & BLEND_BLACK_FROM_SOURCE; }
};

// The blended colour of backdrop b and layer colour l (n colour channels),
// CMYK on complements; the mixing with alpha is the caller's.
void Blend(const TMode& m, int family, const int* b, const int* l, int* out) {
  int r, g, bl;
  if (family == FAMILY_GRAY) {
    m.e->triplet(b[0], b[0], b[0], l[0], l[0], l[0], &r, &g, &bl);
    out[0] = Lum(r, g, bl);
  } else if (family == FAMILY_RGB) {
    m.e->triplet(b[0], b[1], b[2], l[0], l[1], l[2], out, out + 1, out + 2);
  } else if (m.separable()) {
    for (int i = 0; i < 4; ++i) out[i] = 255 - m.e->channel(255 - b[i], 255 - l[i]);
  } else {
    m.e->triplet(255 - b[0], 255 - b[1], 255 - b[2], 255 - l[0], 255 - l[1], 255 - l[2], &r, &g,
                 &bl);
    out[0] = 255 - r, out[1] = 255 - g, out[2] = 255 - bl;
    out[3] = -1;  // black: the caller's rule
  }
}

}  // namespace

void CompositeLayer(const TLayerComposite& c) {
  TLayout lay;
  if (c.alpha == 0 || !c.parent || !c.layer || !LayoutOf(c.parent_format, &lay)) return;
  TMode mode;
  if (c.blend_mode > bmNormal && c.blend_mode < kBlendModeCount)
    mode.e = &BlendFunctionTable[c.blend_mode];
  const int n = lay.family == FAMILY_GRAY ? 1 : lay.family == FAMILY_RGB ? 3 : 4;
  const int width = int(c.layer->Width()), height = int(c.layer->Height());
  const int pw = int(c.parent->Width()), ph = int(c.parent->Height());
  // Columns of the layer that land inside the parent.
  const int x0 = std::max(0, -c.origin_x), x1 = std::min(width, pw - c.origin_x);
  const std::uint32_t key8 = c.background & 0xFF, key32 = c.background >> 24;
  for (int r = 0; r < height; ++r) {
    if (c.abort_flag && *c.abort_flag) return;
    const int py = c.origin_y + r;
    if (py < 0 || py >= ph || x0 >= x1) continue;
    const std::uint8_t* lrow = c.layer->Row(std::uint32_t(r));
    std::uint8_t* prow = c.parent->Row(std::uint32_t(py));
    const std::uint8_t* mask = c.soft_mask ? c.soft_mask[py] : nullptr;
    // The backdrop: the layer's copy row for row, the renderer's knockout
    // backdrop at parent coordinates, or the parent itself.
    const std::uint8_t* brow = nullptr;
    int bsize = lay.parent_bytes, bx0 = c.origin_x;
    if (c.backdrop_copy && r < int(c.backdrop_copy->Height()) && c.backdrop_copy->Width()) {
      brow = c.backdrop_copy->Row(std::uint32_t(r));
      bsize = lay.parent_alpha < 0
                  ? std::abs(c.backdrop_copy->Stride()) / int(c.backdrop_copy->Width())
                  : lay.layer_bytes;
      bx0 = 0;
      // A copy too small for the layer's pixels is not read at all.
      if (bsize < std::max(lay.parent_bytes, 1) || int(c.backdrop_copy->Width()) < x1) {
        brow = nullptr;
        bsize = lay.parent_bytes;
        bx0 = c.origin_x;
      }
    } else if (c.knockout_backdrop && py < int(c.knockout_backdrop->Height()) &&
               int(c.knockout_backdrop->Width()) >= c.origin_x + x1 &&
               std::abs(c.knockout_backdrop->Stride()) >=
                   int(c.knockout_backdrop->Width()) * lay.parent_bytes) {
      brow = c.knockout_backdrop->Row(std::uint32_t(py));
    }
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* lp = lrow + std::size_t(x) * std::size_t(lay.layer_bytes);
      const unsigned al = lp[lay.layer_alpha];
      const int a = mask ? MulByte(MulByte(mask[c.origin_x + x], c.alpha), int(al))
                         : MulByte(int(al), c.alpha);
      if (a == 0) continue;
      const int px = c.origin_x + x;
      int L[4] = {0, 0, 0, 0};
      for (int i = 0; i < n; ++i) L[i] = lp[lay.layer_pos[i]];

      if (c.parent_format == pxf1Bit) {
        std::uint8_t& byte = prow[px >> 3];
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (px & 7));
        // A backdrop copy of a 1-bit parent holds one byte per pixel.
        const bool white = brow == nullptr ? (byte & bit) != 0
                           : bx0 == 0      ? brow[x] >= 128
                                           : (brow[px >> 3] & bit) != 0;
        unsigned v;
        if (white) {
          v = Round255(unsigned(255 - a) * 255u + unsigned(a) * unsigned(L[0]));
        } else if (mode.e) {
          int e[4];
          const int zero[4] = {0, 0, 0, 0};
          Blend(mode, FAMILY_GRAY, zero, L, e);
          v = unsigned(MulByte(a, e[0]));
        } else {
          v = unsigned(MulByte(a, L[0]));
        }
        if (v > 240 || v > DitherMatrix16[(py & 15) * 16 + (px & 15)])
          byte |= bit;
        else
          byte &= static_cast<std::uint8_t>(~bit);
        continue;
      }

      std::uint8_t* pp = prow + std::size_t(px) * std::size_t(lay.parent_bytes);
      const std::uint8_t* bp = brow ? brow + std::size_t(bx0 + x) * std::size_t(bsize) : pp;
      int B[4] = {0, 0, 0, 0};
      for (int i = 0; i < n; ++i) B[i] = bp[lay.pos[i]];

      // The group's own colour comes out of a layer that holds the
      // backdrop: C = Cn + (Cn - C0) (1 / alpha - 1), the parent still
      // holding C0.
      if (c.backdrop_in_layer && al < 255)
        for (int i = 0; i < n; ++i) {
          const int v = L[i] + ((L[i] - B[i]) * int(255 - al) + (L[i] >= B[i] ? int(al) / 2 : -int(al) / 2)) / int(al);
          L[i] = std::clamp(v, 0, 255);
        }

      if (lay.parent_alpha < 0 || c.parent_backdrop_in_layer) {
        // Opaque parents: mix the (blended) colour over the backdrop.
        int M[4] = {L[0], L[1], L[2], L[3]};
        if (mode.e) {
          Blend(mode, lay.family, B, L, M);
          if (lay.family == FAMILY_CMYK && M[3] < 0) M[3] = mode.black_from_source() ? L[3] : B[3];
        }
        for (int i = 0; i < n; ++i)
          pp[lay.pos[i]] = R255(unsigned(255 - a) * unsigned(B[i]) + unsigned(a) * unsigned(M[i]));
        if (lay.parent_alpha >= 0) {
          const int Ab = bp[lay.parent_alpha];
          pp[lay.parent_alpha] = static_cast<std::uint8_t>(a + Ab - MulByte(a, Ab));
        }
        continue;
      }

      // Parents with alpha.
      const int Ab = bp[lay.parent_alpha];
      int M[4] = {L[0], L[1], L[2], L[3]};
      if (mode.e) {
        bool all_key = true;
        for (int i = 0; i < n; ++i)
          all_key &= unsigned(B[i]) == (lay.family == FAMILY_CMYK ? key32 : key8);
        if (!(Ab == 0 && all_key)) {
          if (lay.family == FAMILY_GRAY) {
            if (unsigned(B[0]) == key8) B[0] = 255;
            Blend(mode, FAMILY_GRAY, B, L, M);
          } else {
            // A painted pixel that still holds the key colour counts as white.
            // Only this pixel's blend sees the white: a saved backdrop stays
            // as it was for the group's later elements, and the parent pixel
            // receives the result below anyway.
            if (lay.family == FAMILY_RGB && all_key) B[0] = B[1] = B[2] = 255;
            const int w = Ab == 0 ? 255 : Ab;
            int e[4];
            Blend(mode, lay.family, B, L, e);
            for (int i = 0; i < n; ++i) {
              if (i == 3 && e[3] < 0) {
                M[3] =
                    mode.black_from_source()
                        ? L[3]
                        : R255(unsigned(w) * unsigned(B[3]) + unsigned(255 - w) * unsigned(L[3]));
                continue;
              }
              M[i] = R255(unsigned(w) * unsigned(e[i]) + unsigned(255 - w) * unsigned(L[i]));
            }
          }
        }
      }
      const unsigned A = unsigned(a + Ab - MulByte(a, Ab));
      for (int i = 0; i < n; ++i)
        pp[lay.pos[i]] = static_cast<std::uint8_t>(
            (unsigned(M[i]) * unsigned(a) + unsigned(B[i]) * (A - unsigned(a))) / A);
      pp[lay.parent_alpha] = static_cast<std::uint8_t>(A);
    }
  }
}

}  // namespace ras
