/*
 * Numbers and writes collection folders and the navigator as separate PDF objects. Folders link to
 * child, next and parent, and both passes follow these links recursively, so each needs its own
 * stop: numbering uses m_Visiting and the assigned number, writing uses the written mark.
 * Numbering must be finished first, because a folder or navigator without a number is not written.
 */
#include "tarvoni/navigation/collection/pdf_collection_folder.h"

#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
// Accepts null, so callers can pass optional links unchecked.
bool Numbered(const DOCDRV::CBaseObject* object) {
  return object && object->IsUsed() && object->GetObjNum() > 0;
}

// The format carries both key and reference, so an unset or unnumbered target leaves out the whole
// entry.
void WriteRef(DOCDRV::CStream& out, const char* format, const DOCDRV::CBaseObject* object) {
  if (Numbered(object)) PutF(out, format, object->GetObjNum(), 0);
}

void WriteOptString(IObjectWriter& pdf, DOCDRV::CStream& out, const char* key,
                    const std::unique_ptr<DOCDRV::CString>& value, std::int32_t number) {
  if (value) pdf.WriteStringKey(out, key, *value, number);
}
} // namespace

std::int32_t CPDFColFolder::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // A numbered folder has numbered what it links to already.
  if (m_Visiting || IsNumbered()) return next;
  // Set before following links, so a cycle ends even if the base call has not given this folder a
  // number. If A has child B, B's Parent leads back to A, which returns next unchanged.
  m_Visiting = true;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The casts give the list one element type; the virtual call still reaches each object's own
  // numbering. The running number passes through every link in turn.
  for (DOCDRV::CBaseObject* linked : {static_cast<DOCDRV::CBaseObject*>(Child),
                                      static_cast<DOCDRV::CBaseObject*>(CI.get()),
                                      static_cast<DOCDRV::CBaseObject*>(Next),
                                      static_cast<DOCDRV::CBaseObject*>(Parent), Thumb})
    if (linked) next = linked->AssignObjNumbers(next, mark, numberPass);
  m_Visiting = false;
  return next;
}

void CPDFColFolder::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!IsUsed() || IsWritten() || GetObjNum() <= 0) return;
  // Must come before the links are followed, since a child's Parent leads back to this folder.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/Folder");
  pdf.WriteExtraKeys(this, out, number);
  WriteRef(out, "/Child %R", Child);
  WriteRef(out, "/CI %R", CI.get());
  WriteOptString(pdf, out, "/CreationDate", CreationDate, number);
  WriteOptString(pdf, out, "/Desc", Desc, number);
  // The first ID is written apart from the rest so that blanks fall only between numbers: 3 and 7
  // give /Free[3 7].
  if (!Free.empty()) {
    PutF(out, "/Free[%d", Free[0]);
    for (std::size_t i = 1; i < Free.size(); ++i) PutF(out, " %d", Free[i]);
    Put(out, "]");
  }
  PutF(out, "/ID %d", ID);
  WriteOptString(pdf, out, "/ModDate", ModDate, number);
  pdf.WriteStringKey(out, "/Name", Name, number);
  WriteRef(out, "/Next %R", Next);
  WriteRef(out, "/Parent %R", Parent);
  WriteRef(out, "/Thumb %R", Thumb);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // Written folders return at once, so the links cannot recurse forever.
  if (Child) Child->WriteObject(pdf, out);
  if (CI) CI->WriteObject(pdf, out);
  if (Next) Next->WriteObject(pdf, out);
  if (Parent) Parent->WriteObject(pdf, out);
  // Thumb is held only as a base object, so the writer is asked to write it.
  if (Thumb) pdf.WriteObject(out, Thumb);
}

std::int32_t CPDFColNavigator::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The initial fields are written inside the navigator's dictionary, so only their extra keys
  // take part in numbering.
  for (auto& field : InitialFields) next = field->NumberExtraKeys(next, mark, numberPass);
  return next;
}

void CPDFColNavigator::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!IsUsed() || IsWritten() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  pdf.WriteExtraKeys(this, out, number);
  WriteOptString(pdf, out, "/APIVersion", APIVersion, number);
  WriteOptString(pdf, out, "/Category", Category, number);
  WriteOptString(pdf, out, "/Desc", Desc, number);
  WriteOptString(pdf, out, "/Icon", Icon, number);
  WriteOptString(pdf, out, "/ID", ID, number);
  // A flag separate from the list allows an empty /InitialFields dictionary to be written, which
  // the list alone could not tell from a missing one.
  if (HasInitialFields) {
    Put(out, "/InitialFields<<");
    for (auto& field : InitialFields) field->WriteEntry(pdf, out, number);
    Put(out, ">>");
  }
  WriteOptString(pdf, out, "/Locale", Locale, number);
  if (!LoadType.empty()) {
    Put(out, "/LoadType");
    WriteNameBytes(out, LoadType.data(), static_cast<std::uint32_t>(LoadType.size()));
  }
  // Name and SWF are plain members, not pointers, so their keys are written even when nothing was
  // set.
  pdf.WriteStringKey(out, "/Name", Name, number);
  pdf.WriteStringKey(out, "/SWF", SWF, number);
  WriteOptString(pdf, out, "/Version", Version, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  for (auto& field : InitialFields) pdf.WriteReferencedObjects(out, field.get());
}

} // namespace Tarvoni
