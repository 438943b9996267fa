// Associated files: the /AF array and the file specifications it names.
#include "tarvoni/document/pdf_associated_files.h"

#include <algorithm>

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

void WriteAssociatedFilesKey(DOCDRV::CStream& out, const std::vector<DOCDRV::CBaseObject*>& files) {
  bool first = true;
  for (const DOCDRV::CBaseObject* file : files) {
    if (!file->IsUsed() || file->GetObjNum() <= 0) continue;
    PutF(out, first ? "/AF[%R" : " %R", file->GetObjNum(), 0);
    first = false;
  }
  if (!first) Put(out, "]");
}

void CPDFAssociatedFiles::Add(DOCDRV::CBaseObject* fileSpec) {
  if (!fileSpec || std::find(m_Files.begin(), m_Files.end(), fileSpec) != m_Files.end()) return;
  m_Files.push_back(fileSpec);
}

std::int32_t CPDFAssociatedFiles::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) const {
  for (DOCDRV::CBaseObject* file : m_Files) next = file->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFAssociatedFiles::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) const {
  for (DOCDRV::CBaseObject* file : m_Files) pdf.WriteObject(out, file);
}

} // namespace Tarvoni
