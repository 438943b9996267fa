// Viewports of the document's pages read back: their count and each one's
// box, measure, name and point data.
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/navigation/measure/pdf_measure.h"
#include "tarvoni/navigation/measure/pdf_viewport.h"

namespace Tarvoni {

namespace {
// "Structure size must be set to sizeof(StructureName)!"
using Tarvoni::EngineErr::kErrStructSize;
// "Value index does not exist!"
constexpr std::int32_t kErrValueIndex = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 269);
// The size of the record's fields that every caller fills in (a record of
// 32-bit pointers).
constexpr std::int32_t kMinViewportRecord = 36;
} // namespace

std::int32_t CPDF::GetViewportCount(std::uint32_t pageNum) {
  if (pageNum == 0 || pageNum > static_cast<std::uint32_t>(PageCount()))
    return SetError(EngineErr::kInvalidPageNum, "GetViewportCount");
  return static_cast<std::int32_t>(PageAt(static_cast<std::int32_t>(pageNum) - 1)->Viewports().size());
}

std::int32_t CPDF::GetViewport(std::uint32_t pageNum, std::uint32_t index, TPDFViewport* viewport) {
  if (!viewport) return SetError(EngineErr::kNullPointer, "GetViewport");
  if (viewport->StructSize < kMinViewportRecord) return SetError(kErrStructSize, "GetViewport");
  if (pageNum == 0 || pageNum > static_cast<std::uint32_t>(PageCount()))
    return SetError(EngineErr::kInvalidPageNum, "GetViewport");
  const auto& list = PageAt(static_cast<std::int32_t>(pageNum) - 1)->Viewports();
  if (index >= list.size()) return SetError(kErrValueIndex, "GetViewport");
  const CPDFViewport& vp = *list[index];
  viewport->BBox[0] = vp.x1;
  viewport->BBox[1] = vp.y1;
  viewport->BBox[2] = vp.x2;
  viewport->BBox[3] = vp.y2;
  // Handles of engine objects are their base-object addresses.
  viewport->Measure = vp.Measure ? static_cast<const DOCDRV::CBaseObject*>(vp.Measure) : nullptr;
  viewport->NameA = nullptr;
  viewport->NameW = nullptr;
  if (vp.Name && !vp.Name->IsEmpty()) {
    if (vp.Name->IsUnicode()) viewport->NameW = vp.Name->Units();
    else viewport->NameA = vp.Name->Bytes();
  }
  viewport->PtData = vp.PtData.get();
  return 0;
}

} // namespace Tarvoni
