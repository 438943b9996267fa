#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine_test_util.h"

namespace engineobj_test {

// A page rendered to 8-bit gray at 72 dpi: one pixel per point.
struct GrayPage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  bool Dark(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] < 64; }
};

// Renders one page (its media box, or its crop box) with pdftoppm; an
// empty result when that fails.
inline GrayPage RenderGray(const std::string& pdf, int page, const std::string& stem, bool cropBox = false) {
  GrayPage out;
  const std::string base = TmpPath(stem);
  const std::string n = std::to_string(page);
  RunTool(std::string("pdftoppm -r 72 -gray -singlefile ") + (cropBox ? "-cropbox " : "") + "-f " + n + " -l " + n + " '" + pdf + "' '" + base + "'");
  const std::string bytes = ReadFile(base + ".pgm");
  std::remove((base + ".pgm").c_str());
  int maxval = 0;
  int consumed = 0;
  if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &out.width, &out.height, &maxval, &consumed) != 3) return GrayPage();
  const std::size_t start = static_cast<std::size_t>(consumed) + 1;
  const std::size_t size = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
  if (maxval != 255 || bytes.size() < start + size) return GrayPage();
  out.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                    bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
  return out;
}

} // namespace engineobj_test
