#pragma once

#include <cstdint>

namespace DOCDRV {
class CStream;
}

namespace DRV_FONT {

// Byte source of a font or CMap program: a bounded memory range, either a
// caller's buffer or a file loaded whole. Reads never pass the end: a read
// near the end returns fewer bytes, which the readers turn into their
// damaged-program errors.
class CFontStream {
 public:
  CFontStream() noexcept = default;
  CFontStream(const CFontStream&) = delete;
  CFontStream& operator=(const CFontStream&) = delete;
  ~CFontStream() { Close(); }

  // Loads a whole file; false when it cannot be opened or read.
  bool OpenFile(const char* path) noexcept;
  // Reads a caller's buffer, which must outlive the stream's use.
  void AttachBuffer(const std::uint8_t* data, std::uint32_t size) noexcept;
  // Copies a caller's buffer; false when memory is short.
  bool CopyBuffer(const std::uint8_t* data, std::uint32_t size) noexcept;
  // Takes over a malloc block.
  void AdoptBuffer(std::uint8_t* data, std::uint32_t size) noexcept;
  void Close() noexcept;
  // Reads the data of an engine stream: a memory stream's buffer is read
  // where it lies (it must outlive this stream's use); a file stream is
  // loaded into its buffer first. Returns 0 or the stream's error code.
  std::int32_t AttachStream(DOCDRV::CStream& source) noexcept;

  // Reads up to n bytes at the position; returns the count read.
  std::uint32_t Read(void* buffer, std::uint32_t n) noexcept;
  // Moves to an absolute position, clamped to the size.
  void Seek(std::uint64_t pos) noexcept { m_Pos = pos > m_Size ? m_Size : static_cast<std::uint32_t>(pos); }
  std::uint64_t Tell() const noexcept { return m_Pos; }
  std::uint64_t Size() const noexcept { return m_Size; }
  bool IsOpen() const noexcept { return m_Data != nullptr; }
  // The bytes from an offset (clamped to the size); null when closed.
  const std::uint8_t* At(std::uint32_t offset) const noexcept {
    return m_Data ? m_Data + (offset > m_Size ? m_Size : offset) : nullptr;
  }

 private:
  const std::uint8_t* m_Data{nullptr};
  std::uint8_t* m_Owned{nullptr};
  std::uint32_t m_Size{0};
  std::uint32_t m_Pos{0};
};

} // namespace DRV_FONT
