/*
 * Gives raster tests a small page to draw on and turns the drawn bytes into plain lists of
 * samples. Target allocates and clears the rows, links path, curves, strokes and dashes into one
 * pipeline, creates the rasterizer over them and starts the page. A test then adds vertices to
 * path, draws through r and reads the rows back, directly or through Flatten. BlockMeans and
 * Compare work on such lists and know nothing of pixel formats.
 */
#pragma once
// A rasterizer over its own output rows, with the renderer-side pieces a
// rasterizer is handed (abort flag, dirty rectangle, clip polygons, the
// current path and its stroke pipelines).

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "quelmir/raster/qlm_rasterizer.h"

namespace raster_test {

// A 1-bit row is rounded up to whole bytes, so 20 pixels take (20 + 7) / 8 = 3; other formats take
// one byte per channel.
inline int BytesPerRow(int format, int width) {
  return format == ras::pxf1Bit ? (width + 7) / 8 : width * ras::ChannelCount(format);
}

// Member order matters: each converter is built from one declared above it, and r comes after the
// pieces whose addresses it receives, so it is destroyed before them.
struct Target {
  ras::CRasterBuffer out;
  std::atomic<std::int32_t> abort_flag{0};
  // Stored as min x, min y, max x, max y and started inside out, so that the first box merged in
  // replaces all four values.
  std::int32_t dirty[4] = {INT_MAX, INT_MAX, INT_MIN + 1, INT_MIN + 1};
  ras::CClipPolygons polygons;
  ras::CPathStorage path;
  ras::CCurveConverter curves{&path};
  ras::CStrokeConverter stroke{curves};
  ras::CDashConverter dash{curves};
  ras::CDashedStrokeConverter dashed{dash};
  std::unique_ptr<ras::IRasterizer> r;
  int format;

  // Rows cleared to fill (every byte), page started.
  Target(int pixel_format, int width, int height, std::uint8_t fill = 0xFF) : format(pixel_format) {
    out.Init(std::uint32_t(width), std::uint32_t(height), BytesPerRow(pixel_format, width), true);
    // The same byte means different paper by format: 0xFF is white in gray and RGB but full ink in
    // CMYK, and 0 is transparent where there is alpha.
    std::memset(out.Data(), fill,
                std::size_t(BytesPerRow(pixel_format, width)) * std::size_t(height));
    ras::TRasterizerSetup setup;
    setup.abort_flag = &abort_flag;
    setup.output = &out;
    setup.dirty_rect = dirty;
    setup.clip_polygons = &polygons;
    setup.stroke = &stroke;
    setup.dashed_stroke = &dashed;
    setup.dashes = &dash;
    r = ras::CreateRasterizer(pixel_format, setup);
    r->BeginPage(0);
    r->SetBackground(fill == 0xFF);
  }

  void SetLineWidth(double w) {
    ras::CStrokeGenerator& g = stroke.Generator();
    // The generator takes half the line width: a width of 4 stores 2, and the line reaches 2
    // pixels to either side of the path.
    g.m_Width = g.m_WidthX = g.m_WidthY = w / 2;
    g.m_WidthEps = g.m_Width / 1024;
  }

  // Not for pxf1Bit, where eight pixels share a byte; White1Bit reads those.
  const std::uint8_t* Pixel(int x, int y) const {
    return out.Row(std::uint32_t(y)) + std::size_t(x) * std::size_t(ras::ChannelCount(format));
  }
  bool White1Bit(int x, int y) const {
    // The leftmost pixel is the top bit and a set bit is white: x = 10 reads byte 1 with mask
    // 0x20.
    return out.Row(std::uint32_t(y))[x >> 3] & (0x80 >> (x & 7));
  }
};

// The pixels of the target as the reference colour space sees them:
// gray, RGB or CMYK, alpha composited over the page's white.
inline std::vector<int> Flatten(const Target& t) {
  const int w = int(t.out.Width()), h = int(t.out.Height());
  const int family = ras::ColorFamilyOf(t.format);
  std::vector<int> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (t.format == ras::pxf1Bit) {
        out.push_back(t.White1Bit(x, y) ? 255 : 0);
        continue;
      }
      const std::uint8_t* p = t.Pixel(x, y);
      // An alpha of 255 lets formats without alpha pass through the compositing below unchanged.
      int c[4] = {0, 0, 0, 0}, a = 255;
      switch (t.format) {
        case ras::pxfGray:
          c[0] = p[0];
          break;
        case ras::pxfGrayA:
          c[0] = p[0], a = p[1];
          break;
        case ras::pxfRGB:
          c[0] = p[0], c[1] = p[1], c[2] = p[2];
          break;
        case ras::pxfBGR:
          c[0] = p[2], c[1] = p[1], c[2] = p[0];
          break;
        case ras::pxfRGBA:
          c[0] = p[0], c[1] = p[1], c[2] = p[2], a = p[3];
          break;
        case ras::pxfBGRA:
          c[0] = p[2], c[1] = p[1], c[2] = p[0], a = p[3];
          break;
        case ras::pxfARGB:
          a = p[0], c[0] = p[1], c[1] = p[2], c[2] = p[3];
          break;
        case ras::pxfABGR:
          a = p[0], c[0] = p[3], c[1] = p[2], c[2] = p[1];
          break;
        case ras::pxfCMYK:
          std::copy(p, p + 4, c);
          break;
        default:
          // Reached by the format with five channels, CMYK followed by alpha.
          std::copy(p, p + 4, c), a = p[4];
          break;
      }
      const int n = family == ras::FAMILY_GRAY ? 1 : family == ras::FAMILY_RGB ? 3 : 4;
      const int paper = family == ras::FAMILY_CMYK ? 0 : 255;
      // Paper is 255 in gray and RGB but 0 in CMYK, where no ink is white. Adding 127 rounds to
      // nearest: gray 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177.
      for (int i = 0; i < n; ++i) out.push_back((c[i] * a + paper * (255 - a) + 127) / 255);
    }
  return out;
}

// Expects one sample per pixel. Columns and rows that do not fill a whole block are left out, so a
// 20 x 10 page gives two means.
inline std::vector<int> BlockMeans(const std::vector<int>& gray, int w, int h) {
  std::vector<int> out;
  for (int by = 0; by + 8 <= h; by += 8)
    for (int bx = 0; bx + 8 <= w; bx += 8) {
      int sum = 0;
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x)
          sum += gray[std::size_t(y) * std::size_t(w) + std::size_t(x)];
      // Adding 32 rounds to nearest: a block with half its pixels white sums to 8160 and gives
      // 128.
      out.push_back((sum + 32) / 64);
    }
  return out;
}

// Peak signal-to-noise ratio of two equally long sample lists (dB), and
// how many samples differ by more than far.
struct TDifference {
  double psnr = 0;
  std::size_t far_off = 0;
};

inline TDifference Compare(const std::vector<int>& ours, const std::vector<int>& theirs, int far) {
  TDifference d;
  double squared = 0;
  for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
    const int e = ours[i] - theirs[i];
    squared += double(e) * e;
    d.far_off += std::abs(e) > far;
  }
  const double mean = ours.empty() ? 0 : squared / double(ours.size());
  // The floor of 1e-9 keeps the logarithm finite when nothing differs; identical lists score about
  // 138 dB.
  d.psnr = 10 * std::log10(255.0 * 255.0 / std::max(mean, 1e-9));
  return d;
}

}  // namespace raster_test
