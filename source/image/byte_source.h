#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace DOCDRV {

// A read cursor over a bounded block of bytes that somebody else owns.
// Decoders read image files through it; no read or seek ever leaves the
// block, so a damaged file cannot make a decoder touch memory beyond it.
// The operations mirror those of the engine's byte stream (Read, Seek, Tell,
// GetLength), so a memory-mode stream can be handed over as its buffer.
class CByteSource {
 public:
  CByteSource(const void* data, std::size_t size) noexcept
      : m_Data(static_cast<const std::uint8_t*>(data)), m_Size(data ? size : 0) {}

  // Reads up to count bytes; returns the number read (0 at the end).
  std::uint32_t Read(void* buffer, std::uint32_t count) noexcept {
    std::size_t left = m_Size - m_Pos;
    std::size_t n = count < left ? count : left;
    if (n) std::memcpy(buffer, m_Data + m_Pos, n);
    m_Pos += n;
    return static_cast<std::uint32_t>(n);
  }
  // Sets the position; a position beyond the end is clamped to the end.
  void Seek(std::size_t pos) noexcept { m_Pos = pos < m_Size ? pos : m_Size; }
  std::size_t Tell() const noexcept { return m_Pos; }
  std::size_t GetLength() const noexcept { return m_Size; }
  std::size_t Remaining() const noexcept { return m_Size - m_Pos; }
  // The bytes from the current position on, for libraries that read a window.
  const std::uint8_t* Current() const noexcept { return m_Data + m_Pos; }

 private:
  const std::uint8_t* m_Data;
  std::size_t m_Size;
  std::size_t m_Pos = 0;
};

} // namespace DOCDRV
