// Pages rendered by outside readers (pdftoppm, mutool draw) as binary PPM
// pictures, sampled at points of PDF user space.
#pragma once

#include <stdlib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "run_tool.h"

namespace rendered_page {

struct Rgb {
  int r = -1, g = -1, b = -1;
};

inline bool Near(const Rgb& got, const Rgb& want, int tolerance = 4) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

inline std::string Str(const Rgb& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

struct Raster {
  int width = 0, height = 0;
  std::string data;
  // The pixel at (x, y) with y measured up from the bottom edge, one pixel
  // per unit; (-1, -1, -1) outside the picture.
  Rgb At(double x, double yUp) const {
    const int px = static_cast<int>(std::floor(x)), py = height - 1 - static_cast<int>(std::floor(yUp));
    if (px < 0 || py < 0 || px >= width || py >= height) return {};
    const std::size_t i =
        (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)) * 3;
    return {static_cast<unsigned char>(data[i]), static_cast<unsigned char>(data[i + 1]),
            static_cast<unsigned char>(data[i + 2])};
  }
};

// Reads a binary PPM file and removes it; an empty raster when the file is
// missing or short.
inline Raster ReadPPM(const std::string& file) {
  Raster r;
  std::string bytes;
  if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), in)) > 0;) bytes.append(chunk, n);
    std::fclose(in);
  }
  std::remove(file.c_str());
  std::size_t pos = 0;
  auto next = [&]() {
    while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    const std::size_t start = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    return bytes.substr(start, pos - start);
  };
  if (next() != "P6") return r;
  r.width = std::atoi(next().c_str());
  r.height = std::atoi(next().c_str());
  next();
  if (r.width <= 0 || r.height <= 0 || pos + 1 > bytes.size()) return Raster();
  r.data = bytes.substr(pos + 1);
  if (r.data.size() < static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 3) r = Raster();
  return r;
}

// A folder of its own for pictures, removed with the object: pictures never
// go beside the file drawn, which may lie in the shared corpus read by the
// plain and the sanitized programs at the same time.
class CScratchFolder {
 public:
  CScratchFolder() {
    char name[] = "/tmp/tarvoni-pages-XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~CScratchFolder() {
    if (!path_.empty()) test_tools::RunUncached("rm -rf '" + path_ + "'");
  }
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// One picture of a file drawn by `command`, which names the picture's path
// without its ".ppm" ending as "{out}". A corpus file's picture is drawn
// once per build (test_tools::RunIntoFolder).
inline Raster DrawPicture(std::string command, const std::string& pdf) {
  CScratchFolder folder;
  if (folder.Path().empty()) return Raster();
  const std::string out = folder.Path() + "/page";
  for (std::size_t at = command.find("{out}"); at != std::string::npos; at = command.find("{out}", at))
    command.replace(at, 5, out);
  test_tools::RunIntoFolder(command, folder.Path(), pdf);
  return ReadPPM(out + ".ppm");
}

// The first page of a file as poppler and MuPDF draw it at 72 dpi.
inline std::vector<std::pair<std::string, Raster>> RenderFirstPageInBoth(const std::string& pdf) {
  std::vector<std::pair<std::string, Raster>> out;
  out.emplace_back("pdftoppm", DrawPicture("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '{out}'", pdf));
  out.emplace_back("mutool", DrawPicture("mutool draw -q -r 72 -c rgb -o '{out}.ppm' '" + pdf + "' 1", pdf));
  return out;
}

// Every page of a file as poppler draws it, annotations included, in one
// run; a page that does not draw is an empty raster.
inline std::vector<Raster> RenderPages(const std::string& pdf, int pages, int dpi) {
  CScratchFolder folder;
  if (folder.Path().empty()) return {};
  const std::string stem = folder.Path() + "/page";
  test_tools::RunIntoFolder("pdftoppm -r " + std::to_string(dpi) + " '" + pdf + "' '" + stem + "' >/dev/null 2>&1",
                            folder.Path(), pdf);
  std::vector<Raster> out;
  const std::size_t digits = std::to_string(pages).size();
  for (int p = 1; p <= pages; ++p) {
    std::string n = std::to_string(p);
    n = std::string(digits - n.size(), '0') + n;
    out.push_back(ReadPPM(stem + "-" + n + ".ppm"));
  }
  return out;
}

// Pixels of two pictures of one size whose channels differ by more than the
// tolerance; -1 when the sizes differ.
inline long DifferentPixels(const Raster& a, const Raster& b, int tolerance = 1) {
  if (a.width != b.width || a.height != b.height || a.data.size() != b.data.size()) return -1;
  long n = 0;
  for (std::size_t i = 0; i + 2 < a.data.size(); i += 3) {
    bool differs = false;
    for (std::size_t c = 0; c < 3; ++c)
      differs = differs || std::abs(static_cast<unsigned char>(a.data[i + c]) - static_cast<unsigned char>(b.data[i + c])) >
                               tolerance;
    n += differs;
  }
  return n;
}

// Whether the picture shows ink (a pixel below 250 in a channel) and
// colour (a pixel whose channels differ by more than 24), as the empty-page
// and colour-page questions are checked against poppler's pixels.
struct TInk {
  bool Painted = false;
  bool Coloured = false;
};
inline TInk InkOf(const Raster& raster) {
  TInk ink;
  for (int y = 0; y < raster.height; ++y)
    for (int x = 0; x < raster.width; ++x) {
      const Rgb p = raster.At(x, y);
      if (p.r < 250 || p.g < 250 || p.b < 250) ink.Painted = true;
      if (std::abs(p.r - p.g) > 24 || std::abs(p.g - p.b) > 24 || std::abs(p.r - p.b) > 24) ink.Coloured = true;
    }
  return ink;
}

} // namespace rendered_page
