/*
 * Keeps path vertices in fixed-size blocks reached through two parallel tables, one for
 * coordinates and one for command bytes. A vertex index splits into a block number (high bits) and
 * a slot (low 8 bits). Every append ends in AddVertex, which calls AllocateBlock when the count
 * reaches a block that does not exist yet. Readers call Rewind, then Vertex until it returns
 * PATH_STOP.
 */
#include "quelmir/path/qlm_path_storage.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/drv_exception.h"

namespace ras {

namespace {

void* MallocOrThrow(std::size_t bytes) {
  void* p = std::malloc(bytes);
  if (!p) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  return p;
}

} // namespace

std::uint32_t* AllocOrThrow(std::size_t count) {
  // Dividing the limit first keeps the byte count below from wrapping to a small allocation.
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t))
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  return static_cast<std::uint32_t*>(MallocOrThrow(count * sizeof(std::uint32_t)));
}

void CPathStorage::MoveToTransformed(const DOCDRV::CMatrix& m, double x, double y) {
  AddVertex(m.a * x + m.c * y + m.x, m.b * x + m.d * y + m.y, PATH_MOVE_TO);
}

void CPathStorage::LineToTransformed(const DOCDRV::CMatrix& m, double x, double y) {
  AddVertex(m.a * x + m.c * y + m.x, m.b * x + m.d * y + m.y, PATH_LINE_TO);
}

void CPathStorage::AddVertex(double x, double y, unsigned cmd) {
  // A full 32-bit count cannot be represented; report it as the allocation
  // failure it would be long before.
  if (m_Count == std::numeric_limits<std::uint32_t>::max())
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  // Vertex 300 lands in block 1, slot 44. After RemoveAll the old blocks still exist, so refilling
  // allocates nothing until they are used up.
  const std::uint32_t block = m_Count >> kBlockShift;
  if (block >= m_NumBlocks) AllocateBlock(block);
  const unsigned slot = m_Count & kBlockMask;
  double* coords = m_CoordBlocks[block] + slot * 2;
  coords[0] = x;
  coords[1] = y;
  m_CmdBlocks[block][slot] = static_cast<std::uint8_t>(cmd);
  // Counted last: if AllocateBlock throws, the path still holds exactly its earlier vertices.
  ++m_Count;
}

void CPathStorage::ClosePolygon() {
  // The marker's value, 0x4F, is not a vertex command, so a second call in a row adds nothing.
  if (m_Count == 0 || !IsVertexCommand(LastCommand())) return;
  AddVertex(0.0, 0.0, PATH_END_POLY | PATH_FLAG_CLOSE);
}

void CPathStorage::AllocateBlock(std::uint32_t n) {
  // Blocks are made in order, so every table entry below the block count is
  // valid whatever n the caller asks for.
  while (m_NumBlocks <= n) {
    // The tables grow by 128 entries at a time, so they are reallocated once per 32768 vertices.
    if (m_NumBlocks >= m_MaxBlocks) {
      const std::uint32_t capacity = m_MaxBlocks + kTableGrowth;
      // Coordinate table followed by the command table, one allocation.
      void* tables = MallocOrThrow(2 * sizeof(void*) * std::size_t{capacity});
      double** coords = static_cast<double**>(tables);
      std::uint8_t** cmds = reinterpret_cast<std::uint8_t**>(coords + capacity);
      if (m_CoordBlocks) {
        std::memcpy(coords, m_CoordBlocks, m_NumBlocks * sizeof(double*));
        std::memcpy(cmds, m_CmdBlocks, m_NumBlocks * sizeof(std::uint8_t*));
        // Frees both old tables, since the command table lies in the same allocation. The blocks
        // themselves stay where they are.
        std::free(m_CoordBlocks);
      }
      m_CoordBlocks = coords;
      m_CmdBlocks = cmds;
      m_MaxBlocks = capacity;
    }
    auto* block = static_cast<unsigned char*>(MallocOrThrow(kBlockBytes));
    m_CoordBlocks[m_NumBlocks] = reinterpret_cast<double*>(block);
    m_CmdBlocks[m_NumBlocks] = block + kBlockSize * 2 * sizeof(double);
    // Raised only once both entries are set, so a throw above leaves no invalid pointer for
    // FreeAll to free.
    ++m_NumBlocks;
  }
}

void CPathStorage::FreeAll() {
  if (m_NumBlocks == 0 && !m_CoordBlocks) return;
  // Command bytes share their block's allocation, so freeing the coordinate pointers releases
  // both.
  for (std::uint32_t i = m_NumBlocks; i-- > 0;) std::free(m_CoordBlocks[i]);
  std::free(m_CoordBlocks);
  m_Count = 0;
  m_NumBlocks = 0;
  m_MaxBlocks = 0;
  m_CoordBlocks = nullptr;
  m_CmdBlocks = nullptr;
}

unsigned CPathStorage::GetVertex(std::uint32_t i, double* x, double* y) const {
  const double* coords = m_CoordBlocks[i >> kBlockShift] + (i & kBlockMask) * 2;
  *x = coords[0];
  *y = coords[1];
  return m_CmdBlocks[i >> kBlockShift][i & kBlockMask];
}

unsigned CPathStorage::LastCommand() const {
  if (m_Count == 0) return PATH_STOP;
  const std::uint32_t i = m_Count - 1;
  return m_CmdBlocks[i >> kBlockShift][i & kBlockMask];
}

unsigned CPathStorage::Vertex(double* x, double* y) {
  // At the end x and y are left untouched and the iterator stays put, so further calls keep
  // returning PATH_STOP.
  if (m_Iterator >= m_Count) return PATH_STOP;
  return GetVertex(m_Iterator++, x, y);
}

void CPathStorage::Swap(CPathStorage& other) {
  std::swap(m_Count, other.m_Count);
  std::swap(m_NumBlocks, other.m_NumBlocks);
  std::swap(m_MaxBlocks, other.m_MaxBlocks);
  std::swap(m_CoordBlocks, other.m_CoordBlocks);
  std::swap(m_CmdBlocks, other.m_CmdBlocks);
  // A read position belongs to the vertices it was counted in, so both paths restart from the
  // beginning.
  m_Iterator = other.m_Iterator = 0;
}

} // namespace ras
