// Colour conversion, matrix product, polygon clipping and text length for
// callers.
#include "tarvoni/api/engine_info_helpers.h"

#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_mempool.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"

namespace Tarvoni {

namespace {

// Pool blocks are rounded to 8 bytes (the vertices are doubles) and taken
// from 4 KiB chunks.
constexpr std::uint32_t kPolygonPoolUnit = 8;
constexpr std::uint32_t kPolygonPoolChunk = 4096;

// The engine code of whatever a clipping step throws.
template <class Step>
std::int32_t RunClipStep(Step step) noexcept {
  try {
    step();
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code() < 0 ? e.Code() : EngineErr::kUnknown;
  } catch (...) {
    return EngineErr::kOutOfMemory;
  }
}

}  // namespace

std::uint32_t ConvertColorComponents(const double* components, std::int32_t count, IPDFColorSpace* source,
                                     std::int32_t destinationKind) {
  if (!components || destinationKind < esDeviceRGB || destinationKind > esDeviceGray) return 0;
  if (count < 1 || count > kMaxColorComps) return 0;
  TColorValue color;
  if (source) {
    if (source->PrepareConversion(0, destinationKind) < 0) return 0;
    color.InitFromColorSpace(source);
  } else {
    switch (count) {
      case 1: color.InitDevice(esDeviceGray); break;
      case 3: color.InitDevice(esDeviceRGB); break;
      case 4: color.InitDevice(esDeviceCMYK); break;
      default: return 0;  // no device space has that many components
    }
  }
  // Components the space has but the caller did not give read as 0.
  float values[kMaxColorComps] = {};
  for (std::int32_t i = 0; i < count; ++i) values[i] = static_cast<float>(components[i]);
  color.SetComponents(values);
  return color.ToDevice(destinationKind);
}

std::int32_t StrLenW(const std::uint16_t* text) {
  if (!text) return 0;
  std::int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

std::int32_t MultiplyMatrix(const TPDFMatrix* first, const TPDFMatrix* second, TPDFMatrix* result) {
  if (!first || !second || !result) return 0;
  const TPDFMatrix m = *first, n = *second;  // both read before result is written
  result->a = m.a * n.a + m.c * n.b;
  result->b = m.b * n.a + m.d * n.b;
  result->c = m.a * n.c + m.c * n.d;
  result->d = m.b * n.c + m.d * n.d;
  result->x = m.a * n.x + m.c * n.y + m.x;
  result->y = m.b * n.x + m.d * n.y + m.y;
  return 1;
}

DOCDRV::CMemPool* CreatePolygonPool() {
  return new (std::nothrow) DOCDRV::CMemPool(kPolygonPoolUnit, kPolygonPoolChunk);
}

void FreePolygonPool(DOCDRV::CMemPool* pool) { delete pool; }

std::int32_t AppendPolygonContour(DOCDRV::CMemPool* pool, DOCDRV::CPolygonSet* set, std::int32_t numVertices,
                                  const DOCDRV::TPolyPoint* vertices) {
  if (!pool || !set || numVertices < 0 || (numVertices > 0 && !vertices)) return EngineErr::kInvalidValue;
  return RunClipStep([&] { DOCDRV::CPolygonClipper::AppendContour(*pool, *set, numVertices, vertices); });
}

std::int32_t ClipPolygons(DOCDRV::CMemPool* pool, std::int32_t op, const DOCDRV::CPolygonSet* subject,
                          const DOCDRV::CPolygonSet* clip, DOCDRV::CPolygonSet* result) {
  if (!pool || !subject || !clip || !result) return EngineErr::kInvalidValue;
  if (op < DOCDRV::coDifference || op > DOCDRV::coUnion) return EngineErr::kEnumUndefined;
  // The clipper writes the result while it reads its inputs: the result may
  // be one of them, so it reads copies. The contours themselves live in the
  // pool and stay there when the result is replaced.
  const DOCDRV::CPolygonSet subjectCopy = *subject, clipCopy = *clip;
  return RunClipStep([&] {
    DOCDRV::CPolygonClipper::Clip(*pool, static_cast<DOCDRV::TClipOp>(op), subjectCopy, clipCopy, *result);
  });
}

std::uint32_t ConvColor(const double* components, std::int32_t count, std::int32_t /*sourceHandle*/,
                        void* sourceSpace, std::int32_t destinationKind) {
  return ConvertColorComponents(components, count, static_cast<IPDFColorSpace*>(sourceSpace), destinationKind);
}

}  // namespace Tarvoni
