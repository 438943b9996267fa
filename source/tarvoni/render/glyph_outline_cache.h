#pragma once

// A font's cache of small glyphs as the rasterizer rendered them: up to four
// slots, one per combination of glyph matrix, render mode and line width,
// each holding the rendered data of the glyphs met in it, keyed by a 16-bit
// glyph code. Nodes hit more often move toward the start of the slot's
// list; the slot hit least gives way to a fifth combination.
//
// The renderer keeps the coverage of small glyphs per page instead
// (CGlyphCoverageCache, which also tells glyph positions apart by quarter
// pixels); this cache is the per-font design measured against it by
// bench/glyph_cache_bench.cpp (see the README).

#include <cstdint>
#include <memory>
#include <vector>

namespace Tarvoni {

struct TCachedGlyph {
  float Advance = 0;
  std::int32_t Extra = 0;
  std::uint16_t Code = 0;
  std::uint16_t Hits = 0;
  std::uint8_t* Data = nullptr;  // in the slot's data pool
  std::uint32_t Size = 0;
  TCachedGlyph* Newer = nullptr;
  TCachedGlyph* Older = nullptr;
};

// Memory handed out in chunks and taken back only all at once.
class CChunkPool {
 public:
  explicit CChunkPool(std::size_t chunkSize) noexcept : m_ChunkSize(chunkSize) {}
  void* Allocate(std::size_t size);
  // Back to the first chunk, the chunks kept.
  void Rewind() noexcept;
  // Every chunk freed.
  void Clear() noexcept;
  std::size_t ChunkCount() const noexcept { return m_Chunks.size(); }
  std::size_t Bytes() const noexcept;

 private:
  struct TChunk {
    std::unique_ptr<std::uint8_t[]> Bytes;
    std::size_t Size = 0;
  };
  std::size_t m_ChunkSize;
  std::vector<TChunk> m_Chunks;
  std::size_t m_Current = 0;  // chunk being filled
  std::size_t m_Used = 0;     // bytes used in it
};

class CGlyphOutlineSlot {
 public:
  CGlyphOutlineSlot() noexcept : m_DataPool(8192), m_NodePool(64 * sizeof(TCachedGlyph)) {}
  // The node of a code, its hits counted; null when the slot has none.
  TCachedGlyph* Lookup(std::uint16_t code) noexcept;
  // A new node, newest of the slot; its data (size bytes, to be filled by
  // the caller). Throws std::bad_alloc when memory is short.
  std::uint8_t* Insert(std::uint32_t size, std::uint16_t code, float advance, std::int32_t extra);
  // Forgets every node; the data pool keeps up to two chunks for reuse.
  void Empty() noexcept;

  std::uint32_t Key = 0;
  std::uint32_t Hits = 0;
  TCachedGlyph* Oldest = nullptr;
  TCachedGlyph* Newest = nullptr;
  std::size_t Bytes() const noexcept { return m_DataPool.Bytes() + m_NodePool.Bytes(); }

 private:
  CChunkPool m_DataPool;
  CChunkPool m_NodePool;
};

class CGlyphOutlineCache {
 public:
  static constexpr std::uint32_t kSlots = 4;
  explicit CGlyphOutlineCache(std::int32_t parameter) noexcept : m_Parameter(parameter) {}
  // A new parameter empties every slot; the same one keeps them.
  void Reset(std::int32_t parameter) noexcept;
  // Makes the slot of a glyph matrix (16.16), render mode and line width
  // current, reusing the slot with the fewest hits when four are in use.
  CGlyphOutlineSlot& SelectSlot(const std::int32_t matrix[4], std::int32_t renderMode, float lineWidth) noexcept;
  CGlyphOutlineSlot* CurrentSlot() const noexcept { return m_Current; }
  CGlyphOutlineSlot& Slot(std::uint32_t i) noexcept { return m_Slots[i]; }
  std::uint32_t SlotCount() const noexcept { return m_SlotCount; }
  std::int32_t Parameter() const noexcept { return m_Parameter; }
  std::size_t Bytes() const noexcept;

 private:
  std::uint32_t m_SlotCount = 0;
  CGlyphOutlineSlot* m_Current = nullptr;
  CGlyphOutlineSlot m_Slots[kSlots];
  std::int32_t m_Parameter;
};

// The glyph matrix of a text run: M (text space to device, six values)
// becomes [H 0 0 S 0 0] x M with S the font's scale (size / 1000) and H = S
// times the horizontal scaling; its first four entries go to glyphMatrix in
// 16.16 fixed point (rounded half away from zero). True when the glyphs are
// small: an em spans less than 500 device pixels both ways.
bool ComputeGlyphMatrix(double scale, double m[6], double horizontalScaling, std::int32_t glyphMatrix[4]) noexcept;

}  // namespace Tarvoni
