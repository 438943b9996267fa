#pragma once
// Answers about colours, geometry and text that callers get without a
// document: colour components to a packed device colour, the product of two
// matrices, boolean operations on polygon sets and the length of a UTF-16
// text.

#include <cstdint>

#include "foundation/drv_poly_clipper.h"
#include "tarvoni/api/pdf_operation_types.h"

namespace DOCDRV {
class CMemPool;
}

namespace Tarvoni {

class IPDFColorSpace;

// The packed device colour of `count` components (at most 32) in the
// destination kind (0 RGB R | G<<8 | B<<16, 1 CMYK C<<24 | M<<16 | Y<<8 | K,
// 2 gray byte). Without a source colour space the components are device
// components: 1 gray, 3 RGB, 4 CMYK. 0 for a kind above 2, a count out of
// range, components that fit no device space, or a colour space that cannot
// prepare the conversion.
std::uint32_t ConvertColorComponents(const double* components, std::int32_t count, IPDFColorSpace* source,
                                     std::int32_t destinationKind);
// The flat entry: the source colour-space handle is not used.
std::uint32_t ConvColor(const double* components, std::int32_t count, std::int32_t sourceHandle, void* sourceSpace,
                        std::int32_t destinationKind);

// result = first x second: a point is transformed by second first, then by
// first. result may be either input. 1, or 0 when a pointer is null.
std::int32_t MultiplyMatrix(const TPDFMatrix* first, const TPDFMatrix* second, TPDFMatrix* result);

// The number of 16-bit units of a UTF-16 text before its terminating zero;
// 0 for null.
std::int32_t StrLenW(const std::uint16_t* text);

// Polygon pools and sets for the clipping entries. A pool owns every contour
// appended or produced through it; freeing the pool frees them all.
DOCDRV::CMemPool* CreatePolygonPool();
void FreePolygonPool(DOCDRV::CMemPool* pool);
// Appends a pool copy of `numVertices` vertices as a new contour. 0, or an
// engine error code: a null argument or a negative count is an invalid
// value, an exhausted pool is out of memory.
std::int32_t AppendPolygonContour(DOCDRV::CMemPool* pool, DOCDRV::CPolygonSet* set, std::int32_t numVertices,
                                  const DOCDRV::TPolyPoint* vertices);
// result = subject <op> clip (0 difference, 1 intersection, 2 exclusive or,
// 3 union). 0, or an engine error code; result may be an input.
std::int32_t ClipPolygons(DOCDRV::CMemPool* pool, std::int32_t op, const DOCDRV::CPolygonSet* subject,
                          const DOCDRV::CPolygonSet* clip, DOCDRV::CPolygonSet* result);

}  // namespace Tarvoni
