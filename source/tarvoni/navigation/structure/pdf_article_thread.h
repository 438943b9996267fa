#pragma once
// Article threads: beads (rectangles on pages) chained in reading order,
// written as the catalog's /Threads array.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_string.h"

namespace Tarvoni {

class IObjectWriter;
class CPDFPage;
class CPDFThread;

// A bead: one rectangle of a thread on a page.
class CPDFArticle : public DOCDRV::CBaseObject {
 public:
  CPDFArticle() noexcept : CBaseObject(DOCDRV::otArticle) {}

  float Rect[4] = {0, 0, 0, 0};  // written in this order
  CPDFArticle* Next = nullptr;   // /N, set when the document is written
  CPDFArticle* Prev = nullptr;   // /V, set when the document is written
  CPDFPage* Page = nullptr;      // /P
  CPDFThread* Thread = nullptr;  // /T

  void Write(IObjectWriter& pdf, DOCDRV::CStream& out);
};

class CPDFThread : public DOCDRV::CBaseObject {
 public:
  CPDFThread() noexcept : CBaseObject(DOCDRV::otThread) {}
  ~CPDFThread() override;
  CPDFThread(const CPDFThread&) = delete;
  CPDFThread& operator=(const CPDFThread&) = delete;

  struct TInfo {
    std::string Key;  // a PDF name with its "/"
    std::unique_ptr<DOCDRV::CString> Value;
  };

  // Appends an information entry (/I). Throws std::bad_alloc.
  DOCDRV::CString& AddInfo(const char* key);
  std::int32_t BeadCount() const noexcept { return static_cast<std::int32_t>(m_Beads.size()); }
  CPDFArticle* BeadAt(std::int32_t index) const noexcept;
  const std::vector<TInfo>& Info() const noexcept { return m_Info; }

  // Appends a bead on the page. Throws std::bad_alloc.
  CPDFArticle& AddBead(CPDFPage* page, const float rect[4]);
  // Deletes the beads on the page.
  void RemoveBeadsOfPage(const CPDFPage* page) noexcept;
  // Deletes the beads not in use and links the others into a ring.
  void Prepare() noexcept;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  std::vector<std::unique_ptr<CPDFArticle>> m_Beads;  // in reading order
  std::vector<TInfo> m_Info;
};

// The document's threads.
class CPDFThreads : public DOCDRV::CBaseObject {
 public:
  CPDFThreads() noexcept : CBaseObject(DOCDRV::otThreads) {}
  ~CPDFThreads() override;
  CPDFThreads(const CPDFThreads&) = delete;
  CPDFThreads& operator=(const CPDFThreads&) = delete;

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_Threads.size()); }
  CPDFThread* At(std::int32_t index) const noexcept;
  // The thread's position, or -1.
  std::int32_t IndexOf(const CPDFThread* thread) const noexcept;
  // Appends a new thread. Throws std::bad_alloc.
  CPDFThread& Add();

  void RemoveBeadsOfPage(const CPDFPage* page) noexcept;
  // Prepares every thread and deletes those without beads; true when any
  // thread remains.
  bool RemoveEmptyThreads() noexcept;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  std::vector<std::unique_ptr<CPDFThread>> m_Threads;
};

} // namespace Tarvoni
