#pragma once

// The reader's cross-reference entries by object number. Numbers up to a
// bound that follows the source size live in an array; an object actually
// found with a larger number (a file that numbers its few objects in the
// thousands) gets an entry of its own in a map, so that a large number
// costs one entry rather than an array up to it. Neither part holds more
// entries than the bound, so that a hostile number or /Size allocates no
// more than the source could describe.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tarvoni/reader/pdf_parsed_obj.h"

namespace Tarvoni {

class CXRefEntries {
 public:
  // The entry count: one past the largest object number with an entry,
  // or more where the count was extended.
  std::size_t size() const {
    std::size_t n = m_Dense.size() > m_Counted ? m_Dense.size() : m_Counted;
    if (!m_Sparse.empty() && m_Sparse.rbegin()->first >= n) n = static_cast<std::size_t>(m_Sparse.rbegin()->first) + 1;
    return n;
  }
  // Counts numbers up to `count` as entries without storing them: they
  // read as free entries.
  void ExtendCount(std::size_t count) {
    if (count > m_Counted) m_Counted = count;
  }
  std::size_t DenseSize() const { return m_Dense.size(); }
  std::size_t SparseSize() const { return m_Sparse.size(); }

  // The entry of an object number; a number without an entry gives a free
  // entry whose changes are not kept.
  TXRefEntry& operator[](std::size_t n) {
    if (n < m_Dense.size()) return m_Dense[n];
    auto it = m_Sparse.find(static_cast<std::uint32_t>(n));
    if (it != m_Sparse.end() && n <= UINT32_MAX) return it->second;
    m_Absent = TXRefEntry{};
    return m_Absent;
  }
  const TXRefEntry& operator[](std::size_t n) const {
    if (n < m_Dense.size()) return m_Dense[n];
    auto it = m_Sparse.find(static_cast<std::uint32_t>(n));
    if (it != m_Sparse.end() && n <= UINT32_MAX) return it->second;
    return kFree;
  }
  bool Has(std::size_t n) const { return n < m_Dense.size() || (n <= UINT32_MAX && m_Sparse.count(static_cast<std::uint32_t>(n)) != 0); }

  // Grows the array part to `count` entries (the caller bounds it); map
  // entries it now covers move into the array.
  void GrowDense(std::size_t count) {
    if (count <= m_Dense.size()) return;
    m_Dense.resize(count, TXRefEntry{});
    for (auto it = m_Sparse.begin(); it != m_Sparse.end() && it->first < count;) {
      m_Dense[it->first] = it->second;
      it = m_Sparse.erase(it);
    }
  }
  // The entry for object `n` that a cross-reference row or an object
  // header found: in the array when it reaches n, otherwise a map entry
  // while the map holds fewer than `bound` entries. Null beyond that.
  TXRefEntry* Register(std::uint32_t n, std::size_t bound) {
    if (n < m_Dense.size()) return &m_Dense[n];
    auto it = m_Sparse.find(n);
    if (it != m_Sparse.end()) return &it->second;
    if (m_Sparse.size() >= bound) return nullptr;
    return &m_Sparse.emplace(n, TXRefEntry{}).first->second;
  }
  // The object number of an entry got from this table, or size() when the
  // entry is not one of them.
  std::size_t NumberOf(const TXRefEntry* entry) const {
    if (!m_Dense.empty() && entry >= m_Dense.data() && entry < m_Dense.data() + m_Dense.size())
      return static_cast<std::size_t>(entry - m_Dense.data());
    for (const auto& kv : m_Sparse)
      if (&kv.second == entry) return kv.first;
    return size();
  }
  // The next object number after n that has an entry (size() when none):
  // walks the entries without visiting every number below a large one.
  std::size_t Next(std::size_t n) const {
    if (n + 1 < m_Dense.size()) return n + 1;
    auto it = m_Sparse.upper_bound(n >= UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n));
    return it == m_Sparse.end() ? size() : static_cast<std::size_t>(it->first);
  }
  template <typename F>
  void ForEach(F&& f) {
    for (TXRefEntry& e : m_Dense) f(e);
    for (auto& kv : m_Sparse) f(kv.second);
  }
  void Clear() {
    std::vector<TXRefEntry>().swap(m_Dense);
    m_Sparse.clear();
    m_Counted = 0;
  }

 private:
  static constexpr TXRefEntry kFree{};
  std::vector<TXRefEntry> m_Dense;
  std::map<std::uint32_t, TXRefEntry> m_Sparse;
  TXRefEntry m_Absent{};
  std::size_t m_Counted = 0;
};

}  // namespace Tarvoni
