#pragma once

// Little-endian field access inside one metafile record. Every read is
// checked against the record's size: a field past the end reads as 0 and
// marks the reader as short, so a handler can never step outside the
// record it was given.

#include <cstdint>
#include <cstring>

namespace Tarvoni {

class CEMFRecordReader {
 public:
  CEMFRecordReader(const std::uint8_t* record, std::uint32_t size) noexcept : m_Data(record), m_Size(size) {}

  std::uint32_t Size() const noexcept { return m_Size; }
  const std::uint8_t* Data() const noexcept { return m_Data; }
  // True when every read so far lay inside the record.
  bool Complete() const noexcept { return !m_Short; }
  // True when `count` items of `itemSize` bytes fit from `offset` on.
  bool Fits(std::uint64_t offset, std::uint64_t count, std::uint64_t itemSize) const noexcept {
    return offset <= m_Size && count * itemSize <= m_Size - offset;
  }

  // An XFORM field (six floats). A transformation without any scale terms
  // acts as a pure translation.
  void XForm(std::uint32_t offset, double* m) noexcept {
    for (int i = 0; i < 6; ++i) m[i] = F32(offset + 4 * i);
    if (m[0] == 0 && m[1] == 0 && m[2] == 0 && m[3] == 0) m[0] = m[3] = 1;
  }

  std::uint32_t U32(std::uint32_t offset) noexcept { return Read<std::uint32_t>(offset); }
  std::int32_t I32(std::uint32_t offset) noexcept { return Read<std::int32_t>(offset); }
  std::uint16_t U16(std::uint32_t offset) noexcept { return Read<std::uint16_t>(offset); }
  std::int16_t I16(std::uint32_t offset) noexcept { return Read<std::int16_t>(offset); }
  std::uint8_t U8(std::uint32_t offset) noexcept { return Read<std::uint8_t>(offset); }
  // A 32-bit float; NaN and infinities read as 0 so that they never reach
  // the content stream.
  float F32(std::uint32_t offset) noexcept {
    const float v = Read<float>(offset);
    return (v == v && v - v == 0.0f) ? v : 0.0f;
  }

 private:
  template <class T>
  T Read(std::uint32_t offset) noexcept {
    T v{};
    if (!Fits(offset, 1, sizeof(T))) {
      m_Short = true;
      return v;
    }
    std::memcpy(&v, m_Data + offset, sizeof(T));
    return v;
  }

  const std::uint8_t* m_Data;
  std::uint32_t m_Size;
  bool m_Short = false;
};

} // namespace Tarvoni
