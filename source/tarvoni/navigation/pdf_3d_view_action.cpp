// The dictionary of go-to-3D-view actions.
#include "tarvoni/navigation/pdf_3d_view_action.h"

#include "tarvoni/annotations/media/pdf_3d_view.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

// Numbers the annotation and the view in a number pass, so that WriteKeys can refer to both.
// Either may be null, and next then passes through unchanged.
std::int32_t CPDFGoTo3DViewAction::NumberOwnObjects(std::int32_t next) {
  if (Annot) next = Annot->AssignObjNumbers(next, false, true);
  return View ? View->AssignObjNumbers(next, false, true) : next;
}

void CPDFGoTo3DViewAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  // An annotation deleted since leaves the action without a target.
  if (Annot && Annot->IsUsed() && Annot->GetObjNum() > 0) PutF(out, "/TA %R", Annot->GetObjNum(), 0);
  // The first usable form of the view wins: object, name, text, then index. A view object that is
  // unused or unnumbered falls through to the later forms.
  if (View && View->IsUsed() && View->GetObjNum() > 0) {
    PutF(out, "/V %R", View->GetObjNum(), 0);
  } else if (!NamedView.empty()) {
    Put(out, "/V");
    PutName(out, NamedView.data(), static_cast<std::uint32_t>(NamedView.size()));
  } else if (!ViewText.IsEmpty()) {
    pdf.WriteStringKey(out, "/V", ViewText, number);
  } else {
    // The last resort always writes a /V, even if no view was chosen.
    PutF(out, "/V %d", ViewIndex);
  }
  WriteNextKey(out);
}

// Only the view is written here; the annotation is referred to but not written by this method.
void CPDFGoTo3DViewAction::WriteObjectsAfterChain(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (View) View->WriteObject(pdf, out);
}

} // namespace Tarvoni
