#include "tarvoni/render/imported_shading.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/render/imported_mesh_space.h"

namespace Tarvoni {

CImportedShading::CImportedShading() = default;
CImportedShading::~CImportedShading() = default;

// What a shading says, read from an imported dictionary or from a shading
// of the document: the painters are built from this alone.
struct TShadingParts {
  std::int32_t Type = 0;
  CImportedValue Space;
  CImportedValue Function;                // one function for all components
  std::vector<CImportedValue> Functions;  // or one per component
  std::vector<float> Coords, Domain, BBox, Matrix;
  std::vector<float> Background;  // empty: absent
  std::uint8_t Extend = 0;
  // As the file gives them (a type 5 mesh keeps its vertices per row in
  // BitsPerFlag): the mesh decoders refuse what they cannot read.
  std::int64_t BitsPerCoordinate = 0, BitsPerComponent = 0, BitsPerFlag = 0;
  // The decoded mesh data of types 4 to 7: 0, or the engine error code
  // that tells why they cannot be had.
  std::function<std::int32_t(std::vector<std::uint8_t>&)> MeshData;
};

namespace {

// A count as the file gives it (whole numbers read in 32 bits); the mesh
// decoders refuse what they cannot read.
std::int64_t BitsOf(const CImportedValue& value, const char* key) {
  const double v = value.Get(key).Number(0);
  return v >= -2147483648.0 && v <= 2147483647.0 ? static_cast<std::int64_t>(v) : 0;
}

bool PartsOf(const CImportedValue& value, TShadingParts& parts) {
  if (!value.IsDict()) return false;
  parts.Type = static_cast<std::int32_t>(value.Get("/ShadingType").Number(0));
  parts.Space = value.Get("/ColorSpace", "/CS");
  const CImportedValue f = value.Get("/Function");
  if (f.IsArray()) {
    for (std::uint32_t i = 0; i < f.Count(); ++i) parts.Functions.push_back(f.At(i));
  } else {
    parts.Function = f;
  }
  const bool mesh = parts.Type >= 4 && parts.Type <= 7;
  parts.Domain = value.Get(mesh ? "/Decode" : "/Domain").Numbers(mesh ? 2 * 32 + 4 : 4);
  parts.Coords = value.Get("/Coords").Numbers(6);
  parts.BBox = value.Get("/BBox").Numbers(4);
  parts.Matrix = value.Get("/Matrix").Numbers(6);
  parts.Background = value.Get("/Background").Numbers(32);
  const CImportedValue extend = value.Get("/Extend");
  parts.Extend = (extend.At(0).Bool(false) ? 1u : 0u) | (extend.At(1).Bool(false) ? 2u : 0u);
  parts.BitsPerCoordinate = BitsOf(value, "/BitsPerCoordinate");
  parts.BitsPerComponent = BitsOf(value, "/BitsPerComponent");
  if (parts.Type == 5) {
    const double perRow = value.Get("/VerticesPerRow").Number(0);
    parts.BitsPerFlag = perRow >= 1 && perRow <= 1e7 ? static_cast<std::uint32_t>(perRow) : 0u;
  } else {
    parts.BitsPerFlag = BitsOf(value, "/BitsPerFlag");
  }
  // A mesh shading written as a plain dictionary has no data: no vertices,
  // nothing to paint, once its other entries pass their checks.
  parts.MeshData = [value](std::vector<std::uint8_t>& out) {
    out.clear();
    return value.IsStream() ? value.ReadDecodedData(out) : 0;
  };
  return true;
}

void PartsOf(const CPDFShading& shading, TShadingParts& parts) {
  parts.Type = shading.ShadingType;
  parts.Space = CImportedValue::Of(shading.ColorSpace);
  if (shading.Functions.size() == 1) parts.Function = CImportedValue::Of(shading.Functions[0]);
  else
    for (IPDFFunction* f : shading.Functions) parts.Functions.push_back(CImportedValue::Of(f));
  parts.Domain = shading.Domain;
  parts.Coords = shading.Coords;
  if (shading.HasBBox) parts.BBox.assign(shading.BBox.begin(), shading.BBox.end());
  if (shading.HasMatrix) parts.Matrix.assign(shading.Matrix.begin(), shading.Matrix.end());
  parts.Background = shading.Background;
  parts.Extend = shading.Extend;
  parts.BitsPerCoordinate = shading.BitsPerCoordinate;
  parts.BitsPerComponent = shading.BitsPerComponent;
  parts.BitsPerFlag = shading.BitsPerFlag;
  auto& data = const_cast<CPDFShading&>(shading).MeshData();
  parts.MeshData = [&data](std::vector<std::uint8_t>& out) {
    DOCDRV::CStream decoded;
    const std::int32_t n = data.DecompressTo(decoded, CPDFShading::kMaxMeshBytes + 1);
    if (n < 0) return n;
    const std::uint8_t* bytes = n > 0 ? decoded.GetBuffer(0) : nullptr;
    out.assign(bytes, bytes ? bytes + n : bytes);
    return 0;
  };
}

// A shading that cannot be painted: why, in the log the engine's own
// shadings report their refusals to (lines as there). Returns false.
bool Refuse(DOCDRV::CErrLog* log, std::int32_t line, const char* message) {
  if (log) log->AddMessage("tarvoni/pdf_objects", line, message, -1, -1);
  return false;
}

// A shading refused for an engine error: logged with the engine's text of it.
bool RefuseWithCode(DOCDRV::CErrLog* log, std::int32_t line, std::int32_t code) {
  return Refuse(log, line, ErrorCodeMessage(code));
}

// A function that cannot be evaluated with the inputs and outputs the
// shading needs.
bool RefuseFunction(DOCDRV::CErrLog* log) { return RefuseWithCode(log, 3078, kErrFunctionUnusable); }

constexpr std::int32_t kErrColorSpaceRead = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 153);  // "Error reading color space!"

bool HasFunction(const TShadingParts& parts) {
  return !parts.Functions.empty() || !parts.Function.IsNone() || parts.Function.EngineObject();
}

// The colour space of a shading could be read, or the reason is logged:
// there is none, or the engine cannot read the one given (its colours
// cannot be converted then).
bool SpaceRead(CImportedColorSpace& space, const CImportedValue& value, DOCDRV::CErrLog* log) {
  if (space.Read(value)) return true;
  if (value.IsNone() && !value.EngineObject()) return Refuse(log, 3024, "Missing shading color space!");
  return RefuseWithCode(log, 3045, kErrColorSpaceRead);
}

}  // namespace

bool CImportedShading::ReadMesh(const TShadingParts& parts, std::int32_t family, DOCDRV::CErrLog* log) {
  if (!SpaceRead(m_Space, parts.Space, log)) return false;
  const std::int32_t n = m_Space.Components();
  m_Mesh = std::make_unique<CPDFShading>();
  CPDFShading& mesh = *m_Mesh;
  mesh.ShadingType = parts.Type;
  mesh.BitsPerCoordinate = parts.BitsPerCoordinate;
  mesh.BitsPerComponent = parts.BitsPerComponent;
  mesh.BitsPerFlag = parts.BitsPerFlag;
  mesh.Domain = parts.Domain;
  if (!parts.Functions.empty()) {
    if (static_cast<std::int32_t>(parts.Functions.size()) != n) return Refuse(log, 3056, "Invalid shading function!");
    for (const CImportedValue& f : parts.Functions) {
      IPDFFunction* fn = BuildImportedFunction(f, 1, 1, m_Functions);
      if (!fn) return RefuseFunction(log);
      mesh.Functions.push_back(fn);
    }
  } else if (HasFunction(parts)) {
    IPDFFunction* fn = BuildImportedFunction(parts.Function, 1, n, m_Functions);
    if (!fn) return RefuseFunction(log);
    mesh.Functions.push_back(fn);
  }
  // Data that cannot be had are reported by the mesh decoder, in its order
  // of checks: its parameters come first.
  std::vector<std::uint8_t> data;
  const std::int32_t read = parts.MeshData(data);
  if (read < 0) mesh.SetMeshDataFailure(ErrorCodeMessage(read));
  else if (data.size() > CPDFShading::kMaxMeshBytes) mesh.SetMeshDataFailure("Shading mesh data too large!");
  else if (!data.empty()) mesh.MeshData().Write(data.data(), static_cast<std::uint32_t>(data.size()));
  if (parts.BBox.size() == 4) {
    const std::vector<float>& bbox = parts.BBox;
    mesh.HasBBox = true;
    mesh.BBox = {std::min(bbox[0], bbox[2]), std::min(bbox[1], bbox[3]), std::max(bbox[0], bbox[2]),
                 std::max(bbox[1], bbox[3])};
  }
  m_MeshSpace = std::make_unique<CImportedMeshSpace>(m_Space);
  mesh.ColorSpace = m_MeshSpace.get();
  DOCDRV::CErrLog scratch;
  // Engine errors of the preparation are logged with their texts.
  TShadingContext context;
  context.MessageText = ErrorMessageText;
  if (!mesh.PrepareRender(log ? *log : scratch, family, &context)) return false;
  m_MeshView = CShadingRasterView::Create(mesh);
  return m_MeshView != nullptr;
}

bool CImportedShading::Read(const CImportedValue& value, std::int32_t family, DOCDRV::CErrLog* log) {
  TShadingParts parts;
  // Shadings of the document (made by the engine or taken over from a
  // file) say the same through their fields. One that could not be painted
  // once is skipped by every later rendering, without being logged again.
  if (const auto* own = dynamic_cast<const CPDFShading*>(value.EngineObject())) {
    if (own->PreparationFailed()) return false;
    PartsOf(*own, parts);
    if (ReadParts(parts, family, log)) return true;
    const_cast<CPDFShading*>(own)->MarkPreparationFailed();
    return false;
  }
  // Shadings copied from a file are remembered alike in the object that
  // holds them.
  if (value.IsUnpaintable()) return false;
  if (PartsOf(value, parts) && ReadParts(parts, family, log)) return true;
  value.MarkUnpaintable();
  return false;
}

void CImportedShading::ReadBackground(const TShadingParts& parts, std::int32_t family) {
  // A background of another length than the colour space's is not one.
  m_HasBackground = !parts.Background.empty() &&
                    parts.Background.size() == static_cast<std::size_t>(m_Space.Components());
  if (m_HasBackground) m_Background = m_Space.ToDeviceBySpace(parts.Background.data(), family);
}

bool CImportedShading::ReadParts(const TShadingParts& parts, std::int32_t family, DOCDRV::CErrLog* log) {
  const std::int32_t type = parts.Type;
  if (type >= 4 && type <= 7) {
    if (!ReadMesh(parts, family, log)) return false;
    ReadBackground(parts, family);
    return true;
  }
  // Every shading is checked in one order: its colour space, its
  // functions, then what its type needs; a type of none of the painters
  // is refused last, after what else it lacks.
  // An Indexed space takes the function's output as the index into its table.
  if (!SpaceRead(m_Space, parts.Space, log)) return false;
  ReadBackground(parts, family);
  const std::int32_t n = m_Space.Components();
  const std::int32_t inputs = type == 1 ? 2 : 1;
  // One function for all components, or one one-output function per component.
  std::vector<ras::CShadingColors::TFunction> functions;
  std::int32_t outputs = n;
  auto wrap = [&](IPDFFunction* fn, std::int32_t out) {
    functions.push_back([fn, inputs, out](const float* in, int, float* result) { fn->Evaluate(in, inputs, result, out); });
  };
  // Function-based shadings report a wrong count on a line of their own.
  const std::int32_t countLine = type == 1 ? 3068 : 3056;
  if (!HasFunction(parts)) return Refuse(log, countLine, "Invalid shading function!");
  if (!parts.Functions.empty()) {
    if (static_cast<std::int32_t>(parts.Functions.size()) != n) return Refuse(log, countLine, "Invalid shading function!");
    for (const CImportedValue& f : parts.Functions) {
      IPDFFunction* fn = BuildImportedFunction(f, inputs, 1, m_Functions);
      if (!fn) return RefuseFunction(log);
      wrap(fn, 1);
    }
    outputs = 1;
  } else {
    IPDFFunction* fn = BuildImportedFunction(parts.Function, inputs, n, m_Functions);
    if (!fn) return RefuseFunction(log);
    wrap(fn, n);
  }
  if (type < 1 || type > 3) return Refuse(log, 3103, "Skipped unknown shading type!");
  const CImportedColorSpace* space = &m_Space;
  m_Colors = std::make_unique<ras::CShadingColors>(
      family, std::move(functions), outputs,
      [space, family](const float* c) { return space->ToDeviceBySpace(c, family); });

  ras::TShading& s = m_Shading;
  s.type = type;
  s.colors = m_Colors.get();
  s.channels = n;
  const std::vector<float>& domain = parts.Domain;
  const std::size_t wantDomain = type == 1 ? 4 : 2;
  if (domain.size() >= wantDomain) {
    for (std::size_t i = 0; i < wantDomain; ++i) s.domain[i] = domain[i];
    s.domain_count = static_cast<int>(wantDomain);
  }
  if (type == 1) {
    if (parts.Matrix.size() == 6)
      for (int i = 0; i < 6; ++i) m_Matrix[i] = parts.Matrix[static_cast<std::size_t>(i)];
  } else {
    const std::size_t want = type == 2 ? 4 : 6;
    if (parts.Coords.size() < want) return Refuse(log, 3091, "Missing shading coords!");
    for (std::size_t i = 0; i < want; ++i) s.coords[i] = parts.Coords[i];
    s.coord_count = static_cast<int>(want);
    s.extend = parts.Extend;
  }
  if (parts.BBox.size() == 4) {
    const std::vector<float>& bbox = parts.BBox;
    s.has_bbox = true;
    s.bbox[0] = std::min(bbox[0], bbox[2]), s.bbox[1] = std::min(bbox[1], bbox[3]);
    s.bbox[2] = std::max(bbox[0], bbox[2]), s.bbox[3] = std::max(bbox[1], bbox[3]);
  }
  return true;
}

} // namespace Tarvoni
