#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "image/image_buffer.h"
#include "test_build.h"

namespace imgtest {

inline std::string CorpusDir() { return TARVONI_CORPUS_DIR; }
// A folder of this test process's own: ctest runs tests side by side, and
// the reference tools write to fixed file names inside it.
inline std::string TmpDir() {
  static const std::string dir = [] {
    std::string d = std::string(test_build::OutputRoot()) + "/image-" + std::to_string(getpid());
    mkdir(d.c_str(), 0700);
    return d;
  }();
  return dir;
}

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Runs a shell command and returns its standard output.
inline std::vector<std::uint8_t> RunCommand(const std::string& cmd) {
  std::vector<std::uint8_t> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

// One row of the corpus manifest.
struct CorpusFile {
  std::string path;  // relative to the corpus folder
  std::string sha256;
};

// Manifest rows whose path starts with the prefix.
inline std::vector<CorpusFile> CorpusFiles(const std::string& prefix) {
  std::vector<CorpusFile> rows;
  std::ifstream f(CorpusDir() + "/MANIFEST.tsv");
  std::string line;
  std::getline(f, line);
  while (std::getline(f, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string c;
    while (std::getline(ss, c, '\t')) cols.push_back(c);
    if (cols.size() > 5 && cols[0].rfind(prefix, 0) == 0) rows.push_back({cols[0], cols[5]});
  }
  return rows;
}

inline std::string Sha256(const std::string& path) {
  std::vector<std::uint8_t> out = RunCommand("sha256sum '" + path + "'");
  std::string s(out.begin(), out.end());
  return s.substr(0, s.find(' '));
}

// An RGB image, 3 bytes a pixel, rows top-down.
struct RGBImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// Parses P4, P5 and P6 data (maxval 255) into RGB.
inline bool ParsePNM(const std::vector<std::uint8_t>& d, RGBImage& img) {
  std::size_t i = 0;
  auto skipSpace = [&]() {
    while (i < d.size()) {
      if (d[i] == '#') {
        while (i < d.size() && d[i] != '\n') ++i;
      } else if (d[i] == ' ' || d[i] == '\n' || d[i] == '\r' || d[i] == '\t') {
        ++i;
      } else {
        break;
      }
    }
  };
  auto number = [&]() {
    skipSpace();
    std::uint32_t v = 0;
    while (i < d.size() && d[i] >= '0' && d[i] <= '9') v = v * 10 + (d[i++] - '0');
    return v;
  };
  if (d.size() < 2 || d[0] != 'P') return false;
  const char kind = static_cast<char>(d[1]);
  i = 2;
  img.width = number();
  img.height = number();
  std::uint32_t maxval = kind == '4' ? 1 : number();
  ++i;
  if (maxval == 0 || maxval > 65535) return false;
  const unsigned bytes = maxval > 255 ? 2 : 1;
  // Samples scaled to 8 bits; 16-bit samples keep their high byte.
  auto sample = [&](std::size_t at) -> std::uint8_t {
    if (bytes == 2) return d[at];
    return static_cast<std::uint8_t>(d[at] * 255u / maxval);
  };
  img.pixels.assign(static_cast<std::size_t>(img.width) * img.height * 3, 0);
  for (std::uint32_t y = 0; y < img.height; ++y) {
    for (std::uint32_t x = 0; x < img.width; ++x) {
      std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 3];
      if (kind == '4') {
        const std::size_t at = i + static_cast<std::size_t>(y) * ((img.width + 7) / 8) + x / 8;
        if (at >= d.size()) return false;
        p[0] = p[1] = p[2] = (d[at] & (0x80 >> (x & 7))) ? 0 : 255;
      } else if (kind == '5') {
        const std::size_t at = i + (static_cast<std::size_t>(y) * img.width + x) * bytes;
        if (at + bytes > d.size()) return false;
        p[0] = p[1] = p[2] = sample(at);
      } else if (kind == '6') {
        const std::size_t at = i + (static_cast<std::size_t>(y) * img.width + x) * 3 * bytes;
        if (at + 3 * bytes > d.size()) return false;
        p[0] = sample(at), p[1] = sample(at + bytes), p[2] = sample(at + 2 * bytes);
      } else {
        return false;
      }
    }
  }
  return true;
}

// The pixels of a buffer as RGB, through the buffer's own RGB conversion
// (white for 1 bits, black for 0 bits, as the image resource asks).
inline RGBImage ToRGB(DOCDRV::CImageBuffer& b) {
  RGBImage img;
  if (b.ConvertToRGB(0xFFFFFF, 0, 8) < 0) return img;
  if (b.BitsPerPixel() != 24) {
    // Gray without palette stays gray through ConvertToRGB.
    if (b.ConvertToGray(255, 0, 8) < 0 || b.ConvertToRGBForced(0xFFFFFF, 0, 8) < 0) return img;
  }
  img.width = b.Width();
  img.height = static_cast<std::uint32_t>(b.Height());
  img.pixels.resize(static_cast<std::size_t>(img.width) * img.height * 3);
  for (std::uint32_t y = 0; y < img.height; ++y)
    std::copy(b.Row(static_cast<std::int32_t>(y)), b.Row(static_cast<std::int32_t>(y)) + 3 * img.width,
              img.pixels.begin() + static_cast<std::ptrdiff_t>(3 * img.width * y));
  return img;
}

// Peak signal-to-noise ratio of two images of the same size, in dB.
inline double PSNR(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double mse = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    mse += d * d;
  }
  mse /= static_cast<double>(a.size());
  if (mse == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace imgtest

#include "image/decoder.h"

namespace imgtest {

// Decodes a file with a decoder and attaches the result to a buffer, as the
// image resource does.
inline std::int32_t DecodeToBuffer(DOCDRV::IDecoder& dec, const std::vector<std::uint8_t>& file,
                                   DOCDRV::CImageBuffer& buf, std::int32_t index = 1) {
  DOCDRV::CByteSource src(file.data(), file.size());
  const std::int32_t rc = dec.Decode(src, index);
  if (rc < 0) return rc;
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  std::uint8_t* pal = nullptr;
  std::uint32_t count = 0;
  dec.TakePixels(data, size);
  dec.TakePalette(pal, count);
  buf.AttachBits(data, size, false, dec.GetWidth(), dec.GetHeight(), dec.GetScanlineSize(),
                 dec.GetBitsPerPixel(), dec.IsBGR(), dec.IsCMYK(), dec.IsMinIsWhite() ? 1 : 0, pal,
                 count, false);
  return rc;
}

} // namespace imgtest
