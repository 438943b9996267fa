#pragma once
// TIFF files made with libtiff for the tests of the TIFF decoder and of the
// images inserted from them.

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/codecs/image_test_util.h"

namespace tifftest {

using Bytes = std::vector<std::uint8_t>;

// Writes a one-strip TIFF with libtiff into a file of the caller's name and
// reads it back: the tags come from `fields`, the strip holds `data` as it is.
inline Bytes MakeTiff(const std::string& path, std::uint32_t w, std::uint32_t h,
                     const std::function<void(TIFF*)>& fields, const Bytes& data) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  fields(tif);
  TIFFWriteRawStrip(tif, 0, const_cast<std::uint8_t*>(data.data()), static_cast<tmsize_t>(data.size()));
  TIFFClose(tif);
  return imgtest::ReadFile(path);
}

inline void Append16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void Append32(Bytes& b, std::uint32_t v) {
  Append16(b, v >> 16);
  Append16(b, v & 0xFFFF);
}

// A Photoshop resource block with channel names (1006) and display
// information (1007) for the given channels.
inline Bytes PhotoshopResources(const std::vector<std::string>& names, const std::vector<std::uint8_t>& rgb) {
  Bytes out;
  auto resource = [&](std::uint32_t id, const Bytes& data) {
    out.insert(out.end(), {'8', 'B', 'I', 'M'});
    Append16(out, id);
    out.push_back(0);
    out.push_back(0);
    Append32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
  };
  Bytes n;
  for (const auto& s : names) {
    n.push_back(static_cast<std::uint8_t>(s.size()));
    n.insert(n.end(), s.begin(), s.end());
  }
  Bytes disp;
  for (std::size_t i = 0; i < names.size(); ++i) {
    Append16(disp, 0);
    for (int c = 0; c < 3; ++c) Append16(disp, static_cast<std::uint32_t>(rgb[3 * i + c]) << 8 | 0x7F);
    Append16(disp, 0);
    Append16(disp, 100);
    disp.push_back(2);
    disp.push_back(0);
  }
  resource(1007, disp);
  resource(1006, n);
  return out;
}

}  // namespace tifftest
