#pragma once

#include <cstddef>
#include <cstdint>

namespace DOCDRV {
class CStream;
}

namespace DRV_FONT {

// The memory byte stream the font writers emit into: font subsets, CMap
// programs. Writes go to the current position and extend the data; a failed
// allocation becomes the stream's sticky error, after which writes do
// nothing, so writers check the error once after a table instead of after
// every byte.
class CFontOutput {
 public:
  explicit CFontOutput(std::uint32_t growBy = 128) noexcept : m_GrowBy(growBy ? growBy : 128) {}
  CFontOutput(const CFontOutput&) = delete;
  CFontOutput& operator=(const CFontOutput&) = delete;
  ~CFontOutput();

  // Writes n bytes at the position; returns n or the sticky error.
  std::int32_t Write(const void* data, std::uint32_t n) noexcept;
  std::int32_t WriteStr(const char* text) noexcept;
  std::int32_t WriteU16BE(std::uint16_t v) noexcept;
  std::int32_t WriteU32BE(std::uint32_t v) noexcept;
  std::int32_t WriteZeros(std::uint32_t n) noexcept;
  // printf-style text; the engine's conversions the font writers use
  // (%d, %u, %s, %X with precision) behave as in C.
  std::int32_t Printf(const char* format, ...) noexcept
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  // Moves the position; a position past the end is clamped to the size.
  void Seek(std::uint32_t pos) noexcept { m_Pos = pos > m_Size ? m_Size : pos; }
  std::uint32_t Tell() const noexcept { return m_Pos; }
  std::uint32_t Size() const noexcept { return m_Size; }
  const std::uint8_t* Data() const noexcept { return m_Buffer; }
  std::uint8_t* MutableData() noexcept { return m_Buffer; }
  std::int32_t Error() const noexcept { return m_Error; }
  std::uint32_t SetGrowBy(std::uint32_t step) noexcept {
    std::uint32_t old = m_GrowBy;
    m_GrowBy = step ? step : 128;
    return old;
  }
  // Drops the contents; the buffer is kept for reuse.
  void Reset() noexcept {
    m_Size = m_Pos = 0;
    m_Error = 0;
  }
  // Frees the buffer and clears every field but the grow step.
  void Free() noexcept;
  // Cuts the data to a length (and the position with it).
  void Truncate(std::uint32_t size) noexcept {
    if (size < m_Size) m_Size = size;
    if (m_Pos > m_Size) m_Pos = m_Size;
  }
  // Appends the whole data to an engine stream; returns the byte count or
  // the target's error code.
  std::int32_t CopyTo(DOCDRV::CStream& target) const noexcept;
  // Hands the buffer to the caller (malloc block) and forgets it.
  std::uint8_t* Detach(std::uint32_t& size) noexcept;

 private:
  bool Ensure(std::uint64_t needed) noexcept;

  std::uint8_t* m_Buffer{nullptr};
  std::uint32_t m_Capacity{0};
  std::uint32_t m_Size{0};
  std::uint32_t m_Pos{0};
  std::uint32_t m_GrowBy;
  std::int32_t m_Error{0};
};

} // namespace DRV_FONT
