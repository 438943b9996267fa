/*
 * Keeps written bytes in one malloc'ed block that grows by doubling; a failed growth leaves the
 * block and its contents as they were.
 */
#include "image/byte_sink.h"

#include <cstdlib>
#include <cstring>

#include "image/image_errors.h"

namespace DOCDRV {

CMemorySink::~CMemorySink() { std::free(m_Data); }

bool CMemorySink::Grow(std::uint64_t needed) {
  if (needed <= m_Capacity) return true;
  if (needed > 0x7FFFFFFFu) return false;
  // An empty sink that needs 300 bytes goes from 256 to 512.
  std::uint64_t cap = m_Capacity ? m_Capacity : 256;
  while (cap < needed) cap *= 2;
  // Doubling 0x40000000 gives 0x80000000, one past the largest size accepted above.
  if (cap > 0x7FFFFFFFu) cap = 0x7FFFFFFFu;
  void* p = std::realloc(m_Data, static_cast<std::size_t>(cap));
  if (!p) return false;
  m_Data = static_cast<std::uint8_t*>(p);
  m_Capacity = static_cast<std::uint32_t>(cap);
  return true;
}

std::uint32_t CMemorySink::Write(const void* data, std::uint32_t count) {
  if (!count) return 0;
  std::uint64_t end = static_cast<std::uint64_t>(m_Size) + count;
  // With limit 100 and 90 bytes held, a write of 20 stores 10 and returns 10.
  if (m_Limit && end > m_Limit) {
    count = m_Size < m_Limit ? m_Limit - m_Size : 0;
    end = static_cast<std::uint64_t>(m_Size) + count;
    if (!count) return 0;
  }
  if (!Grow(end)) return 0;
  std::memcpy(m_Data + m_Size, data, count);
  m_Size = static_cast<std::uint32_t>(end);
  return count;
}

std::int32_t CMemorySink::Reserve(std::uint64_t count) {
  // m_Limit plays no part here, only Write applies it.
  return Grow(static_cast<std::uint64_t>(m_Size) + count) ? 0 : ImgErr::OutOfMemory;
}

std::uint8_t* CMemorySink::Detach(std::uint32_t& size) noexcept {
  std::uint8_t* p = m_Data;
  size = m_Size;
  m_Data = nullptr;
  // Zero capacity makes the next Write allocate afresh; m_Limit stays in force.
  m_Size = m_Capacity = 0;
  return p;
}

void CMemorySink::Clear() noexcept {
  std::free(m_Data);
  m_Data = nullptr;
  m_Size = m_Capacity = 0;
}

} // namespace DOCDRV
