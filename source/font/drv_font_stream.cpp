/*
 * Serves font bytes from one memory range, borrowed or owned. Each way of opening first calls
 * Close, which frees an owned block and resets the position. m_Owned is set just for blocks this
 * object must free, while reads go through m_Data in both cases.
 */
#include "font/drv_font_stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/drv_stream.h"

namespace DRV_FONT {

void CFontStream::Close() noexcept {
  std::free(m_Owned);
  m_Owned = nullptr;
  m_Data = nullptr;
  m_Size = m_Pos = 0;
}

void CFontStream::AttachBuffer(const std::uint8_t* data, std::uint32_t size) noexcept {
  Close();
  m_Data = data;
  m_Size = data ? size : 0;
}

bool CFontStream::CopyBuffer(const std::uint8_t* data, std::uint32_t size) noexcept {
  Close();
  // At least one byte is requested because malloc(0) may return null, which would look like a
  // failure; an empty copy thus counts as open.
  std::uint8_t* copy = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
  if (!copy) return false;
  if (size) std::memcpy(copy, data, size);
  AdoptBuffer(copy, size);
  return true;
}

void CFontStream::AdoptBuffer(std::uint8_t* data, std::uint32_t size) noexcept {
  Close();
  m_Owned = data;
  m_Data = data;
  m_Size = data ? size : 0;
}

bool CFontStream::OpenFile(const char* path) noexcept {
  Close();
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bool ok = false;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long len = std::ftell(f);
    // The upper bound keeps the length within the 32-bit size field.
    if (len >= 0 && len <= 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0) {
      std::uint8_t* buf = static_cast<std::uint8_t*>(std::malloc(len ? static_cast<std::size_t>(len) : 1));
      if (buf && std::fread(buf, 1, static_cast<std::size_t>(len), f) == static_cast<std::size_t>(len)) {
        AdoptBuffer(buf, static_cast<std::uint32_t>(len));
        ok = true;
      } else {
        std::free(buf);
      }
    }
  }
  std::fclose(f);
  return ok;
}

std::int32_t CFontStream::AttachStream(DOCDRV::CStream& source) noexcept {
  Close();
  // Only a file stream that has no buffer yet is loaded.
  if (!source.GetBuffer(0) && source.GetFile()) {
    std::int32_t rc = source.LoadFile();
    if (rc < 0) return rc;
  }
  const std::uint8_t* data = source.GetBuffer(0);
  // Without a buffer this stream stays closed, yet 0 is returned.
  AttachBuffer(data, data ? source.GetSize() : 0);
  return 0;
}

std::uint32_t CFontStream::Read(void* buffer, std::uint32_t n) noexcept {
  if (!m_Data || m_Pos >= m_Size) return 0;
  std::uint32_t avail = m_Size - m_Pos;
  // With 10 bytes left, a request for 16 copies and returns 10.
  if (n > avail) n = avail;
  std::memcpy(buffer, m_Data + m_Pos, n);
  m_Pos += n;
  return n;
}

} // namespace DRV_FONT
