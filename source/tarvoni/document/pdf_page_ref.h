#pragma once

// A reference to a page of the document by its index, made where a value
// copied from an import file points to one of that file's pages. The writer
// puts the page's reference in its place, or null when the document has no
// page at the index (the page was not imported).

#include <cstdint>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"

namespace Tarvoni {

class CPDFPageRef : public DOCDRV::CBaseObject {
 public:
  explicit CPDFPageRef(std::int32_t pageIndex) noexcept : DOCDRV::CBaseObject(DOCDRV::otPageRef), PageIndex(pageIndex) {}

  // The page has the number; the reference itself is never an object.
  std::int32_t AssignObjNumbers(std::int32_t next, bool, bool) override { return next; }

  std::int32_t PageIndex;  // 0-based; -1 for no page
};

} // namespace Tarvoni
