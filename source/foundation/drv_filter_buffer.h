#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace DOCDRV {

// Growable malloc'd output buffer of the stream decoders. It owns its block
// until Release hands it over; one byte beyond the capacity is always
// allocated so that the decoded data can be terminated with a 0 byte.
class CFilterBuffer {
 public:
  CFilterBuffer() = default;
  CFilterBuffer(const CFilterBuffer&) = delete;
  CFilterBuffer& operator=(const CFilterBuffer&) = delete;
  ~CFilterBuffer() { std::free(m_Data); }

  // Sets the capacity to n bytes (n at most 0x7FFFFFFE); false when out of memory.
  bool Resize(std::uint64_t n) {
    if (n > kMaxSize) return false;
    auto* p = static_cast<std::uint8_t*>(std::realloc(m_Data, static_cast<std::size_t>(n) + 1));
    if (!p) return false;
    m_Data = p;
    m_Capacity = static_cast<std::uint32_t>(n);
    if (m_Size > m_Capacity) m_Size = m_Capacity;
    return true;
  }
  // Replaces the block by an empty one of capacity n without copying the
  // old contents; false when out of memory (the buffer is then empty).
  bool Renew(std::uint64_t n) {
    std::free(m_Data);
    m_Data = nullptr;
    m_Capacity = m_Size = 0;
    return Resize(n);
  }
  // Makes room for n more bytes, growing by at least step bytes, and by half
  // the capacity once that is more: data that decodes to a thousand times
  // its size (a small stream of many megabytes) then costs a few copies of
  // the block, not one per step.
  bool Ensure(std::uint64_t n, std::uint64_t step) {
    if (static_cast<std::uint64_t>(m_Size) + n <= m_Capacity) return true;
    std::uint64_t need = static_cast<std::uint64_t>(m_Size) + n - m_Capacity;
    if (step < m_Capacity / 2) step = m_Capacity / 2;
    std::uint64_t grow = need > step ? need : step;
    std::uint64_t target = static_cast<std::uint64_t>(m_Capacity) + grow;
    if (target > kMaxSize) target = kMaxSize;
    if (target < static_cast<std::uint64_t>(m_Size) + n) return false;
    return Resize(target);
  }
  void Put(std::uint8_t b) { m_Data[m_Size++] = b; }
  void Put(const std::uint8_t* p, std::uint32_t n) {
    std::memcpy(m_Data + m_Size, p, n);
    m_Size += n;
  }
  std::uint8_t* Data() const { return m_Data; }
  std::uint32_t Size() const { return m_Size; }
  std::uint32_t Capacity() const { return m_Capacity; }
  void SetSize(std::uint32_t n) { m_Size = n; }

  // Terminates the data, optionally trims the block to the data and hands it
  // over; an empty result hands over null.
  std::uint8_t* Release(bool trim) {
    if (m_Size == 0) {
      std::free(m_Data);
      m_Data = nullptr;
      m_Capacity = 0;
      return nullptr;
    }
    if (trim && m_Capacity != m_Size) Resize(m_Size); // keeps the old block on failure
    m_Data[m_Size] = 0;
    std::uint8_t* p = m_Data;
    m_Data = nullptr;
    m_Capacity = m_Size = 0;
    return p;
  }

  static constexpr std::uint64_t kMaxSize = 0x7FFFFFFEu;

 private:
  std::uint8_t* m_Data = nullptr;
  std::uint32_t m_Capacity = 0;
  std::uint32_t m_Size = 0;
};

} // namespace DOCDRV
