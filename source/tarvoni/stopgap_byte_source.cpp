/*
 * Serves sequential reads and seeks from either a file or a memory block, with m_File deciding
 * which one is active. Each way of opening calls Close first, so the two never mix, and m_Pos
 * tracks the position in both modes.
 */
#include "tarvoni/stopgap_byte_source.h"

#include <cstring>

namespace Tarvoni {

bool CReaderSource::OpenFile(const char* path) {
  Close();
  m_File = std::fopen(path, "rb");
  if (m_File == nullptr) return false;
  if (fseeko(m_File, 0, SEEK_END) != 0) {
    Close();
    return false;
  }
  off_t end = ftello(m_File);
  m_FileSize = end < 0 ? 0 : static_cast<std::uint64_t>(end);
  fseeko(m_File, 0, SEEK_SET);
  m_Pos = 0;
  return true;
}

// The memory is borrowed and must outlive its use here; null data counts as size 0.
void CReaderSource::AttachBuffer(const std::uint8_t* data, std::uint64_t size) {
  Close();
  m_Data = data;
  m_Size = data ? size : 0;
}

void CReaderSource::CopyBuffer(const std::uint8_t* data, std::uint64_t size) {
  Close();
  m_Copy.assign(data, data + size);
  // Reserving a byte gives an empty copy an allocation, so that data() is not null and IsOpen
  // still reports true.
  if (m_Copy.empty()) m_Copy.reserve(1);
  m_Data = m_Copy.data();
  m_Size = size;
}

void CReaderSource::Close() {
  if (m_File != nullptr) std::fclose(m_File);
  m_File = nullptr;
  m_FileSize = 0;
  // Swapping with a temporary frees the memory, which clear() would keep as capacity.
  std::vector<std::uint8_t>().swap(m_Copy);
  m_Data = nullptr;
  m_Size = 0;
  m_Pos = 0;
}

std::int64_t CReaderSource::Read(std::uint8_t* dst, std::uint64_t n) {
  if (m_File != nullptr) {
    if (m_Pos >= m_FileSize || n == 0) return 0;
    std::size_t got = std::fread(dst, 1, static_cast<std::size_t>(n), m_File);
    if (got == 0 && std::ferror(m_File)) return -1;
    m_Pos += got;
    return static_cast<std::int64_t>(got);
  }
  if (m_Pos >= m_Size) return 0;
  std::uint64_t left = m_Size - m_Pos;
  // With 10 bytes and position 8, a request for 5 copies 2.
  if (n > left) n = left;
  std::memcpy(dst, m_Data + m_Pos, static_cast<std::size_t>(n));
  m_Pos += n;
  return static_cast<std::int64_t>(n);
}

void CReaderSource::Seek(std::uint64_t offset) {
  if (m_File != nullptr) {
    if (offset > m_FileSize) offset = m_FileSize;
    fseeko(m_File, static_cast<off_t>(offset), SEEK_SET);
    m_Pos = offset;
    return;
  }
  m_Pos = offset > m_Size ? m_Size : offset;
}

std::uint64_t CReaderSource::GetLength() const { return m_File != nullptr ? m_FileSize : m_Size; }

} // namespace Tarvoni
