/*
 * Keeps rendered glyphs in slots chosen by a checksum of matrix, render mode and line width.
 * SelectSlot makes a slot current, Lookup finds a glyph in its linked list, and Insert adds a node
 * whose data the caller fills. Nodes and data come from chunk pools that are only given back
 * whole, so emptying a slot ends the life of every pointer obtained from it.
 */
#include "tarvoni/render/glyph_outline_cache.h"

#include <cmath>
#include <new>
#include <utility>

#include "foundation/drv_crc32.h"

namespace Tarvoni {

// ------------------------------------------------------------------ pools

void* CChunkPool::Allocate(std::size_t size) {
  if (size == 0) size = 1;
  // Sizes are rounded up to a multiple of 8 (13 becomes 16), so that each block starts aligned for
  // the pointers in a node.
  size = (size + 7) & ~std::size_t(7);
  while (m_Current < m_Chunks.size()) {
    TChunk& chunk = m_Chunks[m_Current];
    if (chunk.Size - m_Used >= size) {
      void* at = chunk.Bytes.get() + m_Used;
      m_Used += size;
      return at;
    }
    // The rest of a chunk that is too short is passed over until the next Rewind.
    ++m_Current;
    m_Used = 0;
  }
  TChunk chunk;
  // A request larger than the usual chunk gets a chunk of exactly its own size.
  chunk.Size = size > m_ChunkSize ? size : m_ChunkSize;
  chunk.Bytes.reset(new std::uint8_t[chunk.Size]);
  m_Chunks.push_back(std::move(chunk));
  m_Current = m_Chunks.size() - 1;
  m_Used = size;
  return m_Chunks.back().Bytes.get();
}

void CChunkPool::Rewind() noexcept {
  m_Current = 0;
  m_Used = 0;
}

void CChunkPool::Clear() noexcept {
  m_Chunks.clear();
  Rewind();
}

std::size_t CChunkPool::Bytes() const noexcept {
  std::size_t n = 0;
  for (const TChunk& c : m_Chunks) n += c.Size;
  return n;
}

// ------------------------------------------------------------------ slots

TCachedGlyph* CGlyphOutlineSlot::Lookup(std::uint16_t code) noexcept {
  TCachedGlyph* found = nullptr;
  // From both ends at once, the oldest end first at each step.
  for (TCachedGlyph *a = Oldest, *b = Newest; a && b; a = a->Newer, b = b->Older) {
    if (a->Code == code) {
      found = a;
      break;
    }
    if (b->Code == code) {
      found = b;
      break;
    }
  }
  if (!found) return nullptr;
  ++found->Hits;
  // A node hit more often than its older neighbour moves toward the start,
  // where the walk looks first; the contents change places, the links stay.
  if (TCachedGlyph* older = found->Older; older && older->Hits < found->Hits) {
    // A node returned by an earlier lookup may describe another glyph from here on.
    std::swap(older->Advance, found->Advance);
    std::swap(older->Extra, found->Extra);
    std::swap(older->Code, found->Code);
    std::swap(older->Hits, found->Hits);
    std::swap(older->Data, found->Data);
    std::swap(older->Size, found->Size);
    found = older;
  }
  // The 16-bit count would wrap to 0 at the next hit, so counts restart from list order: of three
  // nodes the newest gets 0 and the oldest 2.
  if (found->Hits == 0xFFFF) {
    std::uint16_t n = 0;
    for (TCachedGlyph* g = Newest; g; g = g->Older) g->Hits = n++;
  }
  return found;
}

std::uint8_t* CGlyphOutlineSlot::Insert(std::uint32_t size, std::uint16_t code, float advance, std::int32_t extra) {
  // Both allocations come before any link changes, so a std::bad_alloc leaves the list as it was.
  // The code is not searched for here; that is Lookup's part.
  auto* node = new (m_NodePool.Allocate(sizeof(TCachedGlyph))) TCachedGlyph();
  node->Data = static_cast<std::uint8_t*>(m_DataPool.Allocate(size));
  node->Size = size;
  node->Advance = advance;
  node->Extra = extra;
  node->Code = code;
  node->Older = Newest;
  if (Newest) Newest->Newer = node;
  Newest = node;
  if (!Oldest) Oldest = node;
  return node->Data;
}

void CGlyphOutlineSlot::Empty() noexcept {
  Key = 0;
  Hits = 0;
  Oldest = Newest = nullptr;
  if (m_DataPool.ChunkCount() > 2) m_DataPool.Clear();
  else m_DataPool.Rewind();
  m_NodePool.Rewind();
}

// ------------------------------------------------------------------ cache

void CGlyphOutlineCache::Reset(std::int32_t parameter) noexcept {
  if (parameter == m_Parameter) return;
  m_Parameter = parameter;
  // Slots past m_SlotCount are kept empty, which lets SelectSlot take the next one without
  // emptying it.
  for (std::uint32_t i = 0; i < m_SlotCount; ++i) m_Slots[i].Empty();
  m_SlotCount = 0;
  m_Current = nullptr;
}

CGlyphOutlineSlot& CGlyphOutlineCache::SelectSlot(const std::int32_t matrix[4], std::int32_t renderMode,
                                                  float lineWidth) noexcept {
  std::uint32_t state = 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) DOCDRV::CRC32Int(state, static_cast<std::uint32_t>(matrix[i]));
  // Line width counts only for modes above 1, so runs in other modes share a slot whatever their
  // width. It is taken in 16.16: 1.5 becomes 98304.
  if (renderMode > 1) DOCDRV::CRC32Int(state, static_cast<std::uint32_t>(static_cast<std::int32_t>(lineWidth * 65536.0f)));
  const std::uint32_t key = DOCDRV::CRC32Int(state, static_cast<std::uint32_t>(renderMode));
  if (m_Current && m_Current->Key == key) {
    // Only selecting the current slot again counts as a hit; returning to a slot through the
    // search below adds none.
    ++m_Current->Hits;
    return *m_Current;
  }
  for (std::uint32_t i = m_SlotCount; i-- > 0;)
    if (m_Slots[i].Key == key) return *(m_Current = &m_Slots[i]);
  if (m_SlotCount < kSlots) {
    m_Current = &m_Slots[m_SlotCount++];
    m_Current->Key = key;
    m_Current->Hits = 0;
    return *m_Current;
  }
  std::uint32_t least = 0;
  // Equal counts favour the lower index: with hits 4, 1, 1, 7 slot 1 is reused.
  for (std::uint32_t i = 1; i < kSlots; ++i)
    if (m_Slots[i].Hits < m_Slots[least].Hits) least = i;
  m_Current = &m_Slots[least];
  m_Current->Empty();
  m_Current->Key = key;
  return *m_Current;
}

std::size_t CGlyphOutlineCache::Bytes() const noexcept {
  std::size_t n = sizeof(*this);
  for (const CGlyphOutlineSlot& s : m_Slots) n += s.Bytes();
  return n;
}

// ------------------------------------------------------------------ matrix

bool ComputeGlyphMatrix(double scale, double m[6], double horizontalScaling, std::int32_t glyphMatrix[4]) noexcept {
  const double h = scale * horizontalScaling;
  // The caller's matrix is scaled in place, so a second call on the same values would scale it
  // twice.
  m[0] *= h;
  m[1] *= h;
  m[2] *= scale;
  m[3] *= scale;
  // The scale already holds the division by 1000, so 0.5 here stands for 500 pixels to the em. A
  // NaN entry makes the result false.
  const bool small = std::fabs(m[0]) + std::fabs(m[2]) < 0.5 && std::fabs(m[1]) + std::fabs(m[3]) < 0.5;
  for (int i = 0; i < 4; ++i) {
    const double v = m[i] * 65536.0;
    // The cast below cuts toward zero, so half is added away from zero first: 0.012 gives 786.432,
    // then 786.932, and ends as 786.
    const double rounded = v > 0 ? v + 0.5 : v - 0.5;
    // Beyond the 16.16 range (and for NaN) the nearest representable value.
    glyphMatrix[i] = !(rounded == rounded)         ? 0
                     : rounded >= 2147483647.0    ? 2147483647
                     : rounded <= -2147483648.0   ? -2147483647 - 1
                                                  : static_cast<std::int32_t>(rounded);
  }
  return small;
}

}  // namespace Tarvoni
