#pragma once

// Stand-in for the engine's error log until it lands on main: keeps the
// non-fatal problems met while reading, up to a maximum count.

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvoni {

struct TReaderLogEntry {
  std::string Message;
  std::int32_t ObjNum;
  std::int64_t Offset;
  const char* SrcFile;
  std::int32_t SrcLine;
};

class CReaderErrLog {
 public:
  void AddMessage(const char* srcFile, int srcLine, const char* message, std::int32_t objNum,
                  std::int64_t offset) {
    if (static_cast<std::int32_t>(m_Entries.size()) >= m_Max) return;
    m_Entries.push_back({message ? message : "", objNum, offset, srcFile, srcLine});
  }
  void SetMaxCount(std::int32_t max) { m_Max = max; }
  const std::vector<TReaderLogEntry>& Entries() const { return m_Entries; }
  std::size_t Count() const { return m_Entries.size(); }
  void FreeAll() { m_Entries.clear(); }

 private:
  std::vector<TReaderLogEntry> m_Entries;
  std::int32_t m_Max = 100;
};

} // namespace Tarvoni
