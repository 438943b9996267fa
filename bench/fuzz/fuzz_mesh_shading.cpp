// Fuzz target: a mesh shading stream (types 4 to 7) read with parameters
// from its first bytes, then painted into a small target.
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "quelmir/raster/qlm_rasterizer.h"
#include "quelmir/shading/qlm_mesh_reader.h"
#include "quelmir/shading/qlm_shading_painters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Head: type, bits per coordinate, bits per component, bits per flag,
  // vertices per row, family and functions, decode scale.
  if (size < 8 || size > (1u << 20)) return 0;
  using namespace ras;
  // Family and functions share this byte: 7 gives family 1 (7 % 3) with functions on (7 & 4).
  const int family = data[5] % 3;
  const bool functions = data[5] & 4;
  const int components = family == FAMILY_GRAY ? 1 : family == FAMILY_RGB ? 3 : 4;
  std::vector<CShadingColors::TFunction> fs;
  if (functions)
    fs.push_back([components](const float* in, int, float* out) {
      // The single parametric value is copied to every component, so the function's output count
      // always equals components.
      for (int k = 0; k < components; ++k) out[k] = in[0];
    });
  CShadingColors colors(family, fs, components, [](const float* v) {
    // NaN fails the first comparison and becomes 0, so the conversion below stays within 0..255;
    // 0.5 gives 127.
    const float c = v[0] >= 0 ? (v[0] <= 1 ? v[0] : 1) : 0;
    return std::uint32_t(c * 255.0f);
  });
  TShading s;
  s.type = 4 + data[0] % 4;
  s.colors = &colors;
  TMeshStreamParams p;
  // The widths go in unfiltered, so the reader also meets sizes such as 0 or 255.
  p.bits_per_coordinate = data[1];
  p.bits_per_component = data[2];
  p.bits_per_flag = data[3];
  p.vertices_per_row = data[4];
  p.components = components;
  const float scale = float(data[6]) * 0.5f;
  // A head byte of 20 gives scale 10, so x runs from -10 to 74 and y from -10 to 58, past the 64
  // by 48 target on each side.
  p.decode = {-scale, 64 + scale, -scale, 48 + scale};
  // With functions a vertex carries one parametric value instead of its colour components, so only
  // one 0..1 range follows the coordinates.
  for (int k = 0; k < (functions ? 1 : components); ++k) p.decode.push_back(0), p.decode.push_back(1);
  std::string error;
  if (!ReadMeshStream(data + 8, size - 8, p, s, &error)) return 0;

  CRasterBuffer out;
  out.Init(64, 48, 64 * 4, true);
  std::int32_t abort_flag = 0, dirty[4] = {INT_MAX, INT_MAX, INT_MIN + 1, INT_MIN + 1};
  CClipPolygons polygons;
  // Each converter is built on the one before it, so this order keeps every object alive longer
  // than those that refer to it.
  CPathStorage path;
  CCurveConverter curves(&path);
  CStrokeConverter stroke(curves);
  CDashConverter dash(curves);
  CDashedStrokeConverter dashed(dash);
  TRasterizerSetup setup{&abort_flag, &out, dirty, &polygons, &stroke, &dashed};
  const int format = family == FAMILY_GRAY ? pxfGray : family == FAMILY_RGB ? pxfRGBA : pxfCMYK;
  auto r = CreateRasterizer(format, setup);
  r->BeginPage(0);
  const float clip[4] = {0, 0, 64, 48};
  r->SetClipRect(clip);
  const double m[6] = {1, 0, 0, 1, 0, 0};
  try {
    DrawShading(*r, path, s, m, clip);
  } catch (const DOCDRV::CDrvException&) {
  }
  curves.FreeBuffers();
  return 0;
}
