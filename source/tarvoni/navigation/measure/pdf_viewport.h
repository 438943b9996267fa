#pragma once
// Viewports of a page (/VP): a rectangle of the page with its own measure
// and point data.

#include <cstdint>
#include <memory>

#include "foundation/drv_base_object.h"
#include "foundation/drv_string.h"
#include "tarvoni/navigation/measure/pdf_point_data.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;
class CPDFMeasure;

class CPDFViewport : public DOCDRV::CBaseObject {
 public:
  CPDFViewport() noexcept : CBaseObject(DOCDRV::otViewport) { SetUsed(); }

  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // /BBox
  CPDFMeasure* Measure = nullptr;        // owned by the document
  std::unique_ptr<DOCDRV::CString> Name;
  std::unique_ptr<CPDFPointData> PtData;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

} // namespace Tarvoni
