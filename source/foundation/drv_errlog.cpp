#include "foundation/drv_errlog.h"

#include <cstdlib>
#include <cstring>

namespace DOCDRV {

void CErrLog::AddMessage(const char* srcFile, std::int32_t srcLine, const char* message,
                         std::int32_t objNum, std::int32_t offset) noexcept {
  // A full log is tested before the lock is taken: this is the hot path of
  // damaged files that produce thousands of messages.
  if (m_Count >= m_Max) return;
  CLockGuard guard(m_Lock);
  if (m_Count >= m_Max) return;
  if (m_Count == m_Capacity) {
    std::int32_t newCap = m_Capacity + m_GrowStep;
    void* grown = std::realloc(m_Entries, sizeof(TErrLogEntry*) * static_cast<std::size_t>(newCap));
    if (!grown) return;
    m_Entries = static_cast<TErrLogEntry**>(grown);
    m_Capacity = newCap;
  }
  auto* entry = static_cast<TErrLogEntry*>(std::malloc(sizeof(TErrLogEntry)));
  if (!entry) return;
  std::size_t len = message ? std::strlen(message) : 0;
  entry->Message = static_cast<char*>(std::malloc(len + 1));
  if (!entry->Message) {
    std::free(entry);
    return;
  }
  if (len) std::memcpy(entry->Message, message, len);
  entry->Message[len] = 0;
  entry->ObjNum = objNum;
  entry->Offset = offset;
  entry->SrcFile = srcFile;
  entry->SrcLine = srcLine;
  m_Entries[m_Count++] = entry;
}

void CErrLog::FreeAll() noexcept {
  CLockGuard guard(m_Lock);
  FreeEntries();
}

// Without the lock: the destructor runs when the owner (and perhaps its lock
// block) is going away.
void CErrLog::FreeEntries() noexcept {
  for (std::int32_t i = 0; i < m_Count; ++i) {
    std::free(m_Entries[i]->Message);
    std::free(m_Entries[i]);
  }
  std::free(m_Entries);
  m_Entries = nullptr;
  m_Count = 0;
  m_Capacity = 0;
}

} // namespace DOCDRV
