#pragma once

#include <memory>

#include "quelmir/shading/qlm_shading.h"

namespace Tarvoni {

class CPDFShading;

// A prepared shading as the rasterizer's painters read it: its functions
// and colour conversion wrapped as the colour evaluator, its coordinates,
// domain, extension and mesh copied into the painters' description. The
// shading must stay alive and prepared while the view is used.
class CShadingRasterView {
 public:
  // Null when the shading is not prepared (or preparation refused it).
  static std::unique_ptr<CShadingRasterView> Create(CPDFShading& shading);

  const ras::TShading& Shading() const noexcept { return m_Shading; }

 private:
  CShadingRasterView() = default;

  std::unique_ptr<ras::CShadingColors> m_Colors;
  ras::TShading m_Shading;
};

}  // namespace Tarvoni
