#pragma once

// Shading dictionaries of imported objects (function-based, axial and
// radial) prepared for the rasterizer's shading painters: colour space,
// functions, coordinates, domain, extension and bounding box.

#include <memory>

#include "quelmir/shading/qlm_shading.h"
#include "tarvoni/render/imported_color_space.h"
#include "tarvoni/render/imported_function.h"

namespace Tarvoni {

class CImportedValue;

class CImportedShading {
 public:
  // Reads a shading for a colour family (0 RGB, 1 CMYK, 2 gray); false for
  // damaged shadings and the mesh types.
  bool Read(const CImportedValue& value, std::int32_t family);
  const ras::TShading& Shading() const noexcept { return m_Shading; }
  // Function-based shadings: shading space to the space they are painted in.
  const double* Matrix() const noexcept { return m_Matrix; }

 private:
  CImportedColorSpace m_Space;
  TFunctionList m_Functions;
  std::unique_ptr<ras::CShadingColors> m_Colors;
  ras::TShading m_Shading;
  double m_Matrix[6] = {1, 0, 0, 1, 0, 0};
};

} // namespace Tarvoni
