#include "tarvoni/navigation/pdf_pres_steps.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_action.h"

namespace Tarvoni {

namespace {
bool Numbered(const DOCDRV::CBaseObject* object) { return object && object->IsUsed() && object->GetObjNum() > 0; }
} // namespace

std::int32_t CPDFPresSteps::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The way forward first, then the way back: each step's action before
  // the node it leads to.
  if (NextAction) next = NextAction->AssignObjNumbers(next, mark, numberPass);
  if (Next) next = Next->AssignObjNumbers(next, mark, numberPass);
  if (PrevAction) next = PrevAction->AssignObjNumbers(next, mark, numberPass);
  if (Prev) next = Prev->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFPresSteps::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !Numbered(this)) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/NavNode");
  pdf.WriteExtraKeys(this, out, number);
  // The key is /Dur, the key a navigation node has in the file format and
  // the one the importer reads: a node written under any other key would
  // lose its duration in every reader, this one included. A duration of 0
  // is no duration.
  if (Duration != 0.0f) PutF(out, "/Dur %f", static_cast<double>(Duration));
  if (Numbered(NextAction)) PutF(out, "/NA %R", NextAction->GetObjNum(), 0);
  if (Numbered(Next)) PutF(out, "/Next %R", Next->GetObjNum(), 0);
  if (Numbered(PrevAction)) PutF(out, "/PA %R", PrevAction->GetObjNum(), 0);
  if (Numbered(Prev)) PutF(out, "/Prev %R", Prev->GetObjNum(), 0);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  if (NextAction) NextAction->WriteObject(pdf, out);
  if (Next) Next->WriteObject(pdf, out);
  if (PrevAction) PrevAction->WriteObject(pdf, out);
  if (Prev) Prev->WriteObject(pdf, out);
}

} // namespace Tarvoni
