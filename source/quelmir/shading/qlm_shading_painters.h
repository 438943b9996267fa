#pragma once

#include "quelmir/path/qlm_path_storage.h"
#include "quelmir/raster/qlm_rasterizer.h"
#include "quelmir/shading/qlm_shading.h"

namespace ras {

// The shading painters. Each cuts a shading into flat pieces and fills
// them through the rasterizer: matrix maps shading space to device pixels,
// clip_box is the device bounding box of the clip in force (which the
// caller has applied to the rasterizer). The abort flag stops the painters
// between pieces.
void DrawAxialShading(IRasterizer& r, const TShading& s, const double matrix[6],
                      const float clip_box[4]);
void DrawRadialShading(IRasterizer& r, const TShading& s, const double matrix[6],
                       const float clip_box[4]);
void DrawFunctionShading(IRasterizer& r, const TShading& s, const double matrix[6],
                         const float clip_box[4]);
void DrawTriangleShading(IRasterizer& r, const TShading& s, const double matrix[6],
                         const float clip_box[4]);
// path is scratch space for the patch outlines; it is empty afterwards.
void DrawPatchShading(IRasterizer& r, CPathStorage& path, const TShading& s,
                      const double matrix[6], const float clip_box[4]);
// Paints any shading with the painter of its type; false for a type the
// painters do not know.
bool DrawShading(IRasterizer& r, CPathStorage& path, const TShading& s, const double matrix[6],
                 const float clip_box[4]);

// Fills the quadrilateral p0..p3 (device pixels, corners rounded to whole
// pixels) with a packed colour.
void FillShadingQuad(IRasterizer& r, const float p0[2], const float p1[2], const float p2[2],
                     const float p3[2], std::uint32_t color);

}  // namespace ras
