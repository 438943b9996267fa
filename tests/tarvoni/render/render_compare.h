// Pictures written by the renderer read back with libpng, pages drawn by
// mutool for comparison, and the peak signal-to-noise ratio between them.
#pragma once

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "rendered_page.h"
#include "run_tool.h"
#include "test_build.h"

namespace render_compare {

struct Picture {
  int width = 0, height = 0, channels = 0;
  std::vector<unsigned char> data;
  double xres = 0, yres = 0;  // pixels per inch, 0 when not given
};

// Reads a PNG of 8 bits per channel (gray, RGB or RGBA); an empty picture
// when libpng refuses it.
inline Picture ReadPNG(const std::string& path) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.channels = 3;
  p.data.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.data.data(), 0, nullptr)) return Picture();
  return p;
}

// A page as mutool draws it in RGB at a resolution.
inline rendered_page::Raster MutoolPage(const std::string& pdf, int page, int dpi) {
  return rendered_page::DrawPicture("mutool draw -q -r " + std::to_string(dpi) + " -c rgb -o '{out}.ppm' '" + pdf +
                                        "' " + std::to_string(page),
                                    pdf);
}

// A page as pdftoppm draws it at a resolution.
inline rendered_page::Raster PopplerPage(const std::string& pdf, int page, int dpi) {
  return rendered_page::DrawPicture("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                                        std::to_string(page) + " -singlefile '" + pdf + "' '{out}'",
                                    pdf);
}

// PSNR in dB over the area both pictures cover (their sizes may differ by
// the rounding of a pixel); 99 for equal pictures, -1 when they differ by
// more than two pixels in a direction.
inline double PSNR(const Picture& a, const rendered_page::Raster& b) {
  if (a.channels != 3 || std::abs(a.width - b.width) > 2 || std::abs(a.height - b.height) > 2) return -1;
  const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
  if (w <= 0 || h <= 0) return -1;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) {
      const double d = double(a.data[std::size_t(y) * a.width * 3 + x]) -
                       double(static_cast<unsigned char>(b.data[std::size_t(y) * b.width * 3 + x]));
      sum += d * d;
    }
  if (sum == 0) return 99;
  const double mse = sum / (double(w) * h * 3);
  return 10 * std::log10(255.0 * 255.0 / mse);
}

// PSNR of a white picture of a's size against b: what a page on which
// nothing was drawn scores, the baseline a drawing must clearly beat.
inline double BlankPSNR(const Picture& a, const rendered_page::Raster& b) {
  Picture white = a;
  white.data.assign(white.data.size(), 255);
  return PSNR(white, b);
}

} // namespace render_compare
