#include "tarvoni/navigation/pdf_file_spec.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_embedded_file.h"

namespace Tarvoni {

std::int32_t IPDFFileSpec::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (EmbeddedFile && !m_Plain) next = EmbeddedFile->AssignObjNumbers(next, mark, numberPass);
  if (CI && !m_Plain) next = CI->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void IPDFFileSpec::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_Plain || IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/Filespec");
  if (IsURL) Put(out, "/FS/URL");
  pdf.WriteStringKey(out, "/F", FileName, number);
  if (!UnicodeName.IsEmpty()) pdf.WriteStringKey(out, "/UF", UnicodeName, number);
  if (!Description.IsEmpty()) pdf.WriteStringKey(out, "/Desc", Description, number);
  if (Relationship) PutF(out, "/AFRelationship/%s", Relationship);
  const bool embedded = EmbeddedFile && EmbeddedFile->GetObjNum() > 0;
  // An imported file with further streams keeps its /EF as read (an extra
  // key that names the embedded file among them).
  if (embedded && !FindKey("/EF", 3)) PutF(out, "/EF<</F %R>>", EmbeddedFile->GetObjNum(), 0);
  if (CI && CI->GetObjNum() > 0) PutF(out, "/CI %R", CI->GetObjNum(), 0);
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  if (embedded) EmbeddedFile->WriteObject(pdf, out);
  if (CI) CI->WriteObject(pdf, out);
}

} // namespace Tarvoni
