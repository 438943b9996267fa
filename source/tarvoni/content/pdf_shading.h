#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_compr_stream.h"

namespace DOCDRV {
class CErrLog;
class CStream;
} // namespace DOCDRV

namespace Tarvoni {

class IObjectWriter;
class IPDFColorSpace;
class IPDFFunction;

// Shading types of PDF (/ShadingType).
enum TShadingType : std::int32_t {
  stFunctionBased = 1,
  stAxial = 2,
  stRadial = 3,
  stFreeFormMesh = 4,
  stLatticeFormMesh = 5,
  stCoonsPatchMesh = 6,
  stTensorPatchMesh = 7,
};

// Output colour models of a prepared shading.
enum TShadingOutput : std::int32_t { soRGB = 0, soCMYK = 1, soGray = 2 };

// A mesh vertex in shading space. With shading functions Color[0] holds the
// parametric value t as t * 65280; without, the colour in the output model,
// each 8-bit component shifted left by 8.
struct TShadingVertex {
  float X, Y;
  std::uint16_t Color[4];
};

struct TShadingTriangle {
  std::uint32_t V[3];
};

// A patch: its 4 x 4 control points by row (P[row][column], row and column
// as the PDF standard indexes p_ij: i along u, j along v) and the colours of
// the corners p00, p03, p33, p30 in that order.
struct TShadingPatch {
  float X[4][4], Y[4][4];
  std::uint16_t Color[4][4];
};

// What the document gives a shading that is prepared for painting: its
// default colour spaces, which stand in for device spaces (null: not set),
// and the engine's message table for logging engine errors.
struct TShadingContext {
  IPDFColorSpace* DefaultGray = nullptr;
  IPDFColorSpace* DefaultRGB = nullptr;
  IPDFColorSpace* DefaultCMYK = nullptr;
  // "%s: " and the message of an engine error number, or null.
  const char* (*MessageText)(std::uint32_t number) = nullptr;
};

// A shading resource (/Shading dictionaries painted with "sh" and used by
// shading patterns). The document owns it; its colour space and functions
// belong to the document's lists. Mesh shadings (types 4 to 7) keep their
// vertex or patch data in a stream object of their own.
class CPDFShading : public DOCDRV::CBaseResource {
 public:
  static constexpr std::int32_t kTypeCode = 95;
  // Upper bound of decoded mesh data and of mesh elements, so that hostile
  // data cannot make preparation run away with memory.
  static constexpr std::uint32_t kMaxMeshBytes = 64u << 20;
  static constexpr std::uint32_t kMaxMeshElements = 4u << 20;

  CPDFShading() noexcept;
  ~CPDFShading() override;

  // Dictionary entries.
  std::int32_t ShadingType = stAxial;
  bool AntiAlias = false;
  std::vector<float> Background;     // empty: absent
  bool HasBBox = false;
  std::array<double, 4> BBox{};
  bool HasMatrix = false;
  std::array<double, 6> Matrix{1, 0, 0, 1, 0, 0};  // type 1 only
  // As the file gives them, whatever their sign or size: they are written
  // back so, and the decoders refuse what they cannot read.
  std::int64_t BitsPerCoordinate = 0;
  std::int64_t BitsPerComponent = 0;
  std::int64_t BitsPerFlag = 0;     // vertices per row for type 5
  IPDFColorSpace* ColorSpace = nullptr;
  std::vector<float> Coords;
  std::vector<float> Domain;         // the decode array for types 4 to 7
  std::uint8_t Extend = 0;           // bit 0 before the start, bit 1 after the end
  std::vector<IPDFFunction*> Functions;
  // Taken over from an input file (not made by the graphics operations).
  bool FromFile = false;

  // The encoded vertex or patch data of a mesh shading.
  DOCDRV::CStreamObj& MeshData() noexcept { return m_MeshData; }
  // Mesh data taken from elsewhere (the stream of a dictionary copied from
  // a file) that could not be read, and why (static text; null: the data
  // are in MeshData()). The decoders report it where they report data they
  // cannot decode, after the checks of the parameters.
  void SetMeshDataFailure(const char* message) noexcept { m_MeshDataFailure = message; }

  // Equal in every entry it writes: the same colour space and function
  // objects, equal mesh data and equal extra entries (the name aside).
  bool IsSameAs(const CPDFShading& other) const;

  // Null when the writer can write the dictionary as it is (a known type,
  // a function-based shading with its function, finite numbers), else why
  // it cannot; code receives the engine error that refuses it. Values that
  // cannot be painted (too few coordinates, a background or decode array
  // of another length, a function count that does not fit the colour
  // space) are written as they are; PrepareRender refuses them.
  const char* Unwritable(std::int32_t& code) const;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // Writes the shading once. A shading of no known type or a function-based
  // one without function throws before anything is written.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

  // Makes the shading ready for painting in the output model: checks it,
  // prepares the colour conversion and the functions and decodes the mesh of
  // types 4 to 7. True when it can be painted; otherwise the reason is in
  // the log. Done once: the result is kept.
  bool PrepareRender(DOCDRV::CErrLog& log, std::int32_t outputModel, const TShadingContext* context);

  // Forgets what PrepareRender made, so that the shading is prepared again
  // when it is next painted (its colours or functions changed).
  void ResetPreparation() noexcept;
  // Remembers that the shading cannot be painted, when a painter that reads
  // its fields itself refused it (and logged why): later renderings skip it
  // as they skip a shading whose preparation failed.
  void MarkPreparationFailed() noexcept { m_Failed = true; }

  // Rendering state after PrepareRender.
  bool IsPrepared() const noexcept { return m_Prepared; }
  bool PreparationFailed() const noexcept { return m_Failed; }
  std::int32_t OutputModel() const noexcept { return m_OutputModel; }
  std::int32_t FunctionInputs() const noexcept { return m_FuncInputs; }
  std::int32_t FunctionOutputs() const noexcept { return m_FuncOutputs; }
  // Components the rasterizer interpolates: 1 for gray output, else 3.
  std::int32_t InterpolatedComponents() const noexcept { return m_InterpComps; }
  IPDFColorSpace* ConversionSpace() const noexcept { return m_ConvSpace; }
  const std::vector<TShadingVertex>& Vertices() const noexcept { return m_Vertices; }
  const std::vector<TShadingTriangle>& Triangles() const noexcept { return m_Triangles; }
  const std::vector<TShadingPatch>& Patches() const noexcept { return m_Patches; }

 private:
  bool Fail(DOCDRV::CErrLog& log, std::int32_t line, const char* message);
  bool PrepareFunctions(DOCDRV::CErrLog& log);
  bool DecodeTriangles(DOCDRV::CErrLog& log);
  bool DecodePatches(DOCDRV::CErrLog& log);
  // The decoded mesh data into data; false (logged) when it cannot be had.
  bool LoadMesh(DOCDRV::CErrLog& log, std::int32_t line, std::vector<std::uint8_t>& data);
  // The usable decode entries, or -1 when too few for the colour inputs.
  std::int32_t UsableDecodeCount() const noexcept;
  // A colour of n components (decoded values) in the vertex colour layout.
  void StoreColor(const float* comps, std::uint16_t* color);
  bool Finish();

  DOCDRV::CStreamObj m_MeshData;
  const char* m_MeshDataFailure = nullptr;
  bool m_Prepared = false;
  bool m_Failed = false;
  std::int32_t m_OutputModel = soGray;
  std::int32_t m_FuncInputs = 1;
  std::int32_t m_FuncOutputs = 1;
  std::int32_t m_InterpComps = 1;
  IPDFColorSpace* m_ConvSpace = nullptr;
  const TShadingContext* m_Context = nullptr;  // during PrepareRender only
  std::vector<TShadingVertex> m_Vertices;
  std::vector<TShadingTriangle> m_Triangles;
  std::vector<TShadingPatch> m_Patches;
};

} // namespace Tarvoni
