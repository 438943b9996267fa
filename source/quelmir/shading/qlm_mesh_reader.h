#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quelmir/shading/qlm_shading.h"

namespace ras {

// What a mesh stream's dictionary says about its data.
struct TMeshStreamParams {
  int bits_per_coordinate = 0;
  int bits_per_component = 0;
  int bits_per_flag = 0;      // types 4, 6 and 7
  int vertices_per_row = 0;   // type 5
  int components = 0;         // colour components of the colour space (without functions)
  std::vector<float> decode;  // /Decode: x, y ranges, then one range per colour value
};

// The most vertices or patches a mesh may hold; more is refused as out of
// memory rather than grown without bound.
constexpr std::size_t kMaxMeshElements = std::size_t(1) << 22;

// Decodes the mesh stream of a type 4 to 7 shading into its vertices and
// triangles or patches in shading space, with colours as the painters read
// them (through the shading's colour evaluator, which must be set). Data
// that ends inside a vertex or patch drops it; what was complete is kept.
// On refusal returns false with the error text and leaves no mesh.
bool ReadMeshStream(const std::uint8_t* data, std::size_t size, const TMeshStreamParams& params,
                    TShading& shading, std::string* error);

}  // namespace ras
