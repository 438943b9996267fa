#pragma once

// Shading dictionaries of imported objects and the document's shading
// objects prepared for the rasterizer's
// shading painters: colour space, functions, coordinates, domain,
// extension and bounding box; mesh shadings (types 4 to 7) are decoded by
// the document's mesh decoder into vertices, triangles and patches.

#include <memory>

#include "quelmir/shading/qlm_shading.h"
#include "tarvoni/content/pdf_shading_raster.h"
#include "tarvoni/render/imported_color_space.h"
#include "tarvoni/render/imported_function.h"

namespace Tarvoni {

class CImportedValue;
class CPDFShading;
class CImportedMeshSpace;
struct TShadingParts;

} // namespace Tarvoni
namespace DOCDRV {
class CErrLog;
}
namespace Tarvoni {

class CImportedShading {
 public:
  CImportedShading();
  ~CImportedShading();
  CImportedShading(const CImportedShading&) = delete;
  CImportedShading& operator=(const CImportedShading&) = delete;

  // Reads a shading for a colour family (0 RGB, 1 CMYK, 2 gray): a copied
  // dictionary, or a shading object of the document the value leads to;
  // false for damaged shadings (why a mesh was refused goes to log when
  // given).
  bool Read(const CImportedValue& value, std::int32_t family, DOCDRV::CErrLog* log = nullptr);
  // How the colours are converted (before Read; the built-in formulas by default).
  void SetManagedColors(const TManagedColors& managed) noexcept { m_Space.SetManagedColors(managed); }
  const ras::TShading& Shading() const noexcept { return m_MeshView ? m_MeshView->Shading() : m_Shading; }
  // Function-based shadings: shading space to the space they are painted in.
  const double* Matrix() const noexcept { return m_Matrix; }
  // The /Background colour in the family's packed device form; shading
  // patterns paint it under the shading.
  bool HasBackground() const noexcept { return m_HasBackground; }
  std::uint32_t Background() const noexcept { return m_Background; }

 private:
  void ReadBackground(const TShadingParts& parts, std::int32_t family);
  bool ReadParts(const TShadingParts& parts, std::int32_t family, DOCDRV::CErrLog* log);
  bool ReadMesh(const TShadingParts& parts, std::int32_t family, DOCDRV::CErrLog* log);

  CImportedColorSpace m_Space;
  std::unique_ptr<CImportedMeshSpace> m_MeshSpace;
  std::unique_ptr<CPDFShading> m_Mesh;
  std::unique_ptr<CShadingRasterView> m_MeshView;
  TFunctionList m_Functions;
  std::unique_ptr<ras::CShadingColors> m_Colors;
  ras::TShading m_Shading;
  double m_Matrix[6] = {1, 0, 0, 1, 0, 0};
  bool m_HasBackground = false;
  std::uint32_t m_Background = 0;
};

} // namespace Tarvoni
