// Associated files: the /AF array and the file specifications it names.
#include "tarvoni/document/pdf_associated_files.h"

#include <algorithm>

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

void WriteRefArrayKey(DOCDRV::CStream& out, const char* key, const std::vector<DOCDRV::CBaseObject*>& objects) {
  bool first = true;
  for (const DOCDRV::CBaseObject* object : objects) {
    // An object that is unused or unnumbered would give a dangling reference. The first one that
    // passes writes the key and opens the bracket, so numbers 5, 0 and 9 give two references, to 5
    // and 9.
    if (!object->IsUsed() || object->GetObjNum() <= 0) continue;
    if (first) PutText(out, key);
    PutF(out, first ? "[%R" : " %R", object->GetObjNum(), 0);
    first = false;
  }
  if (!first) Put(out, "]");
}

void WriteAssociatedFilesKey(DOCDRV::CStream& out, const std::vector<DOCDRV::CBaseObject*>& files) {
  WriteRefArrayKey(out, "/AF", files);
}

void KeepOnlyFile(std::vector<DOCDRV::CBaseObject*>& files, const DOCDRV::CBaseObject* kept) {
  // Compares pointers. If `kept` is not in the list, the list ends up empty.
  files.erase(std::remove_if(files.begin(), files.end(), [kept](const DOCDRV::CBaseObject* f) { return f != kept; }),
              files.end());
}

void CPDFAssociatedFiles::Add(DOCDRV::CBaseObject* fileSpec) {
  // Null is refused here, so the loops below can call every entry unchecked.
  if (!fileSpec || std::find(m_Files.begin(), m_Files.end(), fileSpec) != m_Files.end()) return;
  m_Files.push_back(fileSpec);
}

// Each file continues from the number the one before it returned. Numbering has to precede
// WriteKey, which leaves out files without a number.
std::int32_t CPDFAssociatedFiles::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) const {
  for (DOCDRV::CBaseObject* file : m_Files) next = file->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFAssociatedFiles::WriteObjects(IObjectWriter& pdf, DOCDRV::CStream& out) const {
  for (DOCDRV::CBaseObject* file : m_Files) pdf.WriteObject(out, file);
}

} // namespace Tarvoni
