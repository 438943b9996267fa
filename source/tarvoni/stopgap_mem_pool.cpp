/*
 * Hands out memory by advancing m_Used through the current chunk and adds a chunk when the rest is
 * too small. Single blocks are not freed; Clear releases everything, which invalidates all
 * pointers handed out.
 */
#include "tarvoni/stopgap_mem_pool.h"

#include <cstring>
#include <limits>
#include <new>

#include "foundation/drv_exception.h"

namespace Tarvoni {

void* CReaderMemPool::Alloc(std::size_t size) {
  if (size > std::numeric_limits<std::size_t>::max() / 2) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  std::size_t need = RoundUp(size == 0 ? 1 : size);
  if (m_Current == nullptr || m_CurrentSize - m_Used < need) {
    std::size_t chunk = need > m_ChunkSize ? need : m_ChunkSize;
    // Chunks are made of 8-byte words, which aligns their start; 100 bytes become 13 words, or 104
    // bytes.
    std::size_t words = (chunk + 7) / 8;
    std::unique_ptr<std::uint64_t[]> block(new (std::nothrow) std::uint64_t[words]);
    if (!block) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    m_Current = reinterpret_cast<std::uint8_t*>(block.get());
    m_CurrentSize = words * 8;
    m_Used = 0;
    m_Reserved += m_CurrentSize;
    m_Chunks.push_back(std::move(block));
  }
  void* p = m_Current + m_Used;
  m_Used += need;
  return p;
}

void* CReaderMemPool::Realloc(void* last, std::size_t oldSize, std::size_t newSize) {
  std::size_t oldR = RoundUp(oldSize), newR = RoundUp(newSize == 0 ? 1 : newSize);
  auto* p = static_cast<std::uint8_t*>(last);
  // Resizing in place works only for the block that ends at m_Used. With unit 8, going from 10 to
  // 20 bytes moves m_Used up by 8.
  if (p != nullptr && p + oldR == m_Current + m_Used && m_Used - oldR + newR <= m_CurrentSize) {
    m_Used = m_Used - oldR + newR;
    return p;
  }
  void* moved = Alloc(newSize);
  if (p != nullptr) std::memcpy(moved, p, oldSize < newSize ? oldSize : newSize);
  return moved;
}

void CReaderMemPool::Shrink(std::size_t oldSize, std::size_t newSize) {
  // With unit 8, shrinking 20 to 5 returns 24 - 8 = 16 bytes.
  std::size_t back = RoundUp(oldSize) - (newSize == 0 ? 0 : RoundUp(newSize));
  if (back <= m_Used) m_Used -= back;
}

void CReaderMemPool::Clear() {
  m_Chunks.clear();
  m_Current = nullptr;
  m_CurrentSize = m_Used = m_Reserved = 0;
}

} // namespace Tarvoni
