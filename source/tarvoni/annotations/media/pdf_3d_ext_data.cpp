// The /ExData dictionary of 3D markup annotations.
#include "tarvoni/annotations/media/pdf_3d_ext_data.h"

#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/annotations/media/pdf_3d_view.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

CPDF3DExtData::~CPDF3DExtData() = default;

std::int32_t CPDF3DExtData::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // Returning for a numbered object keeps its number when several markups share it, and ends any
  // circle of references.
  if (!IsUsed() || IsNumbered()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (Annot3D) next = Annot3D->AssignObjNumbers(next, mark, numberPass);
  return View ? View->AssignObjNumbers(next, mark, numberPass) : next;
}

void CPDF3DExtData::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten()) return;
  // Marked before the annotation and the view are written, so that a path from them back to this
  // object stops at the test above.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/ExData/Subtype/Markup3D");
  pdf.WriteExtraKeys(this, out, number);
  // The annotation itself wins over its name; one deleted since is named.
  if (Annot3D && Annot3D->IsUsed() && Annot3D->GetObjNum() > 0) PutF(out, "/3DA %R", Annot3D->GetObjNum(), 0);
  else if (Annot3DName) pdf.WriteStringKey(out, "/3DA", *Annot3DName, number);
  // Unlike the annotation, a view has no name to fall back on: without a number the key is left
  // out.
  if (View && View->IsUsed() && View->GetObjNum() > 0) PutF(out, "/3DV %R", View->GetObjNum(), 0);
  if (MD5) pdf.WriteStringKey(out, "/MD5", *MD5, number);
  WriteDictEnd(out);
  // This dictionary has to be ended first, since the objects it refers to stand on their own in
  // the file.
  pdf.WriteReferencedObjects(out, this);
  if (Annot3D) Annot3D->WriteObject(pdf, out);
  if (View) View->WriteObject(pdf, out);
}

} // namespace Tarvoni
