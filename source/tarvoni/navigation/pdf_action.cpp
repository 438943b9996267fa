// The action frame: /Next chains, numbering and the object around the keys
// of each class.
#include "tarvoni/navigation/pdf_action.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/navigation/pdf_file_spec.h"

namespace Tarvoni {

// ------------------------------------------------------------------ chains

void IAction::CollectChain(std::vector<IAction*>& out) const {
  // Depth first without recursion: a chain can be long. Chains are kept
  // free of cycles; the set keeps each action once all the same.
  std::unordered_set<const IAction*> seen{this};
  out.push_back(const_cast<IAction*>(this));
  std::vector<std::pair<const IAction*, std::size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    const IAction* owner = stack.back().first;
    const std::size_t at = stack.back().second++;
    if (at >= owner->m_Next.size()) {
      stack.pop_back();
      continue;
    }
    IAction* follower = owner->m_Next[at];
    if (!seen.insert(follower).second) continue;
    out.push_back(follower);
    stack.emplace_back(follower, 0);
  }
}

bool IAction::ChainHolds(const IAction* action) const {
  std::vector<IAction*> chain;
  CollectChain(chain);
  return std::find(chain.begin(), chain.end(), action) != chain.end();
}

bool IAction::MeetsAny(const std::vector<IAction*>& running) const {
  std::vector<IAction*> mine;
  CollectChain(mine);
  const std::unordered_set<const IAction*> chain(mine.begin(), mine.end());
  return std::any_of(running.begin(), running.end(), [&chain](const IAction* a) { return chain.count(a) != 0; });
}

bool IAction::AddNext(IAction* action) {
  if (!action || action == this) return false;
  // The chains must not meet: a shared action would be repeated, and one
  // leading back to this action would close a cycle.
  std::vector<IAction*> mine;
  CollectChain(mine);
  if (action->MeetsAny(mine)) return false;
  m_Next.push_back(action);
  return true;
}

namespace {
// Puts the followers of the action at a place of a list in its place.
void SpliceFollowers(std::vector<IAction*>& list, std::size_t at) {
  const std::vector<IAction*> followers = list[at]->Followers();
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), followers.begin(), followers.end());
}
} // namespace

void IAction::SkipInChain(const IAction* action) {
  if (!action || action == this) return;
  for (std::size_t i = 0; i < m_Next.size();) {
    if (m_Next[i] == action) SpliceFollowers(m_Next, i);
    else ++i;
  }
}

void IAction::RemoveNext(const IAction* action) {
  if (!action || action == this) return;
  std::vector<IAction*> chain;
  CollectChain(chain);
  for (IAction* owner : chain) {
    const auto at = std::find(owner->m_Next.begin(), owner->m_Next.end(), action);
    if (at == owner->m_Next.end()) continue;
    SpliceFollowers(owner->m_Next, static_cast<std::size_t>(at - owner->m_Next.begin()));
    return;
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
  std::vector<IAction*> chain;
  CollectChain(chain);
  for (IAction* a : chain) next = a->NumberSelf(next, mark, numberPass);
  return next;
}

std::int32_t IAction::NumberCopy(DOCDRV::CBaseObject& copy, std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed()) return next;
  next = copy.AssignObjNumber(next, mark, numberPass);
  if (numberPass && copy.IsNumbered()) {
    next = NumberExtraKeys(next, false, true);
    next = NumberOwnObjects(next);
  }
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

void IAction::AppendWrittenRefs(const IAction* action, std::vector<std::int32_t>& refs) {
  // An action left out of the file (a view whose annotation went) is passed
  // over, so that the actions after it stay in the chain.
  std::unordered_set<const IAction*> seen;
  std::vector<const IAction*> stack{action};
  while (!stack.empty()) {
    const IAction* a = stack.back();
    stack.pop_back();
    if (!a || !seen.insert(a).second) continue;
    if (a->IsUsed() && a->GetObjNum() > 0) {
      refs.push_back(a->GetObjNum());
      continue;
    }
    stack.insert(stack.end(), a->m_Next.rbegin(), a->m_Next.rend());
  }
}

void IAction::WriteDict(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number,
                        const std::vector<std::int32_t>& next) {
  struct TNextRefs {
    const std::vector<std::int32_t>*& Slot;
    ~TNextRefs() { Slot = nullptr; }
  } refs{m_NextRefs};
  m_NextRefs = &next;
  pdf.WriteObjHeader(out, number, 0);
  PutText(out, SubtypeKey());
  pdf.WriteExtraKeys(this, out, number);
  WriteKeys(pdf, out, number);
  WriteDictEnd(out);
}

bool IAction::WriteSelf(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return false;
  SetWritten();
  std::vector<std::int32_t> next;
  for (const IAction* follower : m_Next) AppendWrittenRefs(follower, next);
  WriteDict(pdf, out, GetObjNum(), next);
  pdf.WriteReferencedObjects(out, this);
  WriteOwnObjects(pdf, out);
  return true;
}

bool IAction::WriteCopy(IObjectWriter& pdf, DOCDRV::CStream& out, DOCDRV::CBaseObject& copy,
                        const std::vector<std::int32_t>& next) {
  if (copy.IsWritten() || !copy.IsUsed() || copy.GetObjNum() <= 0 || !IsUsed()) return false;
  copy.SetWritten();
  WriteDict(pdf, out, copy.GetObjNum(), next);
  pdf.WriteReferencedObjects(out, this);
  WriteOwnObjects(pdf, out);
  return true;
}

void IAction::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // Each action, then its chain (each follower with its own chain, in the
  // order a viewer runs them), then what the action writes after its chain.
  // Without recursion: a chain can be long; each action is visited once.
  struct TStep {
    IAction* Action;
    bool AfterChain;
  };
  std::unordered_set<const IAction*> seen;
  std::vector<TStep> steps{{this, false}};
  while (!steps.empty()) {
    const TStep step = steps.back();
    steps.pop_back();
    if (step.AfterChain) {
      step.Action->WriteObjectsAfterChain(pdf, out);
      continue;
    }
    if (!seen.insert(step.Action).second) continue;
    if (step.Action->WriteSelf(pdf, out)) steps.push_back({step.Action, true});
    for (auto it = step.Action->m_Next.rbegin(); it != step.Action->m_Next.rend(); ++it) steps.push_back({*it, false});
  }
}

// An action followed by several (a /Next array read from a file) keeps them
// as an array: chaining them one after the other instead would change the
// follower actions themselves, and with them every other link, bookmark or
// event that runs one of them. Viewers run the array in order, each element
// with its own chain, as the chain would run.
void IAction::WriteNextKey(DOCDRV::CStream& out) const {
  if (!m_NextRefs || m_NextRefs->empty()) return;
  if (m_NextRefs->size() == 1) {
    PutF(out, "/Next %R", m_NextRefs->front(), 0);
    return;
  }
  Put(out, "/Next[");
  for (std::size_t i = 0; i < m_NextRefs->size(); ++i) PutF(out, i ? " %R" : "%R", (*m_NextRefs)[i], 0);
  Put(out, "]");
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
