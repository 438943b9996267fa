#pragma once
// Photoshop documents made byte by byte for the tests of the PSD decoder
// and of the images inserted from them.

#include <cstdint>
#include <vector>

namespace psdtest {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}

// A PSD file: header, colour-mode data, the image resources and the layer
// and mask section as given, then the compression and the image data.
inline Bytes MakePsd(std::uint32_t channels, std::uint32_t w, std::uint32_t h, std::uint32_t depth,
                     std::uint32_t mode, const Bytes& modeData, std::uint32_t compression, const Bytes& data,
                     const Bytes& resources = {1, 2, 3, 4}, const Bytes& layers = {}) {
  Bytes f{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  Put16(f, channels);
  Put32(f, h);
  Put32(f, w);
  Put16(f, depth);
  Put16(f, mode);
  Put32(f, static_cast<std::uint32_t>(modeData.size()));
  f.insert(f.end(), modeData.begin(), modeData.end());
  Put32(f, static_cast<std::uint32_t>(resources.size()));
  f.insert(f.end(), resources.begin(), resources.end());
  Put32(f, static_cast<std::uint32_t>(layers.size()));
  f.insert(f.end(), layers.begin(), layers.end());
  Put16(f, compression);
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// The layer and mask section of a document without layers whose first
// extra channel is the merged image's transparency (a negative layer
// count).
inline Bytes MergedTransparencyLayers() {
  Bytes b;
  Put32(b, 2);
  Put16(b, 0xFFFF);  // -1 layers
  Put16(b, 0);
  return b;
}

}  // namespace psdtest
