#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "quelmir/shading/qlm_shading_colors.h"

namespace ras {

// A mesh vertex in shading space with its colour channels (Part of the
// shading description: t x 65280 in channel 0 with functions, else device
// bytes x 256 per channel of the family).
struct TMeshVertex {
  float x = 0, y = 0;
  std::uint16_t colour[4] = {0, 0, 0, 0};
};

// A patch as a 4 x 4 grid of control points P(row, column); the corner
// colours belong, in row order, to P(0,0), P(0,3), P(3,3) and P(3,0).
struct TMeshPatch {
  struct Row {
    std::uint16_t colour[4] = {0, 0, 0, 0};
    float x[4] = {0, 0, 0, 0};
    float y[4] = {0, 0, 0, 0};
  };
  Row row[4];
};

// A shading as the painters read it: everything in shading space, colours
// through the colour evaluator.
struct TShading {
  int type = 0;                 // 1..7
  float coords[6] = {0, 0, 0, 0, 0, 0};
  int coord_count = 0;
  float domain[4] = {0, 1, 0, 1};
  int domain_count = 0;
  unsigned extend = 0;          // bit 0: before the start, bit 1: after the end
  bool has_bbox = false;
  double bbox[4] = {0, 0, 0, 0};  // x-min, y-min, x-max, y-max
  const CShadingColors* colors = nullptr;
  int channels = 1;             // meshes: meaningful colour channels per vertex
  // Meshes with functions: the range of t that channel 0 spans (0..65280).
  float sample_range[2] = {0, 1};
  std::vector<TMeshVertex> vertices;
  std::vector<std::array<std::int32_t, 3>> triangles;
  std::vector<TMeshPatch> patches;
};

// /Domain of types 2 and 3 (0 and 1 without two values).
void GetShadingDomain(const TShading& s, float* t0, float* t1);
// /Domain of type 1 (the unit square without four values).
void GetShadingDomain2D(const TShading& s, float* x0, float* y0, float* x1, float* y1);

}  // namespace ras
