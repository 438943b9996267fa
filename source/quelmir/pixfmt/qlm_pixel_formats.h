#pragma once

#include <cstddef>
#include <cstdint>

#include "quelmir/blend/qlm_blend_modes.h"
#include "quelmir/buffer/qlm_raster_buffer.h"
#include "quelmir/clip/qlm_clip_mask.h"
#include "quelmir/pixfmt/qlm_pixel_blend.h"

namespace ras {

// Pixel-format numbers of the programming interface.
enum TPixelFormat {
  pxf1Bit = 0,
  pxfGray,
  pxfRGB,
  pxfBGR,
  pxfRGBA,
  pxfBGRA,
  pxfARGB,
  pxfABGR,
  pxfGrayA,
  pxfCMYK,
  pxfCMYKA,
  kPixelFormatCount
};

// Colour families: how a packed colour word is laid out.
enum TColorFamily { FAMILY_RGB = 0, FAMILY_CMYK = 1, FAMILY_GRAY = 2 };

extern const int PixelChannelCounts[kPixelFormatCount];
int ChannelCount(int format);
int ColorFamilyOf(int format);

// A solid colour in the channel order of its family (gray; r, g, b; c, m,
// y, k) with its alpha.
struct TSolidColor {
  std::uint8_t c[4] = {0, 0, 0, 0};
  std::uint8_t alpha = 255;
};

// Splits a packed colour word of a family into a colour record.
TSolidColor UnpackColor(int family, std::uint32_t packed, std::uint8_t alpha);

// What every pixel format holds beside its layout: the output rows, the
// clip mask in force (null: none), the stored clip coverage it points to
// when a clip path applies, the soft-mask rows (one byte per output pixel,
// null: none), the installed blend functions (null: Normal) and the value
// of a never-painted pixel of the layouts with alpha.
struct CPixelFormatState {
  CRasterBuffer* out = nullptr;
  const CClipMask* clip_mask = nullptr;
  CClipMask* stored_clip = nullptr;
  std::uint8_t* const* soft_mask = nullptr;
  TBlendTripletFunc triplet = nullptr;
  TBlendChannelFunc channel = nullptr;
  int kind = 0;
  std::uint32_t background = 0;
  // The layer of a non-isolated group over an opaque parent: its colours
  // start as the backdrop and are painted as on the opaque parent, while
  // its alpha gathers only what the group painted (the group's alpha).
  bool backdrop_colors = false;

  std::uint8_t* Row(int y) const { return out->Row(static_cast<std::uint32_t>(y)); }
};

// One byte-aligned pixel layout: Bytes per pixel, the alpha byte at
// AlphaPos (-1: opaque) and the colour channels of the family at P0..P3.
// Blending applies the blend mode unless the pixel was never painted, then
// interpolates (opaque) or accumulates alpha (with alpha).
template <int Format, int Family, int Bytes, int AlphaPos, int P0, int P1 = 0, int P2 = 0,
          int P3 = 0>
class CPixelFormat : public CPixelFormatState {
 public:
  static constexpr int kFormat = Format;
  static constexpr int kFamily = Family;
  static constexpr int kBytes = Bytes;
  static constexpr int kColors = Family == FAMILY_GRAY ? 1 : Family == FAMILY_RGB ? 3 : 4;

  void BlendPixel(int x, int y, const TSolidColor& src, unsigned cover) {
    BlendPixWithMode(Row(y) + x * Bytes, src, cover);
  }

  // One row of len pixels from x with a cover byte each. An opaque colour
  // at full cover without a blend mode replaces the pixel: the blend would
  // give the same bytes.
  void BlendSpan(int x, int y, int len, const std::uint8_t* covers, const TSolidColor& src) {
    if (src.alpha == 0) return;
    std::uint8_t* p = Row(y) + std::ptrdiff_t(x) * Bytes;
    if (triplet) {
      for (int i = 0; i < len; ++i, p += Bytes)
        if (covers[i]) BlendPixWithMode(p, src, covers[i]);
      return;
    }
    // Normal mode: the blend is the plain mix, kept inline.
    const bool opaque = src.alpha == 255;
    for (int i = 0; i < len; ++i, p += Bytes) {
      const unsigned cover = covers[i];
      if (opaque && cover == 255)
        Replace(p, src.c);
      else if (cover)
        Plain(p, src.c, src.alpha, cover);
    }
  }

  void BlendPixWithMode(std::uint8_t* p, const TSolidColor& src, unsigned cover) {
    if (src.alpha == 0) return;
    if (!triplet || NeverPainted(p)) {
      Plain(p, src.c, src.alpha, cover);
      return;
    }
    std::uint8_t e[4];
    Blended(p, src.c, e);
    Plain(p, e, src.alpha, cover);
  }

  void Plain(std::uint8_t* p, const std::uint8_t* c, unsigned alpha, unsigned cover) {
    static constexpr int pos[4] = {P0, P1, P2, P3};
    if constexpr (AlphaPos < 0) {
      BlendPixLerp(p, pos, kColors, c, alpha, cover);
    } else if (backdrop_colors) {
      const int a = MulByte(int(alpha), int(cover));
      const int da = p[AlphaPos];
      BlendPixLerp(p, pos, kColors, c, alpha, cover);
      p[AlphaPos] = static_cast<std::uint8_t>(da + a - MulByte(da, a));
    } else {
      BlendPixPlain(p, pos, kColors, AlphaPos, c, alpha, cover);
    }
  }

 private:
  void Replace(std::uint8_t* p, const std::uint8_t* c) {
    p[P0] = c[0];
    if constexpr (kColors > 1) p[P1] = c[1], p[P2] = c[2];
    if constexpr (kColors > 3) p[P3] = c[3];
    if constexpr (AlphaPos >= 0) p[AlphaPos] = 255;
  }

  bool NeverPainted(const std::uint8_t* p) const {
    if constexpr (AlphaPos >= 0) {
      // A backdrop layer holds the parent's colours: paper as the parent
      // counts it.
      if (backdrop_colors) {
        if constexpr (Family == FAMILY_GRAY) return p[P0] == (background & 0xFF);
        if constexpr (Family == FAMILY_RGB)
          return (std::uint32_t(p[P0]) << 16 | std::uint32_t(p[P1]) << 8 | p[P2]) == background;
        if constexpr (Family == FAMILY_CMYK) return (p[P0] | p[P1] | p[P2] | p[P3]) == 0;
      }
    }
    if constexpr (Family == FAMILY_GRAY) {
      if constexpr (AlphaPos < 0)
        return p[P0] == 255;
      // On rows cleared to zero every transparent pixel is unpainted,
      // whatever gray a layer left in it; on white rows a transparent
      // white pixel is too, like the RGB formats' paper.
      else
        return p[AlphaPos] == 0 && ((background & 0xFF) == 0 || p[P0] == (background & 0xFF));
    } else if constexpr (Family == FAMILY_RGB) {
      if constexpr (AlphaPos < 0)
        return p[P0] == 255 && p[P1] == 255 && p[P2] == 255;
      else
        return p[AlphaPos] == 0 &&
               (std::uint32_t(p[P0]) << 16 | std::uint32_t(p[P1]) << 8 | p[P2]) == background;
    } else {
      // A pixel counts as never painted while it shows the paper: the
      // gray and RGB formats key on white, and white paper in CMYK is no
      // ink at all, all zeros (mutool draws blend modes over CMYK paper
      // the same way). All-ones is full black: keyed on it, every black
      // pixel would take the source colour unblended, where a blend mode
      // must darken into it like into any other backdrop.
      if constexpr (AlphaPos < 0)
        return (p[P0] | p[P1] | p[P2] | p[P3]) == 0;
      else
        return p[AlphaPos] == 0 && (std::uint32_t(p[P0]) << 24 | std::uint32_t(p[P1]) << 16 |
                                    std::uint32_t(p[P2]) << 8 | p[P3]) == background;
    }
  }

  void Blended(const std::uint8_t* p, const std::uint8_t* s, std::uint8_t* e) const {
    int r, g, b;
    if constexpr (Family == FAMILY_GRAY) {
      triplet(p[P0], p[P0], p[P0], s[0], s[0], s[0], &r, &g, &b);
      e[0] = static_cast<std::uint8_t>(Lum(r, g, b));
    } else if constexpr (Family == FAMILY_RGB) {
      triplet(p[P0], p[P1], p[P2], s[0], s[1], s[2], &r, &g, &b);
      e[0] = static_cast<std::uint8_t>(r);
      e[1] = static_cast<std::uint8_t>(g);
      e[2] = static_cast<std::uint8_t>(b);
    } else {
      // Ink blends as the complementary additive colour.
      const int pc[4] = {p[P0], p[P1], p[P2], p[P3]};
      if (!(kind & BLEND_NON_SEPARABLE)) {
        for (int i = 0; i < 4; ++i)
          e[i] = static_cast<std::uint8_t>(255 - channel(255 - pc[i], 255 - s[i]));
        return;
      }
      triplet(255 - pc[0], 255 - pc[1], 255 - pc[2], 255 - s[0], 255 - s[1], 255 - s[2], &r, &g,
              &b);
      e[0] = static_cast<std::uint8_t>(255 - r);
      e[1] = static_cast<std::uint8_t>(255 - g);
      e[2] = static_cast<std::uint8_t>(255 - b);
      e[3] = static_cast<std::uint8_t>((kind & BLEND_BLACK_FROM_SOURCE) ? s[3] : pc[3]);
    }
  }
};

// 8 pixels per byte, most significant bit first, bit set = white; painted
// by threshold and ordered dither.
class CPixelFormat1Bit : public CPixelFormatState {
 public:
  static constexpr int kFormat = pxf1Bit;
  static constexpr int kFamily = FAMILY_GRAY;

  void BlendPixel(int x, int y, const TSolidColor& src, unsigned cover) {
    BlendPix1Bit(Row(y), x, y, src.c[0], src.alpha, cover, triplet);
  }
  void BlendSpan(int x, int y, int len, const std::uint8_t* covers, const TSolidColor& src) {
    std::uint8_t* row = Row(y);
    for (int i = 0; i < len; ++i)
      if (covers[i]) BlendPix1Bit(row, x + i, y, src.c[0], src.alpha, covers[i], triplet);
  }
};

using CPixFmtGray = CPixelFormat<pxfGray, FAMILY_GRAY, 1, -1, 0>;
using CPixFmtRGB = CPixelFormat<pxfRGB, FAMILY_RGB, 3, -1, 0, 1, 2>;
using CPixFmtBGR = CPixelFormat<pxfBGR, FAMILY_RGB, 3, -1, 2, 1, 0>;
using CPixFmtRGBA = CPixelFormat<pxfRGBA, FAMILY_RGB, 4, 3, 0, 1, 2>;
using CPixFmtBGRA = CPixelFormat<pxfBGRA, FAMILY_RGB, 4, 3, 2, 1, 0>;
using CPixFmtARGB = CPixelFormat<pxfARGB, FAMILY_RGB, 4, 0, 1, 2, 3>;
using CPixFmtABGR = CPixelFormat<pxfABGR, FAMILY_RGB, 4, 0, 3, 2, 1>;
using CPixFmtGrayA = CPixelFormat<pxfGrayA, FAMILY_GRAY, 2, 1, 0>;
using CPixFmtCMYK = CPixelFormat<pxfCMYK, FAMILY_CMYK, 4, -1, 0, 1, 2, 3>;
using CPixFmtCMYKA = CPixelFormat<pxfCMYKA, FAMILY_CMYK, 5, 4, 0, 1, 2, 3>;

}  // namespace ras
