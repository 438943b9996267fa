#pragma once
// Rich-media-execute actions: send a command (a script call with its
// arguments) to a rich-media annotation, or to one instance of its
// content.

#include <cstdint>

#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/navigation/pdf_action.h"

namespace Tarvoni {

class CPDFBaseAnnot;

class CPDFRichMediaExecAction final : public IAction {
 public:
  explicit CPDFRichMediaExecAction(std::int32_t handle) noexcept : IAction(handle, atRichMediaExec) {}
  CPDFBaseAnnot* Annot = nullptr;  // /TA, owned by the document
  // /TI: an instance of the annotation's content (the engine's own or one
  // kept from an imported file), owned by the document.
  DOCDRV::CBaseObject* Instance = nullptr;
  CPDFRichMediaCommand Command;  // /CMD

 protected:
  std::int32_t NumberOwnObjects(std::int32_t next) override;
  void WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

} // namespace Tarvoni
