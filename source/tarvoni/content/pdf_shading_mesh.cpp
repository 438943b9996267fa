// Preparing a shading for painting: colour conversion, function arity and
// the decoding of triangle meshes (types 4 and 5) and patch meshes (types 6
// and 7) into vertex, triangle and patch arrays that the rasterizer reads.
// Colours are converted here once per vertex or corner, never per pixel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_parsed_obj.h"
#include "foundation/drv_scan.h"
#include "foundation/drv_stream.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"

namespace Tarvoni {

namespace {

constexpr const char* kSource = "tarvoni/pdf_objects";
constexpr std::int32_t kMaxComps = 32;

// Position of the k-th control point of the standard's patch order in the
// 4 x 4 grid (row i, column j of p_ij).
constexpr std::uint8_t kPatchOrder[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2},
                                             {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}};
// The points and corner colours an edge flag takes over from the previous
// patch: flag f shares the points kSharedPoints[f - 1][0..3] and the
// colours kSharedColors[f - 1][0..1] (corners p00, p03, p33, p30 = 0..3).
constexpr std::uint8_t kSharedPoints[3][4] = {{3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
constexpr std::uint8_t kSharedColors[3][2] = {{1, 2}, {2, 3}, {3, 0}};

std::uint16_t Parametric(float t) {
  const double v = std::floor(static_cast<double>(t) * 65280.0 + 0.001);
  return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
}

// The log text of an engine error code: the message without its "%s: ".
const char* MessageOf(std::int32_t code, const TShadingContext* context) {
  const std::uint32_t number = DOCDRV::ErrNumber(code);
  if (!context || !context->MessageText || number < 100 || number > 489) return "Unknown error code";
  const char* text = context->MessageText(number);
  if (!text) return "Unknown error code";
  if (std::strncmp(text, "%s: ", 4) == 0) text += 4;
  return text;
}

// Reads a value of n bits (n at least 1), most significant bit first. A
// value wider than 32 bits is read whole, so that every value after it is
// read where it lies: the bits above its low 32 bits are read and dropped,
// the low 32 bits are the value.
bool ReadBits(DOCDRV::CBitReader& bits, std::int64_t n, std::uint32_t& value) {
  value = 0;
  for (std::int64_t high = n - 32; high > 0;) {
    const int take = high > 32 ? 32 : static_cast<int>(high);
    std::uint32_t dropped = 0;
    if (!bits.Read(take, dropped)) return false;
    high -= take;
  }
  return bits.Read(static_cast<int>(n < 32 ? n : 32), value);
}

// Reads one value of n bits scaled into [lo, hi]: raw / (2^n - 1), the
// divisor in 64 bits (all ones from 64 bits on).
struct TScaledReader {
  DOCDRV::CBitReader& bits;
  bool Read(std::int64_t n, float lo, float hi, float& value) {
    std::uint32_t raw = 0;
    if (!ReadBits(bits, n, raw)) return false;
    const std::uint64_t divisor = n >= 64 ? ~0ull : (1ull << n) - 1;
    value = static_cast<float>(static_cast<double>(raw) * (static_cast<double>(hi) - lo) / static_cast<double>(divisor) + lo);
    return true;
  }
};

} // namespace

bool CPDFShading::Fail(DOCDRV::CErrLog& log, std::int32_t line, const char* message) {
  // The shading's own object number points at it; there is no file offset.
  log.AddMessage(kSource, line, message, GetObjNum(), -1);
  m_Failed = true;
  m_Vertices.clear();
  m_Triangles.clear();
  m_Patches.clear();
  return false;
}

bool CPDFShading::PrepareRender(DOCDRV::CErrLog& log, std::int32_t outputModel, const TShadingContext* context) {
  if (m_Failed) return false;
  if (m_Prepared) return true;
  if (!ColorSpace) return Fail(log, 3024, "Missing shading color space!");
  m_OutputModel = (outputModel == soRGB || outputModel == soCMYK) ? outputModel : soGray;
  m_Context = context;
  // Device spaces are painted through the document's default spaces.
  m_ConvSpace = ColorSpace;
  const std::int32_t comps = ColorSpace->GetNumComponents();
  if (ColorSpace->Kind() <= esDeviceGray && context) {
    IPDFColorSpace* replacement = comps == 3 ? context->DefaultRGB : comps == 4 ? context->DefaultCMYK : context->DefaultGray;
    if (replacement) m_ConvSpace = replacement;
  }
  const std::int32_t rc = m_ConvSpace->PrepareConversion(m_ConvSpace->CurrentIntent(), m_OutputModel);
  if (rc < 0) return Fail(log, 3045, MessageOf(rc, context));
  if (!PrepareFunctions(log)) return false;
  switch (ShadingType) {
    case stAxial:
    case stRadial:
      if (Coords.size() < (ShadingType == stAxial ? 4u : 6u)) return Fail(log, 3091, "Missing shading coords!");
      m_Prepared = true;
      return true;
    case stFunctionBased:
      m_Prepared = true;
      return true;
    case stFreeFormMesh:
    case stLatticeFormMesh:
      return DecodeTriangles(log);
    case stCoonsPatchMesh:
    case stTensorPatchMesh:
      return DecodePatches(log);
    default:
      return Fail(log, 3103, "Skipped unknown shading type!");
  }
}

bool CPDFShading::PrepareFunctions(DOCDRV::CErrLog& log) {
  const std::int32_t comps = ColorSpace->GetNumComponents();
  if (comps < 1 || comps > kMaxComps) return Fail(log, 3056, "Invalid shading function!");
  const std::size_t count = Functions.size();
  for (const IPDFFunction* f : Functions)
    if (!f) return Fail(log, 3056, "Invalid shading function!");
  m_FuncInputs = comps;
  m_FuncOutputs = comps;
  if (ShadingType == stFunctionBased) {
    m_FuncInputs = 2;
    if (count == 1) {
      m_FuncOutputs = comps;
    } else if (count == static_cast<std::size_t>(comps)) {
      m_FuncOutputs = 1;
    } else {
      return Fail(log, 3068, "Invalid shading function!");
    }
  } else {
    // Meshes may do without functions; one function or one per component
    // otherwise, as for axial and radial shadings.
    const bool mesh = ShadingType >= stFreeFormMesh;
    if (!(count == 1 || count == static_cast<std::size_t>(comps) || (mesh && count == 0)))
      return Fail(log, 3056, "Invalid shading function!");
    if (count > 0) {
      m_FuncInputs = 1;
      if (count > 1) m_FuncOutputs = 1;
    }
  }
  for (IPDFFunction* f : Functions) {
    const std::int32_t rc = f->Prepare(m_FuncInputs, m_FuncOutputs);
    if (rc < 0) return Fail(log, 3078, MessageOf(rc, m_Context));
  }
  return true;
}

bool CPDFShading::LoadMesh(DOCDRV::CErrLog& log, std::int32_t line, std::vector<std::uint8_t>& data) {
  if (m_MeshDataFailure) return Fail(log, line, m_MeshDataFailure);
  DOCDRV::CStream decoded;
  const std::int32_t n = m_MeshData.DecompressTo(decoded, 0xFFFFFFFFu);
  if (n < 0) return Fail(log, line, MessageOf(n, m_Context));
  if (static_cast<std::uint32_t>(n) > kMaxMeshBytes) return Fail(log, line, "Shading mesh data too large!");
  try {
    const std::uint8_t* bytes = n > 0 ? decoded.GetBuffer(0) : nullptr;
    data.assign(bytes, bytes ? bytes + n : bytes);
  } catch (const std::bad_alloc&) {
    return Fail(log, line, "Out of Memory!");
  }
  return true;
}

std::int32_t CPDFShading::UsableDecodeCount() const noexcept {
  const std::int32_t usable = static_cast<std::int32_t>(Domain.size()) & 0x1E;
  const std::int32_t inputs = Functions.empty() ? ColorSpace->GetNumComponents() : 1;
  return usable >= 4 + 2 * inputs ? usable : -1;
}

void CPDFShading::StoreColor(const float* comps, std::uint16_t* color) {
  color[0] = color[1] = color[2] = color[3] = 0;
  if (!Functions.empty()) {
    color[0] = Parametric(comps[0]);
    return;
  }
  std::uint8_t out[4] = {};
  switch (m_OutputModel) {
    case soRGB:
      m_ConvSpace->ConvertToRGBF(comps, out);
      break;
    case soCMYK:
      m_ConvSpace->ConvertToCMYKF(comps, out);
      break;
    default:
      m_ConvSpace->ConvertToGrayF(comps, out);
      break;
  }
  for (int i = 0; i < 4; ++i) color[i] = static_cast<std::uint16_t>(out[i] << 8);
}

bool CPDFShading::Finish() {
  m_InterpComps = m_OutputModel == soGray ? 1 : 3;
  m_Prepared = true;
  return true;
}

bool CPDFShading::DecodeTriangles(DOCDRV::CErrLog& log) {
  const bool lattice = ShadingType == stLatticeFormMesh;
  // A lattice needs some vertices per row; rows of one vertex enclose no
  // area and give no triangles. Flags and components are counted in the
  // 32 bits of the file's number; wider ones than 32 bits are read whole.
  // A count below 1 is refused: a negative one is no number of bits (the
  // bit reader would shift its buffer by more than its width), and
  // components of 0 bits would scale by 2^0 - 1 = 0, a division by zero.
  const std::int32_t flagBits = WholeToInt32(BitsPerFlag), componentBits = WholeToInt32(BitsPerComponent);
  const bool flagFits = lattice ? BitsPerFlag != 0 : flagBits >= 1;
  if (BitsPerCoordinate < 1 || BitsPerCoordinate > 32 || !flagFits || componentBits < 1)
    return Fail(log, 3385, "Gouraud Shading contains invalid parameters!");
  std::vector<std::uint8_t> data;
  if (!LoadMesh(log, 3391, data)) return false;
  if (UsableDecodeCount() < 0) return Fail(log, 3397, "Shading contains an invalid decode array!");
  const std::int32_t inputs = Functions.empty() ? ColorSpace->GetNumComponents() : 1;
  DOCDRV::CBitReader bits(data.data(), static_cast<std::uint32_t>(data.size()));
  TScaledReader reader{bits};
  const float* d = Domain.data();
  auto readVertex = [&](TShadingVertex& v) {
    float comps[kMaxComps];
    if (!reader.Read(BitsPerCoordinate, d[0], d[1], v.X) || !reader.Read(BitsPerCoordinate, d[2], d[3], v.Y))
      return false;
    for (std::int32_t i = 0; i < inputs; ++i)
      if (!reader.Read(componentBits, d[4 + 2 * i], d[5 + 2 * i], comps[i])) return false;
    bits.AlignToByte();
    StoreColor(comps, v.Color);
    return true;
  };
  try {
    if (!lattice) {
      std::uint32_t flag = 0;
      if (!ReadBits(bits, flagBits, flag)) return Finish();
      std::int32_t run = 0;  // vertices since the start of a strip, up to 3
      TShadingVertex v{};
      while (readVertex(v)) {
        if (m_Vertices.size() >= kMaxMeshElements) return Fail(log, 3428, "Out of Memory!");
        m_Vertices.push_back(v);
        const std::uint32_t index = static_cast<std::uint32_t>(m_Vertices.size() - 1);
        TShadingTriangle t{};
        bool form = false;
        if (run > 0 && run < 3) {
          if (++run == 3) {
            t = {{index - 2, index - 1, index}};
            form = true;
          }
        } else if ((flag == 1 || flag == 2) && !m_Triangles.empty() && run == 3) {
          const TShadingTriangle& prev = m_Triangles.back();
          t = flag == 1 ? TShadingTriangle{{prev.V[1], prev.V[2], index}} : TShadingTriangle{{prev.V[0], prev.V[2], index}};
          form = true;
        } else {
          run = 1;
        }
        if (form) {
          if (m_Triangles.size() >= kMaxMeshElements) return Fail(log, 3446, "Out of Memory!");
          m_Triangles.push_back(t);
        }
        bits.AlignToByte();
        if (!ReadBits(bits, flagBits, flag)) break;
      }
      return Finish();
    }
    TShadingVertex v{};
    while (readVertex(v)) {
      if (m_Vertices.size() >= kMaxMeshElements) return Fail(log, 3428, "Out of Memory!");
      m_Vertices.push_back(v);
    }
    const std::size_t w = BitsPerFlag;
    const std::size_t rows = m_Vertices.size() / w;
    if (rows >= 2) {
      const std::size_t count = (2 * w - 2) * (rows - 1);
      if (count > kMaxMeshElements) return Fail(log, 3479, "Out of Memory!");
      m_Triangles.reserve(count);
      for (std::size_t k = 0; k + 1 < rows; ++k)
        for (std::size_t j = 0; j + 1 < w; ++j) {
          const auto at = [&](std::size_t row, std::size_t col) { return static_cast<std::uint32_t>(row * w + col); };
          m_Triangles.push_back({{at(k, j), at(k, j + 1), at(k + 1, j)}});
          m_Triangles.push_back({{at(k, j + 1), at(k + 1, j), at(k + 1, j + 1)}});
        }
    }
    return Finish();
  } catch (const std::bad_alloc&) {
    return Fail(log, 3428, "Out of Memory!");
  }
}

bool CPDFShading::DecodePatches(DOCDRV::CErrLog& log) {
  const bool tensor = ShadingType == stTensorPatchMesh;
  // Components as for triangle meshes: read whole however wide, refused
  // below 1 bit.
  const std::int32_t componentBits = WholeToInt32(BitsPerComponent);
  if (BitsPerCoordinate < 1 || BitsPerCoordinate > 32 || BitsPerFlag < 1 || BitsPerFlag > 32 || componentBits < 1)
    return Fail(log, 3161, tensor ? "Tensor Product Shading contains invalid paramters!"
                                  : "Coons Patch Shading contains invalid parameters!");
  std::vector<std::uint8_t> data;
  if (!LoadMesh(log, 3167, data)) return false;
  if (Domain.size() <= 5) return Fail(log, 3171, "Shading contains an invalid decode array!");
  if (UsableDecodeCount() < 0) return Fail(log, 3175, "Shading contains an invalid decode array!");
  const std::int32_t inputs = Functions.empty() ? ColorSpace->GetNumComponents() : 1;
  const std::int32_t points = tensor ? 16 : 12;
  DOCDRV::CBitReader bits(data.data(), static_cast<std::uint32_t>(data.size()));
  TScaledReader reader{bits};
  const float* d = Domain.data();
  // Points in the standard's order and corner colours of the patch being read.
  float px[16], py[16];
  std::uint16_t colors[4][4];
  try {
    for (;;) {
      std::uint32_t flag = 0;
      if (!bits.Read(static_cast<int>(BitsPerFlag), flag)) break;
      flag &= 3;
      if (flag != 0 && m_Patches.empty()) return Fail(log, 3199, "Shading contains invalid patch data!");
      std::int32_t first = 0, firstColor = 0;
      if (flag != 0) {
        const TShadingPatch& prev = m_Patches.back();
        for (int k = 0; k < 4; ++k) {
          const std::uint8_t* at = kPatchOrder[kSharedPoints[flag - 1][k]];
          px[k] = prev.X[at[0]][at[1]];
          py[k] = prev.Y[at[0]][at[1]];
        }
        for (int c = 0; c < 2; ++c) std::memcpy(colors[c], prev.Color[kSharedColors[flag - 1][c]], sizeof(colors[c]));
        first = 4;
        firstColor = 2;
      }
      bool complete = true;
      for (std::int32_t k = first; k < points && complete; ++k)
        complete = reader.Read(BitsPerCoordinate, d[0], d[1], px[k]) && reader.Read(BitsPerCoordinate, d[2], d[3], py[k]);
      for (std::int32_t c = firstColor; c < 4 && complete; ++c) {
        float comps[kMaxComps];
        for (std::int32_t i = 0; i < inputs && complete; ++i)
          complete = reader.Read(componentBits, d[4 + 2 * i], d[5 + 2 * i], comps[i]);
        if (complete) StoreColor(comps, colors[c]);
      }
      if (!complete) break;  // a patch cut off by the end of the data is dropped
      bits.AlignToByte();
      TShadingPatch patch{};
      for (std::int32_t k = 0; k < points; ++k) {
        patch.X[kPatchOrder[k][0]][kPatchOrder[k][1]] = px[k];
        patch.Y[kPatchOrder[k][0]][kPatchOrder[k][1]] = py[k];
      }
      if (!tensor) {
        // The interior points of a Coons patch follow from its boundary.
        for (float(*p)[4] : {patch.X, patch.Y}) {
          p[1][1] = (-4 * p[0][0] + 6 * (p[0][1] + p[1][0]) - 2 * (p[0][3] + p[3][0]) + 3 * (p[3][1] + p[1][3]) - p[3][3]) / 9;
          p[1][2] = (-4 * p[0][3] + 6 * (p[0][2] + p[1][3]) - 2 * (p[0][0] + p[3][3]) + 3 * (p[3][2] + p[1][0]) - p[3][0]) / 9;
          p[2][1] = (-4 * p[3][0] + 6 * (p[3][1] + p[2][0]) - 2 * (p[3][3] + p[0][0]) + 3 * (p[0][1] + p[2][3]) - p[0][3]) / 9;
          p[2][2] = (-4 * p[3][3] + 6 * (p[3][2] + p[2][3]) - 2 * (p[3][0] + p[0][3]) + 3 * (p[0][2] + p[2][0]) - p[0][0]) / 9;
        }
      }
      std::memcpy(patch.Color, colors, sizeof(colors));
      if (m_Patches.size() >= kMaxMeshElements) return Fail(log, 3207, "Out of Memory");
      m_Patches.push_back(patch);
    }
  } catch (const std::bad_alloc&) {
    return Fail(log, 3207, "Out of Memory");
  }
  return Finish();
}

} // namespace Tarvoni
