#pragma once
// Pictures of one drawing made by two renderers, brought to one frame and
// compared: each is cut to the box of its ink (the renderers place and
// scale a metafile differently on their pages), resampled to the same
// size, softened by a small blur (anti-aliasing and font hinting differ)
// and scored by the peak signal-to-noise ratio over the three channels.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "rendered_page.h"

namespace reference_picture {

struct Picture {
  int width = 0, height = 0;
  std::vector<float> rgb;  // width x height x 3, 0..255
  float At(int x, int y, int c) const { return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]; }
};

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// The box of the pixels that differ visibly from white.
inline Box InkBox(const rendered_page::Raster& r) {
  Box b{r.width, r.height, 0, 0};
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * r.width + x) * 3;
      const int v = std::min({static_cast<unsigned char>(r.data[i]), static_cast<unsigned char>(r.data[i + 1]),
                              static_cast<unsigned char>(r.data[i + 2])});
      if (v < 225) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
    }
  return b;
}

// The box of the raster resampled by area averaging to width x height.
inline Picture Resample(const rendered_page::Raster& r, const Box& box, int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgb.assign(static_cast<std::size_t>(width) * height * 3, 255.f);
  const double sx = static_cast<double>(box.x1 - box.x0) / width, sy = static_cast<double>(box.y1 - box.y0) / height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double fx0 = box.x0 + x * sx, fx1 = fx0 + sx, fy0 = box.y0 + y * sy, fy1 = fy0 + sy;
      double sum[3] = {0, 0, 0}, weight = 0;
      for (int py = static_cast<int>(fy0); py < static_cast<int>(std::ceil(fy1)) && py < r.height; ++py)
        for (int px = static_cast<int>(fx0); px < static_cast<int>(std::ceil(fx1)) && px < r.width; ++px) {
          const double w = (std::min<double>(px + 1, fx1) - std::max<double>(px, fx0)) *
                           (std::min<double>(py + 1, fy1) - std::max<double>(py, fy0));
          if (w <= 0) continue;
          const std::size_t i = (static_cast<std::size_t>(py) * r.width + px) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += w * static_cast<unsigned char>(r.data[i + c]);
          weight += w;
        }
      if (weight > 0)
        for (int c = 0; c < 3; ++c) p.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] = sum[c] / weight;
    }
  return p;
}

// A box blur of the given radius (edges repeat).
inline Picture Blur(const Picture& in, int radius) {
  Picture out = in;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        int n = 0;
        for (int dy = -radius; dy <= radius; ++dy)
          for (int dx = -radius; dx <= radius; ++dx) {
            const int xx = std::clamp(x + dx, 0, in.width - 1), yy = std::clamp(y + dy, 0, in.height - 1);
            sum += in.At(xx, yy, c);
            ++n;
          }
        out.rgb[(static_cast<std::size_t>(y) * in.width + x) * 3 + c] = static_cast<float>(sum / n);
      }
  return out;
}

// Peak signal-to-noise ratio in decibels (99 for equal pictures).
inline double Psnr(const Picture& a, const Picture& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += (a.rgb[i] - b.rgb[i]) * (a.rgb[i] - b.rgb[i]);
  const double mse = sum / a.rgb.size();
  return mse < 1e-9 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The score of `ours` against `reference`: both cut to their ink, brought
// to the reference's size (at most `side` pixels on the longer edge: the
// reference is never enlarged, where it would only be guessed).
inline double Similarity(const rendered_page::Raster& reference, const rendered_page::Raster& ours, int side = 200) {
  const Box rb = InkBox(reference), ob = InkBox(ours);
  if (rb.Empty() || ob.Empty()) return rb.Empty() && ob.Empty() ? 99 : 0;
  const int rw = rb.x1 - rb.x0, rh = rb.y1 - rb.y0;
  const double scale = std::min(1.0, static_cast<double>(side) / std::max(rw, rh));
  const int w = std::max(1, static_cast<int>(std::lround(rw * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(rh * scale)));
  return Psnr(Blur(Resample(reference, rb, w, h), 1), Blur(Resample(ours, ob, w, h), 1));
}

} // namespace reference_picture
