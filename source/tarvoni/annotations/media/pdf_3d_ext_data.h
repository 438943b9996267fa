#pragma once
// The external data of a 3D markup annotation ("/ExData" with subtype
// Markup3D): the 3D annotation the comment belongs to (or its name), the
// view it was made in and a checksum of the artwork. The annotation and
// the view belong to the document; the object itself to the document's
// list of adopted objects.

#include <cstdint>
#include <memory>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"
#include "foundation/drv_string.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class CPDF3DAnnot;
class CPDF3DView;
class IObjectWriter;

class CPDF3DExtData : public DOCDRV::CBaseObject {
 public:
  CPDF3DExtData() noexcept : CBaseObject(DOCDRV::ot3DExtData) {}
  ~CPDF3DExtData() override;

  CPDF3DAnnot* Annot3D = nullptr;                  // /3DA as the annotation
  std::unique_ptr<DOCDRV::CString> Annot3DName;   // /3DA as a name, without the annotation
  CPDF3DView* View = nullptr;                      // /3DV
  std::unique_ptr<DOCDRV::CString> MD5;           // raw bytes

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // Written once per output; the annotation and the view follow it.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

} // namespace Tarvoni
