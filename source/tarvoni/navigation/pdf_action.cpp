// The action frame: /Next chains, numbering and the object around the keys
// of each class.
#include "tarvoni/navigation/pdf_action.h"

#include <unordered_set>

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {

// ------------------------------------------------------------------ chains

bool IAction::ChainHolds(const IAction* action) const noexcept {
  // Chains are kept free of cycles, so the walk ends.
  for (const IAction* a = this; a; a = a->m_Next)
    if (a == action) return true;
  return false;
}

std::int32_t IAction::ChainLength() const noexcept {
  std::int32_t n = 0;
  for (const IAction* a = m_Next; a; a = a->m_Next) ++n;
  return n;
}

bool IAction::AddNext(IAction* action) {
  if (!action || action == this) return false;
  // The chains must not meet: a shared action would be repeated, and one
  // reaching this chain's end would close a cycle.
  std::unordered_set<const IAction*> chain;
  for (const IAction* a = this; a; a = a->m_Next) chain.insert(a);
  for (const IAction* a = action; a; a = a->m_Next)
    if (chain.count(a)) return false;
  IAction* tail = m_Last ? m_Last : this;
  while (tail->m_Next) tail = tail->m_Next;  // the chain may have grown through a shared action
  tail->m_Next = action;
  IAction* end = action;
  while (end->m_Next) end = end->m_Next;
  m_Last = end;
  return true;
}

void IAction::SkipInChain(const IAction* action) noexcept {
  if (!action || action == this) return;
  for (IAction* a = this; a->m_Next; a = a->m_Next) {
    if (a->m_Next != action) continue;
    a->m_Next = action->m_Next;
    break;
  }
  IAction* end = m_Next;
  while (end && end->m_Next) end = end->m_Next;
  m_Last = end;
}

void IAction::RemoveNext(IAction* action) {
  if (!action || !m_Next) return;
  if (m_Next == action) {
    m_Next = action->m_Next;
    if (m_Last == action) m_Last = m_Next;
  } else {
    IAction* a = m_Next;
    while (a->m_Next && a->m_Next != action) a = a->m_Next;
    if (a->m_Next != action) return;
    a->m_Next = action->m_Next;
    if (m_Last == action) m_Last = a;
  }
  action->m_Next = nullptr;
  action->m_Last = nullptr;
  // The last element is found anew: the removed action may have ended the chain.
  if (m_Next) {
    IAction* end = m_Next;
    while (end->m_Next) end = end->m_Next;
    m_Last = end;
  } else {
    m_Last = nullptr;
  }
}

// --------------------------------------------------------------- numbering

std::int32_t IAction::NumberSelf(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (numberPass && IsNumbered()) next = NumberOwnObjects(next);
  return next;
}

std::int32_t IAction::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = NumberSelf(next, mark, numberPass);
  // Chains are free of cycles; the set only guards against chains changed
  // behind the chain operations' back.
  std::unordered_set<const IAction*> seen{this};
  for (IAction* a = m_Next; a && seen.insert(a).second; a = a->m_Next) next = a->NumberSelf(next, mark, numberPass);
  return next;
}

std::int32_t IAction::NumberFileSpec(IPDFFileSpec* spec, std::int32_t next) {
  if (!spec || spec->IsInline()) return next;
  return spec->AssignObjNumbers(next, false, true);
}

// ----------------------------------------------------------------- writing

const char* IAction::TypeKey(std::int32_t type) noexcept {
  static const char* const kKeys[] = {
      "/S/GoTo",   "/S/GoToR",      "/S/Hide",  "/S/ImportData", "/S/JavaScript", "/S/Launch",
      "/S/Movie",  "/S/Named",      "/S/Rendition", "/S/ResetForm", "/S/SetOCGState", "/S/Sound",
      "/S/SubmitForm", "/S/Thread", "/S/Trans", "/S/URI",       "/S/GoTo3DView", "/S/GoToE",
      "/S/RichMediaExecute"};
  return type >= 0 && type <= atRichMediaExec ? kKeys[type] : kKeys[0];
}

void IAction::WriteSelf(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  PutText(out, SubtypeKey());
  pdf.WriteExtraKeys(this, out, number);
  WriteKeys(pdf, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  WriteOwnObjects(pdf, out);
}

void IAction::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  WriteSelf(pdf, out);
  std::unordered_set<const IAction*> seen{this};
  for (IAction* a = m_Next; a && seen.insert(a).second; a = a->m_Next) a->WriteSelf(pdf, out);
}

void IAction::WriteNextKey(DOCDRV::CStream& out) const {
  // An action left out of the file (a view whose annotation went) is passed
  // over, so that the actions after it stay in the chain.
  std::unordered_set<const IAction*> seen{this};
  for (const IAction* a = m_Next; a && seen.insert(a).second; a = a->m_Next) {
    if (!a->IsUsed() || a->GetObjNum() <= 0) continue;
    PutF(out, "/Next %R", a->GetObjNum(), 0);
    return;
  }
}

void IAction::WriteFileSpecKey(const IPDFFileSpec* spec, IObjectWriter& pdf, DOCDRV::CStream& out,
                               std::int32_t number) {
  if (!spec) return;
  if (spec->IsInline()) pdf.WriteStringKey(out, "/F", const_cast<IPDFFileSpec*>(spec)->FileName, number);
  else if (spec->GetObjNum() > 0) PutF(out, "/F %R", spec->GetObjNum(), 0);
}

void IAction::WriteFileSpecObject(IPDFFileSpec* spec, IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (spec) spec->WriteObject(pdf, out);
}

void IAction::WriteNewWindow(DOCDRV::CStream& out, std::int32_t value) {
  if (value == -1) return;
  if (value == 0) Put(out, "/NewWindow false");
  else Put(out, "/NewWindow true");
}

} // namespace Tarvoni
