#pragma once
// Go-to-3D-view actions: switch a 3D annotation to a view, given as the
// view object or by name (first, last, next, previous, default).

#include <cstdint>
#include <string>

#include "foundation/drv_string.h"
#include "tarvoni/navigation/pdf_action.h"

namespace Tarvoni {

class CPDF3DView;
class CPDFBaseAnnot;

class CPDFGoTo3DViewAction final : public IAction {
 public:
  explicit CPDFGoTo3DViewAction(std::int32_t handle) noexcept : IAction(handle, atGoTo3DView) {}
  CPDFBaseAnnot* Annot = nullptr;  // /TA, owned by the document
  CPDF3DView* View = nullptr;      // owned by the document
  std::string NamedView;           // without "/", used without a view object
  // Without a view object or a name: the view's internal name (/V as a
  // text), else its index in the artwork's list.
  DOCDRV::CString ViewText;
  std::int32_t ViewIndex = 0;

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override;
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteObjectsAfterChain(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

} // namespace Tarvoni
