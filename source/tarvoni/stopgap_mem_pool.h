#pragma once

// Stand-in for the foundation's pooled allocator until it lands on main:
// the reader needs only allocation, growing or shrinking the last
// allocation, and freeing everything at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Tarvoni {

class CReaderMemPool {
 public:
  CReaderMemPool(std::size_t unit, std::size_t chunkSize) : m_Unit(unit), m_ChunkSize(chunkSize) {}
  CReaderMemPool(const CReaderMemPool&) = delete;
  CReaderMemPool& operator=(const CReaderMemPool&) = delete;

  // Returns size bytes rounded up to the unit; raises out of memory.
  void* Alloc(std::size_t size);
  // Grows or shrinks the pool's last allocation; moves it to a new chunk
  // when it does not fit, copying min(oldSize, newSize) bytes.
  void* Realloc(void* last, std::size_t oldSize, std::size_t newSize);
  // Gives back the tail of the last allocation.
  void Shrink(std::size_t oldSize, std::size_t newSize);
  void Clear();
  std::size_t BytesReserved() const { return m_Reserved; }

 private:
  std::size_t RoundUp(std::size_t n) const { return (n + m_Unit - 1) / m_Unit * m_Unit; }

  std::size_t m_Unit;
  std::size_t m_ChunkSize;
  std::vector<std::unique_ptr<std::uint64_t[]>> m_Chunks;
  std::uint8_t* m_Current = nullptr;
  std::size_t m_CurrentSize = 0;
  std::size_t m_Used = 0;
  std::size_t m_Reserved = 0;
};

} // namespace Tarvoni
