#include "foundation/drv_mempool.h"

#include <cstdlib>
#include <cstring>

#include "foundation/drv_exception.h"

namespace DOCDRV {

namespace {
constexpr std::int32_t kChunkTableStep = 16;
}

void CMemPool::Init(std::uint32_t unit, std::uint32_t chunkSize) noexcept {
  m_Unit = unit ? unit : 1;
  m_ChunkSize = chunkSize ? chunkSize : 1;
  m_Offset = 0;
  m_CurrChunk = 0;
  m_ChunkCount = 0;
  m_TableCapacity = 0;
  m_CurrData = nullptr;
  m_Chunks = nullptr;
}

std::uint32_t CMemPool::RoundUp(std::uint32_t size) const {
  std::uint64_t rounded = (static_cast<std::uint64_t>(size) + m_Unit - 1) / m_Unit * m_Unit;
  if (rounded > 0xFFFFFFFFull) throw CDrvException(E_OUT_OF_MEMORY);
  return static_cast<std::uint32_t>(rounded);
}

void CMemPool::OpenChunk(std::uint32_t size) {
  if (m_CurrChunk >= m_TableCapacity) {
    std::int32_t newCap = m_TableCapacity + kChunkTableStep;
    void* grown = std::realloc(m_Chunks, sizeof(TChunk) * static_cast<std::size_t>(newCap));
    if (!grown) throw CDrvException(E_OUT_OF_MEMORY);
    m_Chunks = static_cast<TChunk*>(grown);
    for (std::int32_t i = m_TableCapacity; i < newCap; ++i) m_Chunks[i] = TChunk{0, nullptr};
    m_TableCapacity = newCap;
  }
  std::uint32_t wanted = size > m_ChunkSize ? size : m_ChunkSize;
  TChunk& chunk = m_Chunks[m_CurrChunk];
  if (!chunk.Buffer) {
    auto* buf = static_cast<unsigned char*>(std::malloc(wanted));
    if (!buf) throw CDrvException(E_OUT_OF_MEMORY);
    chunk.Buffer = buf;
    chunk.Size = wanted;
    ++m_ChunkCount;
  } else if (chunk.Size < wanted) {
    // A chunk kept from earlier use that is too small for this request.
    void* grown = std::realloc(chunk.Buffer, wanted);
    if (!grown) throw CDrvException(E_OUT_OF_MEMORY);
    chunk.Buffer = static_cast<unsigned char*>(grown);
    chunk.Size = wanted;
  }
  m_Offset = 0;
  m_CurrData = chunk.Buffer;
}

void* CMemPool::Alloc(std::uint32_t size) {
  size = RoundUp(size);
  if (m_CurrChunk < m_TableCapacity && m_CurrData &&
      static_cast<std::uint64_t>(m_Offset) + size <= m_Chunks[m_CurrChunk].Size &&
      static_cast<std::uint64_t>(m_Offset) + size <= m_ChunkSize) {
    void* block = m_CurrData + m_Offset;
    m_Offset += size;
    return block;
  }
  if (m_CurrChunk < m_TableCapacity && m_CurrData) ++m_CurrChunk;
  OpenChunk(size);
  m_Offset = size;
  return m_CurrData;
}

void* CMemPool::GrowLast(std::uint32_t oldSize, std::uint32_t newSize) {
  oldSize = RoundUp(oldSize);
  newSize = RoundUp(newSize);
  if (!m_CurrData || oldSize > m_Offset) {
    // Nothing (or not that much) was allocated: a fresh block is all we can give.
    return Alloc(newSize);
  }
  std::uint32_t start = m_Offset - oldSize;
  TChunk& chunk = m_Chunks[m_CurrChunk];
  if (start == 0) {
    // The only block of its chunk: grow the chunk in place.
    if (chunk.Size < newSize) {
      void* grown = std::realloc(chunk.Buffer, newSize);
      if (!grown) throw CDrvException(E_OUT_OF_MEMORY);
      chunk.Buffer = static_cast<unsigned char*>(grown);
      chunk.Size = newSize;
      m_CurrData = chunk.Buffer;
    }
    m_Offset = newSize;
    return chunk.Buffer;
  }
  if (static_cast<std::uint64_t>(start) + newSize <= chunk.Size) {
    m_Offset = start + newSize;
    return chunk.Buffer + start;
  }
  unsigned char* oldBlock = chunk.Buffer + start;
  ++m_CurrChunk;
  // OpenChunk may move the chunk table but never the old chunk's buffer.
  OpenChunk(newSize);
  std::memcpy(m_CurrData, oldBlock, oldSize < newSize ? oldSize : newSize);
  m_Offset = newSize;
  return m_CurrData;
}

void* CMemPool::GetChunk(std::int32_t index, std::uint32_t& size) const noexcept {
  size = 0;
  if (index < 0 || index >= m_TableCapacity || !m_Chunks[index].Buffer) return nullptr;
  size = index == m_CurrChunk ? m_Offset : m_Chunks[index].Size;
  return m_Chunks[index].Buffer;
}

void CMemPool::Clear() noexcept {
  if (m_Chunks) {
    for (std::int32_t i = 0; i < m_TableCapacity; ++i) std::free(m_Chunks[i].Buffer);
    std::free(m_Chunks);
  }
  m_Chunks = nullptr;
  m_Offset = 0;
  m_CurrChunk = 0;
  m_ChunkCount = 0;
  m_TableCapacity = 0;
  m_CurrData = nullptr;
}

void CMemPool::MoveTo(CMemPool& dest) noexcept {
  if (&dest == this) return;
  dest.Clear();
  dest.m_Unit = m_Unit;
  dest.m_Offset = m_Offset;
  dest.m_CurrChunk = m_CurrChunk;
  dest.m_ChunkCount = m_ChunkCount;
  dest.m_TableCapacity = m_TableCapacity;
  dest.m_CurrData = m_CurrData;
  dest.m_Chunks = m_Chunks;
  m_Offset = 0;
  m_CurrChunk = 0;
  m_ChunkCount = 0;
  m_TableCapacity = 0;
  m_CurrData = nullptr;
  m_Chunks = nullptr;
}

void CMemPool::Release() noexcept {
  // Frees everything; the pool is empty (and reusable) afterwards.
  Clear();
}

} // namespace DOCDRV
