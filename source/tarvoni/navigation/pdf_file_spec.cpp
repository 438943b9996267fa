/*
 * Numbers file specification dictionaries and writes them together with the objects they refer to.
 * Numbering has to run first: WriteObject puts out references only to embedded files, collection
 * items and thumbnails that hold an object number, then writes those objects after its own
 * dictionary. A plain specification takes part in neither step beyond the base class's numbering,
 * since its path is written as a string where it is used.
 */
#include "tarvoni/navigation/pdf_file_spec.h"

#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_embedded_file.h"

namespace Tarvoni {

// Each call takes the next free number and returns the one after those it used, so the result has
// to be carried from child to child. Entries of MoreFiles and RelatedFiles must have their File
// set, as it is used here without a test.
std::int32_t IPDFFileSpec::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (m_Plain) return next;
  if (EmbeddedFile) next = EmbeddedFile->AssignObjNumbers(next, mark, numberPass);
  for (const TKeyedEmbFile& entry : MoreFiles) next = entry.File->AssignObjNumbers(next, mark, numberPass);
  for (const TRelatedFiles& group : RelatedFiles)
    for (const TRelatedFiles::TEntry& entry : group.Files) next = entry.File->AssignObjNumbers(next, mark, numberPass);
  if (CI) next = CI->AssignObjNumbers(next, mark, numberPass);
  if (Thumb) next = Thumb->AssignObjNumbers(next, mark, numberPass);
  return next;
}

namespace {

// The same test guards the reference in the dictionary and the writing of the object, so that the
// two agree.
bool Numbered(const CPDFEmbFile* file) { return file && file->GetObjNum() > 0; }

// "/Key %R" for every embedded file of /EF that is written.
void WriteEmbeddedFiles(DOCDRV::CStream& out, CPDFEmbFile* main, const std::string& mainKey,
                        const std::vector<TKeyedEmbFile>& more) {
  // The dictionary is opened by the first file that has a number, so /EF is left out when there is
  // none. If only a file under "UF" is numbered, as 12, the result is /EF<</UF 12 0 R>>.
  bool open = false;
  auto entry = [&](const char* key, std::uint32_t length, CPDFEmbFile* file) {
    if (!Numbered(file)) return;
    if (!open) Put(out, "/EF<<");
    open = true;
    PutName(out, key, length);
    PutF(out, " %R", file->GetObjNum(), 0);
  };
  entry(mainKey.data(), static_cast<std::uint32_t>(mainKey.size()), main);
  for (const TKeyedEmbFile& e : more) entry(e.Key.data(), static_cast<std::uint32_t>(e.Key.size()), e.File);
  if (open) Put(out, ">>");
}

// /UF is the name readers give the file. A no-break space has no code in the
// 8-bit text encoding of PDF strings, where the writer turns it into a plain
// space and so names another file: such a name is written as UTF-16.
void WriteUnicodeName(IObjectWriter& pdf, DOCDRV::CStream& out, DOCDRV::CString& name, std::int32_t number) {
  // In Windows-1252 the no-break space is the byte 0xA0. Names held in another class skip the
  // conversion.
  if (name.Class() == DOCDRV::CString::kWinAnsi && name.Bytes() &&
      std::memchr(name.Bytes(), 0xA0, name.Length()) != nullptr) {
    DOCDRV::CString wide;
    // Converts into a temporary string, so the specification's own name keeps its 8-bit form.
    const std::int32_t rc = wide.SetAnsiAsUnicode(name.Bytes(), name.Length());
    if (rc < 0) throw DOCDRV::CDrvException(rc);
    pdf.WriteStringKey(out, "/UF", wide, number);
    return;
  }
  pdf.WriteStringKey(out, "/UF", name, number);
}

} // namespace

void IPDFFileSpec::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_Plain || IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/Filespec");
  pdf.WriteExtraKeys(this, out, number);
  if (Relationship) PutF(out, "/AFRelationship/%s", Relationship);
  if (CI && CI->GetObjNum() > 0) PutF(out, "/CI %R", CI->GetObjNum(), 0);
  WriteEmbeddedFiles(out, EmbeddedFile, EmbeddedFileKey, MoreFiles);
  // Written without a test for an empty name, unlike the optional names below.
  pdf.WriteStringKey(out, "/F", FileName, number);
  if (IsURL) Put(out, "/FS/URL");
  if (!UnicodeName.IsEmpty()) WriteUnicodeName(pdf, out, UnicodeName, number);
  if (DOS) pdf.WriteStringKey(out, "/DOS", *DOS, number);
  if (Mac) pdf.WriteStringKey(out, "/Mac", *Mac, number);
  if (Unix) pdf.WriteStringKey(out, "/Unix", *Unix, number);
  if (!Description.IsEmpty()) pdf.WriteStringKey(out, "/Desc", Description, number);
  if (Volatile) Put(out, "/V true");
  if (!RelatedFiles.empty()) {
    Put(out, "/RF<<");
    // Each array alternates names and references, as in [(a.rsrc) 7 0 R]. A file without a number
    // is skipped with its name, which keeps the pairs aligned; a group whose files are all skipped
    // still gets its key with an empty array.
    for (TRelatedFiles& group : RelatedFiles) {
      PutName(out, group.Key.data(), static_cast<std::uint32_t>(group.Key.size()));
      Put(out, "[");
      for (TRelatedFiles::TEntry& entry : group.Files) {
        if (!Numbered(entry.File)) continue;
        pdf.WriteStringKey(out, nullptr, entry.Name, number);
        PutF(out, "%R", entry.File->GetObjNum(), 0);
      }
      Put(out, "]");
    }
    Put(out, ">>");
  }
  if (Thumb && Thumb->GetObjNum() > 0) PutF(out, "/Thumb %R", Thumb->GetObjNum(), 0);
  WriteDictEnd(out);
  // The referenced objects follow once the dictionary is closed, because one indirect object
  // cannot be nested in another.
  pdf.WriteReferencedObjects(out, this);
  if (CI) CI->WriteObject(pdf, out);
  if (Numbered(EmbeddedFile)) EmbeddedFile->WriteObject(pdf, out);
  for (const TKeyedEmbFile& entry : MoreFiles)
    if (Numbered(entry.File)) entry.File->WriteObject(pdf, out);
  // A file listed under both /EF and /RF is still put out once, thanks to its written mark.
  for (const TRelatedFiles& group : RelatedFiles)
    for (const TRelatedFiles::TEntry& entry : group.Files)
      if (Numbered(entry.File)) entry.File->WriteObject(pdf, out);
  if (Thumb) pdf.WriteObject(out, Thumb);
}

} // namespace Tarvoni
