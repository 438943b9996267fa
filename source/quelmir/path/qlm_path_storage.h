#pragma once

#include <cstdint>

#include "foundation/drv_matrix.h"

namespace ras {

// Command bytes of every vertex source of the rasterizer. They equal AGG's
// path commands, so AGG converters read our sources unchanged.
enum TPathCommand : unsigned {
  PATH_STOP = 0,
  PATH_MOVE_TO = 1,
  PATH_LINE_TO = 2,
  PATH_CURVE3 = 3,
  PATH_CURVE4 = 4,
  PATH_END_POLY = 0x0F,
  PATH_FLAG_CCW = 0x10,
  PATH_FLAG_CW = 0x20,
  PATH_FLAG_CLOSE = 0x40,
};

constexpr bool IsVertexCommand(unsigned cmd) { return cmd >= PATH_MOVE_TO && cmd < PATH_END_POLY; }

// Allocates count 32-bit words with the C allocator; throws the engine's
// out-of-memory error when nothing is returned.
std::uint32_t* AllocOrThrow(std::size_t count);

// A path of (x, y, command) vertices kept in fixed blocks of 256, so that
// appending never moves what is stored and only the small block tables are
// copied when they grow. An all-zero storage is a valid empty path; blocks
// stay allocated when the path is emptied and are freed by FreeAll (or the
// destructor). Reading goes through Rewind / Vertex, the vertex-source
// protocol that the curve converter and AGG's converters use.
class CPathStorage {
 public:
  static constexpr unsigned kBlockShift = 8;
  static constexpr unsigned kBlockSize = 1u << kBlockShift;
  static constexpr unsigned kBlockMask = kBlockSize - 1;
  static constexpr unsigned kTableGrowth = 128;
  // 256 (x, y) doubles followed by the 256 command bytes, one allocation.
  static constexpr std::size_t kBlockBytes = kBlockSize * 2 * sizeof(double) + kBlockSize;

  CPathStorage() = default;
  ~CPathStorage() { FreeAll(); }
  CPathStorage(const CPathStorage&) = delete;
  CPathStorage& operator=(const CPathStorage&) = delete;

  void MoveTo(double x, double y) { AddVertex(x, y, PATH_MOVE_TO); }
  void LineTo(double x, double y) { AddVertex(x, y, PATH_LINE_TO); }
  // The point is transformed once; the stored value is the only one kept.
  void MoveToTransformed(const DOCDRV::CMatrix& m, double x, double y);
  void LineToTransformed(const DOCDRV::CMatrix& m, double x, double y);
  // Appends one vertex with any command byte (curve vertices included).
  void AddVertex(double x, double y, unsigned cmd);
  // Ends the current sub-path closed, unless the path is empty or already
  // ends with a non-vertex command.
  void ClosePolygon();

  // Makes block n exist, growing the block tables when needed.
  void AllocateBlock(std::uint32_t n);
  // Frees every block and the tables; the read iterator is kept.
  void FreeAll();
  // Exchanges the vertices and blocks of two paths without copying.
  void Swap(CPathStorage& other);
  // Empties the path but keeps the blocks for reuse.
  void RemoveAll() { m_Count = 0; m_Iterator = 0; }

  std::uint32_t Count() const { return m_Count; }
  std::uint32_t Blocks() const { return m_NumBlocks; }
  std::uint32_t TableCapacity() const { return m_MaxBlocks; }
  // Vertex i (i < Count()); returns its command.
  unsigned GetVertex(std::uint32_t i, double* x, double* y) const;
  unsigned LastCommand() const;

  void Rewind() { m_Iterator = 0; }
  unsigned Vertex(double* x, double* y);

  // AGG vertex-source protocol.
  void rewind(unsigned) { Rewind(); }
  unsigned vertex(double* x, double* y) { return Vertex(x, y); }

 private:
  std::uint32_t m_Count = 0;
  std::uint32_t m_NumBlocks = 0;
  std::uint32_t m_MaxBlocks = 0;
  double** m_CoordBlocks = nullptr;
  std::uint8_t** m_CmdBlocks = nullptr;
  std::uint32_t m_Iterator = 0;
};

} // namespace ras
