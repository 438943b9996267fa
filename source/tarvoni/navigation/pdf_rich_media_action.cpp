// The dictionary of rich-media-execute actions.
#include "tarvoni/navigation/pdf_rich_media_action.h"

#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// Without a number above zero there is nothing a reference could name, so the key is left out.
bool RichMediaTargetWritable(const DOCDRV::CBaseObject* object) {
  return object && object->IsUsed() && object->GetObjNum() > 0;
}
} // namespace

// Has to run before WriteKeys, which leaves out targets that have no number yet. The extra keys of
// the command are numbered here as well, since WriteOwnObjects writes the objects they refer to.
std::int32_t CPDFRichMediaExecAction::NumberOwnObjects(std::int32_t next) {
  if (Annot) next = Annot->AssignObjNumbers(next, false, true);
  next = Command.NumberExtraKeys(next, false, true);
  return Instance ? Instance->AssignObjNumbers(next, false, true) : next;
}

void CPDFRichMediaExecAction::WriteKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  // An annotation deleted since leaves the action without a target.
  if (RichMediaTargetWritable(Annot)) PutF(out, "/TA %R", Annot->GetObjNum(), 0);
  if (RichMediaTargetWritable(Instance)) PutF(out, "/TI %R", Instance->GetObjNum(), 0);
  Command.WriteKey(pdf, out, number);
  WriteNextKey(out);
}

void CPDFRichMediaExecAction::WriteOwnObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteReferencedObjects(out, &Command);
  // The engine's own instance type writes itself; any other object, such as an imported one, goes
  // through the general writer.
  if (auto* instance = dynamic_cast<CPDFRichMediaInstance*>(Instance)) instance->WriteObject(pdf, out);
  else if (Instance) pdf.WriteObject(out, Instance);
}

} // namespace Tarvoni
