#pragma once

// Scoped counters and flags that bound recursion in the reader and are
// restored however a parse ends (engine exceptions included).

#include <cstdint>
#include <vector>

#include "tarvoni/reader/pdf_parsed_obj.h"
#include "tarvoni/reader/pdf_xref_entries.h"

namespace Tarvoni {

class CDepthGuard {
 public:
  CDepthGuard(int& counter, int limit) : m_Counter(counter) { m_Ok = ++m_Counter <= limit; }
  ~CDepthGuard() { --m_Counter; }
  CDepthGuard(const CDepthGuard&) = delete;
  CDepthGuard& operator=(const CDepthGuard&) = delete;
  bool Ok() const { return m_Ok; }

 private:
  int& m_Counter;
  bool m_Ok;
};

// Marks a cross-reference entry as being parsed; the entry array does not
// grow while objects are parsed, but the guard looks it up by index anyway.
class CBusyEntryGuard {
 public:
  CBusyEntryGuard(CXRefEntries& entries, std::uint32_t index) : m_Entries(entries), m_Index(index) {
    if (m_Index < m_Entries.size()) m_Entries[m_Index].Busy = 1;
  }
  ~CBusyEntryGuard() {
    if (m_Index < m_Entries.size()) m_Entries[m_Index].Busy = 0;
  }
  CBusyEntryGuard(const CBusyEntryGuard&) = delete;
  CBusyEntryGuard& operator=(const CBusyEntryGuard&) = delete;

 private:
  CXRefEntries& m_Entries;
  std::uint32_t m_Index;
};

// Sets a flag for one scope and gives it its earlier value back on exit.
template <typename T>
class CRestoreOnExit {
 public:
  CRestoreOnExit(T& value, T scoped) : m_Value(value), m_Saved(value) { m_Value = scoped; }
  ~CRestoreOnExit() { m_Value = m_Saved; }
  CRestoreOnExit(const CRestoreOnExit&) = delete;
  CRestoreOnExit& operator=(const CRestoreOnExit&) = delete;

 private:
  T& m_Value;
  T m_Saved;
};

} // namespace Tarvoni
