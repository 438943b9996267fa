#include "foundation/drv_mempool.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/drv_exception.h"

namespace DOCDRV {

namespace {
constexpr std::int32_t kChunkTableStep = 16;

// Freed chunks of at least this size are kept for the next pool that asks
// for one of the same size. Page pictures, soft masks and image rows
// are pools of such chunks, allocated and freed for every page: fresh
// memory from the system costs a page fault per 4 KiB on first touch,
// which made page set-up dearer than drawing.
// Under AddressSanitizer every chunk goes back to the system, so that a
// use after free stays visible.
#if defined(__SANITIZE_ADDRESS__)
#define DRV_MEMPOOL_NO_SHELF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRV_MEMPOOL_NO_SHELF 1
#endif
#endif
#ifdef DRV_MEMPOOL_NO_SHELF
constexpr std::uint32_t kShelvedChunkMin = 0xFFFFFFFFu;
#else
constexpr std::uint32_t kShelvedChunkMin = 1u << 20;
#endif
constexpr std::size_t kShelfBytes = std::size_t{48} << 20;
constexpr int kShelfSlots = 32;

class CChunkShelf {
 public:
  // A kept chunk of exactly size bytes (a chunk's size is its callers'
  // business: GetChunk reports it), or null.
  unsigned char* Take(std::uint32_t size) {
    std::lock_guard<std::mutex> lock(m_Lock);
    for (int i = 0; i < m_Count; ++i) {
      if (m_Slots[i].Size != size) continue;
      unsigned char* buf = m_Slots[i].Buffer;
      m_Bytes -= size;
      m_Slots[i] = m_Slots[--m_Count];
      return buf;
    }
    return nullptr;
  }
  // Keeps the chunk when there is room, else frees it.
  void Give(unsigned char* buf, std::uint32_t size) {
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      if (m_Count < kShelfSlots && m_Bytes + size <= kShelfBytes) {
        m_Slots[m_Count++] = CMemPool::TChunk{size, buf};
        m_Bytes += size;
        return;
      }
    }
    std::free(buf);
  }

 private:
  std::mutex m_Lock;
  CMemPool::TChunk m_Slots[kShelfSlots] = {};
  int m_Count = 0;
  std::size_t m_Bytes = 0;
};

// Never destroyed: pools in static objects may free chunks at exit.
CChunkShelf& Shelf() {
  static CChunkShelf* shelf = new CChunkShelf();
  return *shelf;
}

} // namespace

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
    unsigned char* buf = wanted >= kShelvedChunkMin ? Shelf().Take(wanted) : nullptr;
    if (!buf) buf = static_cast<unsigned char*>(std::malloc(wanted));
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
    for (std::int32_t i = 0; i < m_TableCapacity; ++i) {
      TChunk& chunk = m_Chunks[i];
      if (chunk.Buffer && chunk.Size >= kShelvedChunkMin)
        Shelf().Give(chunk.Buffer, chunk.Size);
      else
        std::free(chunk.Buffer);
    }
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
  // The unit stays: the pool is emptied, not unset, and a later Alloc rounds
  // by the unit, which a zero would turn into a division by zero.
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
