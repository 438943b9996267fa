#pragma once

// Writes enhanced-metafile records into a byte buffer: the readers of the
// older metafile formats translate their records into these, so that one
// converter draws them all. Records are padded to whole words and their
// size field is filled in when they are closed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tarvoni {

class CEMFRecordBuilder {
 public:
  explicit CEMFRecordBuilder(std::vector<std::uint8_t>& out) noexcept : m_Out(out) {}

  std::vector<std::uint8_t>& Bytes() noexcept { return m_Out; }
  std::size_t Records() const noexcept { return m_Records; }

  // Opens a record of the given type; its size is written by End.
  CEMFRecordBuilder& Begin(std::uint32_t type) {
    m_Start = m_Out.size();
    U32(type);
    U32(0);
    return *this;
  }
  void End() {
    while ((m_Out.size() - m_Start) & 3) m_Out.push_back(0);
    const auto size = static_cast<std::uint32_t>(m_Out.size() - m_Start);
    std::memcpy(m_Out.data() + m_Start + 4, &size, 4);
    ++m_Records;
  }
  // Offset of the next byte from the start of the open record.
  std::uint32_t Offset() const noexcept { return static_cast<std::uint32_t>(m_Out.size() - m_Start); }

  CEMFRecordBuilder& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_Out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  CEMFRecordBuilder& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  CEMFRecordBuilder& U16(std::uint16_t v) {
    m_Out.push_back(static_cast<std::uint8_t>(v));
    m_Out.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  CEMFRecordBuilder& U8(std::uint8_t v) {
    m_Out.push_back(v);
    return *this;
  }
  CEMFRecordBuilder& F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  CEMFRecordBuilder& Raw(const std::uint8_t* data, std::size_t size) {
    m_Out.insert(m_Out.end(), data, data + size);
    return *this;
  }
  CEMFRecordBuilder& Zeros(std::size_t count) {
    m_Out.insert(m_Out.end(), count, 0);
    return *this;
  }

  // A whole record of 32-bit parameters.
  void Record(std::uint32_t type, std::initializer_list<std::int32_t> params) {
    Begin(type);
    for (std::int32_t p : params) I32(p);
    End();
  }

 private:
  std::vector<std::uint8_t>& m_Out;
  std::size_t m_Start = 0;
  std::size_t m_Records = 0;
};

} // namespace Tarvoni
