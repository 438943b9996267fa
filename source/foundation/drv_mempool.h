#pragma once

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

// Pooled allocator: hands out many small blocks from large chunks and frees
// them all at once. Parsers create hundreds of thousands of small nodes from
// it, so the common allocation is a rounding, a comparison and an addition.
// Blocks are never freed one by one. Allocation failure throws the engine's
// out-of-memory exception and leaves the pool consistent.
class CMemPool {
 public:
  struct TChunk {
    std::uint32_t Size;
    unsigned char* Buffer;
  };

  CMemPool() noexcept = default;
  CMemPool(std::uint32_t unit, std::uint32_t chunkSize) noexcept { Init(unit, chunkSize); }
  CMemPool(const CMemPool&) = delete;
  CMemPool& operator=(const CMemPool&) = delete;
  ~CMemPool() { Release(); }

  // Sets the rounding unit and the normal chunk size of an empty pool.
  void Init(std::uint32_t unit, std::uint32_t chunkSize) noexcept;

  // Returns a block of `size` bytes rounded up to the unit.
  void* Alloc(std::uint32_t size);
  // Grows the block that was allocated last from oldSize to newSize bytes,
  // keeping its first oldSize bytes; the block may move.
  void* GrowLast(std::uint32_t oldSize, std::uint32_t newSize);
  // The buffer of a chunk; size receives the used bytes of the current chunk
  // and the full size of any other chunk. Null for an index without a chunk.
  void* GetChunk(std::int32_t index, std::uint32_t& size) const noexcept;
  // Frees every chunk; unit and chunk size stay.
  void Clear() noexcept;
  // Hands every chunk over to the destination (which is cleared first and
  // keeps its own chunk size); this pool is left empty.
  void MoveTo(CMemPool& dest) noexcept;
  // Frees the chunks and the chunk table (the pool's destruction).
  void Release() noexcept;

  std::uint32_t Unit() const noexcept { return m_Unit; }
  std::uint32_t ChunkSize() const noexcept { return m_ChunkSize; }
  std::uint32_t Offset() const noexcept { return m_Offset; }
  std::int32_t CurrentChunk() const noexcept { return m_CurrChunk; }
  std::int32_t ChunkCount() const noexcept { return m_ChunkCount; }
  std::int32_t TableCapacity() const noexcept { return m_TableCapacity; }

 private:
  std::uint32_t RoundUp(std::uint32_t size) const;
  void OpenChunk(std::uint32_t size);

  std::uint32_t m_Unit{1};
  std::uint32_t m_ChunkSize{4096};
  std::uint32_t m_Offset{0};
  std::int32_t m_CurrChunk{0};
  std::int32_t m_ChunkCount{0};
  std::int32_t m_TableCapacity{0};
  unsigned char* m_CurrData{nullptr};
  TChunk* m_Chunks{nullptr};
};

} // namespace DOCDRV
