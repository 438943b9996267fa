#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/drv_stream.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_string.h"
#include "tarvoni/document/pdf_ext_gstate.h"

namespace Tarvoni {

class IObjectWriter;

// A halftone of an extended graphics state (types 1, 5, 6, 10 and 16). The
// stream holds the threshold array of types 6, 10 and 16.
class CPDFHalftone : public DOCDRV::CStreamObj {
 public:
  struct TColorant {
    CPDFHalftone* Halftone = nullptr;  // owned by the document
    std::string Name;                  // colorant name without "/"
  };

  CPDFHalftone();
  ~CPDFHalftone() override;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  // Equal in every entry it writes: the same functions and halftones per
  // colorant, equal threshold data and equal extra entries.
  bool IsSameAs(const CPDFHalftone& other) const;

  std::int32_t AccurateScreens = 0x7FFFFFFF;  // not set
  float Angle = 1.1920929e-07f;
  std::vector<TColorant> Colorants;
  CPDFHalftone* Default = nullptr;
  float Frequency = 1.1920929e-07f;
  std::int32_t Height = 0;   // Ysquare for type 10
  std::int32_t Height2 = 0;
  std::string HalftoneName;  // empty when absent
  TFuncOrName SpotFunction;
  // Spot functions named in order of preference (without "/"), written as
  // an array; used when SpotFunction is not set.
  std::vector<std::string> SpotFunctionNames;
  TFuncOrName TransferFunction;
  std::int32_t HalftoneType = 1;
  std::int32_t Width = 0;    // Xsquare for type 10
  std::int32_t Width2 = 0;   // 0 means absent
};

} // namespace Tarvoni
