/*
 * Turns a prepared shading into the structure the rasterizer reads. Create copies coordinates, box
 * and mesh arrays into the view, but colours stay bound to the shading's own functions and
 * conversion space through raw pointers captured in closures. PrepareRender must therefore have
 * succeeded first, and those objects must outlive the view.
 */
#include "tarvoni/content/pdf_shading_raster.h"

#include <algorithm>

#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"

namespace Tarvoni {

std::unique_ptr<CShadingRasterView> CShadingRasterView::Create(CPDFShading& sh) {
  if (!sh.IsPrepared() || sh.PreparationFailed() || !sh.ConversionSpace()) return nullptr;
  std::unique_ptr<CShadingRasterView> view(new CShadingRasterView());
  // The output models and the rasterizer's colour families share numbers.
  const int family = sh.OutputModel();
  const std::int32_t outputs = sh.FunctionOutputs(), inputs = sh.FunctionInputs();
  std::vector<ras::CShadingColors::TFunction> functions;
  for (IPDFFunction* f : sh.Functions)
    functions.push_back([f, inputs, outputs](const float* in, int, float* out) {
      f->Evaluate(in, inputs, out, outputs);
    });
  IPDFColorSpace* space = sh.ConversionSpace();
  // Packs the converted bytes into one word, in an order that depends on the family. RGB puts red
  // lowest, so 255, 128, 0 gives 0x0080FF; CMYK puts cyan highest, so 255, 0, 0, 128 gives
  // 0xFF000080.
  view->m_Colors = std::make_unique<ras::CShadingColors>(
      family, std::move(functions), outputs, [space, family](const float* c) {
        std::uint8_t d[4] = {0, 0, 0, 0};
        if (family == ras::FAMILY_RGB) {
          space->ConvertToRGBF(c, d);
          return std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16;
        }
        if (family == ras::FAMILY_CMYK) {
          space->ConvertToCMYKF(c, d);
          return std::uint32_t(d[0]) << 24 | std::uint32_t(d[1]) << 16 | std::uint32_t(d[2]) << 8 | d[3];
        }
        space->ConvertToGrayF(c, d);
        return std::uint32_t(d[0]);
      });

  ras::TShading& s = view->m_Shading;
  s.type = sh.ShadingType;
  s.colors = view->m_Colors.get();
  s.coord_count = int(std::min<std::size_t>(sh.Coords.size(), 6));
  std::copy(sh.Coords.begin(), sh.Coords.begin() + s.coord_count, s.coords);
  // For mesh types 4 to 7 Domain is the decode array, already applied while the mesh was decoded,
  // so it is not passed on as a domain.
  if (s.type <= 3) {
    s.domain_count = int(std::min<std::size_t>(sh.Domain.size(), 4));
    std::copy(sh.Domain.begin(), sh.Domain.begin() + s.domain_count, s.domain);
  }
  s.extend = sh.Extend & 3u;
  // The box is kept in the file's order; it paints as the rectangle it spans.
  s.has_bbox = sh.HasBBox;
  s.bbox[0] = std::min(sh.BBox[0], sh.BBox[2]), s.bbox[1] = std::min(sh.BBox[1], sh.BBox[3]);
  s.bbox[2] = std::max(sh.BBox[0], sh.BBox[2]), s.bbox[3] = std::max(sh.BBox[1], sh.BBox[3]);
  // With functions a vertex carries only t, in Color[0], so one channel is enough.
  s.channels = !sh.Functions.empty() ? 1 : family == ras::FAMILY_GRAY ? 1 : family == ras::FAMILY_RGB ? 3 : 4;
  for (const TShadingVertex& v : sh.Vertices()) {
    ras::TMeshVertex m;
    m.x = v.X, m.y = v.Y;
    std::copy(v.Color, v.Color + 4, m.colour);
    s.vertices.push_back(m);
  }
  for (const TShadingTriangle& t : sh.Triangles())
    s.triangles.push_back({std::int32_t(t.V[0]), std::int32_t(t.V[1]), std::int32_t(t.V[2])});
  for (const TShadingPatch& p : sh.Patches()) {
    ras::TMeshPatch m;
    // Colour r belongs to a corner, in the order p00, p03, p33, p30, and not to the points of row
    // r.
    for (int r = 0; r < 4; ++r) {
      std::copy(p.Color[r], p.Color[r] + 4, m.row[r].colour);
      std::copy(p.X[r], p.X[r] + 4, m.row[r].x);
      std::copy(p.Y[r], p.Y[r] + 4, m.row[r].y);
    }
    s.patches.push_back(m);
  }
  return view;
}

}  // namespace Tarvoni
