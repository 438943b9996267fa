#pragma once

#include <cstdint>

#include "foundation/drv_lock.h"

namespace DOCDRV {

// One collected problem. The message is the log's own copy; SrcFile names the
// engine module that made the entry and is not copied.
struct TErrLogEntry {
  char* Message;
  std::int32_t ObjNum;  // -1 when not known
  std::int32_t Offset;  // -1 when not known
  const char* SrcFile;
  std::int32_t SrcLine;
};

// The error log of an engine object: the non-fatal problems met while reading
// or repairing documents, and the error messages when the host asks for them
// to be logged instead of reported. Out of memory never reports: the message
// is dropped and the log stays as it was.
class CErrLog {
 public:
  static constexpr std::int32_t kGrowStep = 100;
  static constexpr std::int32_t kDefaultMax = 100;

  explicit CErrLog(CLockBlock* lock = nullptr) noexcept : m_Lock(lock) {}
  CErrLog(const CErrLog&) = delete;
  CErrLog& operator=(const CErrLog&) = delete;
  ~CErrLog() { FreeEntries(); }

  void SetLock(CLockBlock* lock) noexcept { m_Lock = lock; }

  // Appends an entry; callers pass -1 for an object number or offset they do
  // not have. A full log drops the message.
  void AddMessage(const char* srcFile, std::int32_t srcLine, const char* message,
                  std::int32_t objNum, std::int32_t offset) noexcept;

  // Frees every entry and the entry array; the count goes back to 0.
  void FreeAll() noexcept;
  void Clear() noexcept { FreeAll(); }

  std::int32_t Count() const noexcept { return m_Count; }
  std::int32_t Capacity() const noexcept { return m_Capacity; }
  std::int32_t MaxCount() const noexcept { return m_Max; }
  void SetMaxCount(std::int32_t max) noexcept { m_Max = max; }
  // The entry at an index, or null outside the log.
  const TErrLogEntry* Entry(std::int32_t index) const noexcept {
    return (index >= 0 && index < m_Count) ? m_Entries[index] : nullptr;
  }

 private:
  void FreeEntries() noexcept;

  std::int32_t m_Count{0};
  TErrLogEntry** m_Entries{nullptr};
  std::int32_t m_GrowStep{kGrowStep};
  std::int32_t m_Capacity{0};
  std::int32_t m_Max{kDefaultMax};
  CLockBlock* m_Lock;
};

} // namespace DOCDRV
