#pragma once

#include <cstdint>

#include "foundation/drv_mempool.h"

namespace ras {

// The rows of an output, a transparency layer or a soft mask. Row memory
// comes from a pool, either as one block (contiguous, so the rows can be
// handed out as one image) or row by row in pool chunks of bounded size, so
// that a large layer does not need one huge allocation.
class CRasterBuffer {
 public:
  // Row-wise pools switch to bounded chunks above this many bytes...
  static constexpr std::uint32_t kLargeBuffer = 0x4FFFFF;
  // ...of at most this many bytes (or one row when a row is larger).
  static constexpr std::uint32_t kRowChunk = 0x200000;

  CRasterBuffer() = default;
  ~CRasterBuffer() { Release(); }
  CRasterBuffer(const CRasterBuffer&) = delete;
  CRasterBuffer& operator=(const CRasterBuffer&) = delete;

  // Makes height rows of |stride| bytes; the stride's sign records whether
  // the rows run bottom-up. A width or height of 0 makes no rows.
  void Init(std::uint32_t width, std::uint32_t height, std::int32_t stride, bool contiguous);
  // Draws into rows the caller owns (height row pointers, copied): no row
  // memory is made or freed here.
  void AttachRows(unsigned char* const* rows, std::uint32_t width, std::uint32_t height, std::int32_t stride);
  // Frees the row array and every row.
  void Release();

  unsigned char* Data() const { return m_Data; }
  unsigned char* Row(std::uint32_t y) const { return m_Rows[y]; }
  unsigned char** Rows() const { return m_Rows; }
  std::uint32_t Width() const { return m_Width; }
  std::uint32_t Height() const { return m_Height; }
  std::uint32_t RowsCapacity() const { return m_RowsCapacity; }
  std::int32_t Stride() const { return m_Stride; }
  // Rows actually made (0 after an Init without rows).
  std::uint32_t RowCount() const { return m_RowCount; }

 private:
  unsigned char* m_Data = nullptr;
  unsigned char** m_Rows = nullptr;
  std::uint32_t m_Width = 0;
  std::uint32_t m_Height = 0;
  std::uint32_t m_RowsCapacity = 0;
  std::int32_t m_Stride = 0;
  std::uint32_t m_RowCount = 0;
  DOCDRV::CMemPool m_Pool;
};

} // namespace ras
