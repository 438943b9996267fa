#include "tarvoni/navigation/pdf_file_spec.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

void IPDFFileSpec::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_Plain || IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/Filespec");
  if (IsURL) Put(out, "/FS/URL");
  pdf.WriteStringKey(out, "/F", FileName, number);
  if (!UnicodeName.IsEmpty()) pdf.WriteStringKey(out, "/UF", UnicodeName, number);
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
}

} // namespace Tarvoni
