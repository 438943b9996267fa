// Article threads and their beads.
#include "tarvoni/navigation/structure/pdf_article_thread.h"

#include <algorithm>

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {
// Guards each reference below: an object that is unused or has no number yet cannot be named in
// the file.
bool Writable(const DOCDRV::CBaseObject* object) noexcept {
  return object && object->IsUsed() && object->GetObjNum() > 0;
}
} // namespace

// ------------------------------------------------------------------- beads

void CPDFArticle::Write(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // Next and Prev must have been set by CPDFThread::Prepare before this runs, as adding a bead
  // does not link it.
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  pdf.WriteExtraKeys(this, out, number);
  if (Writable(Next)) PutF(out, "/N %R", Next->GetObjNum(), 0);
  if (Writable(Page)) PutF(out, "/P %R", Page->GetObjNum(), 0);
  if (Writable(Thread)) PutF(out, "/T %R", Thread->GetObjNum(), 0);
  if (Writable(Prev)) PutF(out, "/V %R", Prev->GetObjNum(), 0);
  PutF(out, "/R[%f %f %f %f]", static_cast<double>(Rect[0]), static_cast<double>(Rect[1]),
       static_cast<double>(Rect[2]), static_cast<double>(Rect[3]));
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
}

// ----------------------------------------------------------------- threads

CPDFThread::~CPDFThread() = default;

// The string has its own heap allocation, so the returned reference stays valid when later entries
// make the vector grow.
DOCDRV::CString& CPDFThread::AddInfo(const char* key) {
  m_Info.reserve(m_Info.size() + 1);
  TInfo info{key, std::unique_ptr<DOCDRV::CString>(new DOCDRV::CString())};
  m_Info.push_back(std::move(info));
  return *m_Info.back().Value;
}

CPDFArticle* CPDFThread::BeadAt(std::int32_t index) const noexcept {
  if (index < 0 || index >= BeadCount()) return nullptr;
  return m_Beads[static_cast<std::size_t>(index)].get();
}

// The page may be null; rect must point to four values. The new bead has no neighbors until
// Prepare links the ring.
CPDFArticle& CPDFThread::AddBead(CPDFPage* page, const float rect[4]) {
  // Room is made before the page is given the raw pointer. If push_back had to allocate and threw
  // after that, the bead would be destroyed while the page had already been handed its address.
  m_Beads.reserve(m_Beads.size() + 1);
  std::unique_ptr<CPDFArticle> bead(new CPDFArticle());
  bead->Page = page;
  bead->Thread = this;
  std::copy(rect, rect + 4, bead->Rect);
  if (page) page->AddBead(bead.get());
  m_Beads.push_back(std::move(bead));
  return *m_Beads.back();
}

// The page's own bead list is not touched here. Remaining beads may still point to erased
// neighbors, so Prepare has to run before Next and Prev are used.
void CPDFThread::RemoveBeadsOfPage(const CPDFPage* page) noexcept {
  m_Beads.erase(std::remove_if(m_Beads.begin(), m_Beads.end(),
                               [page](const std::unique_ptr<CPDFArticle>& bead) { return bead->Page == page; }),
                m_Beads.end());
}

void CPDFThread::Prepare() noexcept {
  // Unused beads are taken off their page first, while they still exist; the erase below destroys
  // them.
  for (auto& bead : m_Beads)
    if (!bead->IsUsed() && bead->Page) bead->Page->RemoveBead(bead.get());
  m_Beads.erase(std::remove_if(m_Beads.begin(), m_Beads.end(),
                               [](const std::unique_ptr<CPDFArticle>& bead) { return !bead->IsUsed(); }),
                m_Beads.end());
  const std::size_t n = m_Beads.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Links the beads into a ring: of three, bead 2 is followed by 0, and bead 0 is preceded by (0
    // + 3 - 1) % 3 = 2. Adding n keeps the unsigned index from wrapping below zero. A single bead
    // links to itself, and with none the loop does not run.
    m_Beads[i]->Next = m_Beads[(i + 1) % n].get();
    m_Beads[i]->Prev = m_Beads[(i + n - 1) % n].get();
  }
}

std::int32_t CPDFThread::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  for (auto& bead : m_Beads) next = bead->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFThread::Write(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  // /F names the first bead that can be referenced and so gives readers their way into the ring;
  // the rest are reached through /N.
  for (auto& bead : m_Beads) {
    if (!Writable(bead.get())) continue;
    PutF(out, "/F %R", bead->GetObjNum(), 0);
    break;
  }
  if (!m_Info.empty()) {
    Put(out, "/I<<");
    // The info dictionary is written inline and has no number of its own, so its strings go out
    // under the thread's number.
    for (TInfo& info : m_Info) pdf.WriteStringKey(out, info.Key.c_str(), *info.Value, number);
    Put(out, ">>");
  }
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  for (auto& bead : m_Beads) bead->Write(pdf, out);
}

// -------------------------------------------------------------- thread list

CPDFThreads::~CPDFThreads() = default;

CPDFThread* CPDFThreads::At(std::int32_t index) const noexcept {
  if (index < 0 || index >= Count()) return nullptr;
  return m_Threads[static_cast<std::size_t>(index)].get();
}

// Compares addresses, not contents; -1 when the thread is not in the list, null included.
std::int32_t CPDFThreads::IndexOf(const CPDFThread* thread) const noexcept {
  for (std::size_t i = 0; i < m_Threads.size(); ++i)
    if (m_Threads[i].get() == thread) return static_cast<std::int32_t>(i);
  return -1;
}

CPDFThread& CPDFThreads::Add() {
  // With the room reserved, emplace_back cannot fail while the new thread is still a bare pointer,
  // which would leak it.
  m_Threads.reserve(m_Threads.size() + 1);
  m_Threads.emplace_back(new CPDFThread());
  return *m_Threads.back();
}

void CPDFThreads::RemoveBeadsOfPage(const CPDFPage* page) noexcept {
  for (auto& thread : m_Threads) thread->RemoveBeadsOfPage(page);
}

// Also the step that drops unused beads and links the rings, through Prepare, so it belongs before
// numbering and writing. Threads are judged after that: one whose beads were all unused goes too.
// False means no thread is left.
bool CPDFThreads::RemoveEmptyThreads() noexcept {
  for (auto& thread : m_Threads) thread->Prepare();
  m_Threads.erase(std::remove_if(m_Threads.begin(), m_Threads.end(),
                                 [](const std::unique_ptr<CPDFThread>& t) { return t->BeadCount() == 0; }),
                  m_Threads.end());
  return !m_Threads.empty();
}

std::int32_t CPDFThreads::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  for (auto& thread : m_Threads) next = thread->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFThreads::Write(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  // The list is a plain array object rather than a dictionary, so it is opened and closed with the
  // calls for bare objects.
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  bool first = true;
  for (auto& thread : m_Threads) {
    if (!Writable(thread.get())) continue;
    // The first thread written opens the bracket, later ones add a space. If none can be
    // referenced, first is still true and an empty array is written.
    PutF(out, first ? "[%R" : " %R", thread->GetObjNum(), 0);
    first = false;
  }
  if (first) Put(out, "[]");
  else Put(out, "]");
  WriteObjEnd(out);
  for (auto& thread : m_Threads) thread->Write(pdf, out);
}

} // namespace Tarvoni
