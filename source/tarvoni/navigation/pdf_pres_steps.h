#pragma once
// Navigation nodes (/PresSteps of a page): the steps of a presentation,
// each with the actions that lead to the next and the previous step and
// how long it lasts.

#include <cstdint>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IAction;
class IObjectWriter;

class CPDFPresSteps : public DOCDRV::CBaseObject {
 public:
  CPDFPresSteps() noexcept : CBaseObject(DOCDRV::otPresSteps) { SetUsed(); }

  float Duration = 0.0f;            // /Dur in seconds; 0: none, not written
  IAction* NextAction = nullptr;    // /NA, owned by the document
  IAction* PrevAction = nullptr;    // /PA, owned by the document
  CPDFPresSteps* Next = nullptr;    // /Next, owned by the document
  CPDFPresSteps* Prev = nullptr;    // /Prev, owned by the document

  // The node, its actions and the nodes it links to.
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

} // namespace Tarvoni
