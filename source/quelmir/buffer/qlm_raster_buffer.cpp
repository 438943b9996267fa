/*
 * Sets up the row pointers of a raster and the pool memory behind them. Init drops the previous
 * rows, keeps the pointer array if it is large enough, and then cuts rows from one block or from
 * chunks; AttachRows borrows Init for the array alone and fills in the caller's pointers.
 */
#include "quelmir/buffer/qlm_raster_buffer.h"

#include <cstdlib>
#include <limits>

#include "foundation/drv_exception.h"

namespace ras {

namespace {

[[noreturn]] void OutOfMemory() { throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY); }

} // namespace

void CRasterBuffer::Init(std::uint32_t width, std::uint32_t height, std::int32_t stride,
                         bool contiguous) {
  m_Width = width;
  m_Height = height;
  m_Stride = stride;
  m_Data = nullptr;
  m_RowCount = 0;
  m_Pool.Release();
  if (m_RowsCapacity < height) {
    if (height > std::numeric_limits<std::size_t>::max() / sizeof(unsigned char*)) OutOfMemory();
    // The new array is obtained before the old one is freed, so on failure m_Rows and
    // m_RowsCapacity still agree.
    void* rows = std::malloc(std::size_t{height} * sizeof(unsigned char*));
    if (!rows) OutOfMemory();
    std::free(m_Rows);
    m_Rows = static_cast<unsigned char**>(rows);
    m_RowsCapacity = height;
  }
  // Widening to 64 bits first lets even the smallest 32-bit stride be negated without overflow.
  const std::uint64_t row_bytes =
      stride < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{stride})
                 : static_cast<std::uint64_t>(stride);
  if (height == 0 || width == 0 || row_bytes == 0) return;
  const std::uint64_t total = row_bytes * height;
  if (contiguous) {
    // The pool measures its blocks in 32 bits.
    if (total > std::numeric_limits<std::uint32_t>::max()) OutOfMemory();
    m_Pool.Init(1, static_cast<std::uint32_t>(total));
    auto* base = static_cast<unsigned char*>(m_Pool.Alloc(static_cast<std::uint32_t>(total)));
    for (std::uint32_t i = 0; i < height; ++i) m_Rows[i] = base + i * row_bytes;
    m_Data = base;
    m_RowCount = height;
    return;
  }
  if (row_bytes > std::numeric_limits<std::uint32_t>::max()) OutOfMemory();
  std::uint64_t chunk = total;
  // A chunk holds whole rows, so none is wasted at its end: rows of 3000 bytes give 699 * 3000 =
  // 2097000.
  if (total > kLargeBuffer) chunk = row_bytes > kRowChunk ? row_bytes : kRowChunk / row_bytes * row_bytes;
  m_Pool.Init(1, static_cast<std::uint32_t>(chunk));
  for (std::uint32_t i = 0; i < height; ++i) {
    m_Rows[i] = static_cast<unsigned char*>(m_Pool.Alloc(static_cast<std::uint32_t>(row_bytes)));
    m_RowCount = i + 1;
  }
}

void CRasterBuffer::AttachRows(unsigned char* const* rows, std::uint32_t width, std::uint32_t height,
                               std::int32_t stride) {
  // Stride 0 makes Init return before it allocates row memory, so m_Data stays null.
  Init(width, height, 0, true);  // the row array only
  m_Stride = stride;
  for (std::uint32_t i = 0; i < height; ++i) m_Rows[i] = rows[i];
  m_RowCount = height;
}

void CRasterBuffer::Release() {
  std::free(m_Rows);
  m_Rows = nullptr;
  // Must drop to 0 with the array, or the next Init would take the null pointer for a usable one.
  m_RowsCapacity = 0;
  m_RowCount = 0;
  m_Data = nullptr;
  m_Pool.Release();
}

} // namespace ras
