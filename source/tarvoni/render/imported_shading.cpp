#include "tarvoni/render/imported_shading.h"

#include <algorithm>

#include "foundation/drv_errlog.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/render/imported_mesh_space.h"

namespace Tarvoni {

CImportedShading::CImportedShading() = default;
CImportedShading::~CImportedShading() = default;

bool CImportedShading::ReadMesh(const CImportedValue& value, std::int32_t type, std::int32_t family,
                                DOCDRV::CErrLog* log) {
  if (!value.IsStream() || !m_Space.Read(value.Get("/ColorSpace", "/CS"))) return false;
  const std::int32_t n = m_Space.Components();
  m_Mesh = std::make_unique<CPDFShading>();
  CPDFShading& mesh = *m_Mesh;
  mesh.ShadingType = type;
  const auto bits = [&](const char* key) {
    const double v = value.Get(key).Number(0);
    return v >= 0 && v <= 64 ? static_cast<std::uint32_t>(v) : 0u;
  };
  mesh.BitsPerCoordinate = bits("/BitsPerCoordinate");
  mesh.BitsPerComponent = bits("/BitsPerComponent");
  if (type == 5) {
    const double perRow = value.Get("/VerticesPerRow").Number(0);
    mesh.BitsPerFlag = perRow >= 2 && perRow <= 1e7 ? static_cast<std::uint32_t>(perRow) : 0u;
  } else {
    mesh.BitsPerFlag = bits("/BitsPerFlag");
  }
  mesh.Domain = value.Get("/Decode").Numbers(2 * 32 + 4);
  const CImportedValue f = value.Get("/Function");
  if (f.IsArray()) {
    if (static_cast<std::int32_t>(f.Count()) != n) return false;
    for (std::int32_t i = 0; i < n; ++i) {
      IPDFFunction* fn = BuildImportedFunction(f.At(static_cast<std::uint32_t>(i)), 1, 1, m_Functions);
      if (!fn) return false;
      mesh.Functions.push_back(fn);
    }
  } else if (!f.IsNone()) {
    IPDFFunction* fn = BuildImportedFunction(f, 1, n, m_Functions);
    if (!fn) return false;
    mesh.Functions.push_back(fn);
  }
  std::vector<std::uint8_t> data;
  if (!value.DecodedData(data)) return false;
  if (data.size() > CPDFShading::kMaxMeshBytes) return false;
  if (!data.empty()) mesh.MeshData().Write(data.data(), static_cast<std::uint32_t>(data.size()));
  const std::vector<float> bbox = value.Get("/BBox").Numbers(4);
  if (bbox.size() == 4) {
    mesh.HasBBox = true;
    mesh.BBox = {std::min(bbox[0], bbox[2]), std::min(bbox[1], bbox[3]), std::max(bbox[0], bbox[2]),
                 std::max(bbox[1], bbox[3])};
  }
  m_MeshSpace = std::make_unique<CImportedMeshSpace>(m_Space);
  mesh.ColorSpace = m_MeshSpace.get();
  DOCDRV::CErrLog scratch;
  if (!mesh.PrepareRender(log ? *log : scratch, family, nullptr)) return false;
  m_MeshView = CShadingRasterView::Create(mesh);
  return m_MeshView != nullptr;
}

bool CImportedShading::Read(const CImportedValue& value, std::int32_t family, DOCDRV::CErrLog* log) {
  if (!value.IsDict()) return false;
  const std::int32_t type = static_cast<std::int32_t>(value.Get("/ShadingType").Number(0));
  if (type >= 4 && type <= 7) return ReadMesh(value, type, family, log);
  if (type < 1 || type > 3) return false;
  if (!m_Space.Read(value.Get("/ColorSpace", "/CS")) || m_Space.Kind() == esIndexed) return false;
  const std::int32_t n = m_Space.Components();
  const std::int32_t inputs = type == 1 ? 2 : 1;
  // One function for all components, or one one-output function per component.
  std::vector<ras::CShadingColors::TFunction> functions;
  const CImportedValue f = value.Get("/Function");
  std::int32_t outputs = n;
  auto wrap = [&](IPDFFunction* fn, std::int32_t out) {
    functions.push_back([fn, inputs, out](const float* in, int, float* result) { fn->Evaluate(in, inputs, result, out); });
  };
  if (f.IsArray()) {
    if (static_cast<std::int32_t>(f.Count()) != n) return false;
    for (std::int32_t i = 0; i < n; ++i) {
      IPDFFunction* fn = BuildImportedFunction(f.At(static_cast<std::uint32_t>(i)), inputs, 1, m_Functions);
      if (!fn) return false;
      wrap(fn, 1);
    }
    outputs = 1;
  } else {
    IPDFFunction* fn = BuildImportedFunction(f, inputs, n, m_Functions);
    if (!fn) return false;
    wrap(fn, n);
  }
  const CImportedColorSpace* space = &m_Space;
  m_Colors = std::make_unique<ras::CShadingColors>(
      family, std::move(functions), outputs,
      [space, family](const float* c) { return space->ToDevice(c, family); });

  ras::TShading& s = m_Shading;
  s.type = type;
  s.colors = m_Colors.get();
  s.channels = n;
  const std::vector<float> domain = value.Get("/Domain").Numbers(4);
  const std::size_t wantDomain = type == 1 ? 4 : 2;
  if (domain.size() >= wantDomain) {
    for (std::size_t i = 0; i < wantDomain; ++i) s.domain[i] = domain[i];
    s.domain_count = static_cast<int>(wantDomain);
  }
  if (type == 1) {
    const std::vector<float> m = value.Get("/Matrix").Numbers(6);
    if (m.size() == 6)
      for (int i = 0; i < 6; ++i) m_Matrix[i] = m[static_cast<std::size_t>(i)];
  } else {
    const std::vector<float> coords = value.Get("/Coords").Numbers(6);
    const std::size_t want = type == 2 ? 4 : 6;
    if (coords.size() < want) return false;
    for (std::size_t i = 0; i < want; ++i) s.coords[i] = coords[i];
    s.coord_count = static_cast<int>(want);
    const CImportedValue extend = value.Get("/Extend");
    s.extend = (extend.At(0).Bool(false) ? 1u : 0u) | (extend.At(1).Bool(false) ? 2u : 0u);
  }
  const std::vector<float> bbox = value.Get("/BBox").Numbers(4);
  if (bbox.size() == 4) {
    s.has_bbox = true;
    s.bbox[0] = std::min(bbox[0], bbox[2]), s.bbox[1] = std::min(bbox[1], bbox[3]);
    s.bbox[2] = std::max(bbox[0], bbox[2]), s.bbox[3] = std::max(bbox[1], bbox[3]);
  }
  return true;
}

} // namespace Tarvoni
