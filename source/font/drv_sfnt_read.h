#pragma once

#include <cstdint>

#include "font/drv_font_errors.h"
#include "font/drv_font_stream.h"

namespace DRV_FONT {

// Big-endian access to sfnt data. Callers have checked the bounds.
inline std::uint16_t GetU16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::int16_t GetI16(const std::uint8_t* p) noexcept { return static_cast<std::int16_t>(GetU16(p)); }
inline std::uint32_t GetU32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Reads exactly n bytes or throws the given code (a short table by default).
inline void ReadExact(CFontStream& stream, void* buffer, std::uint32_t n,
                      std::int32_t code = E_TABLE_TOO_SHORT) {
  if (stream.Read(buffer, n) != n) Throw(code);
}
inline std::uint16_t ReadU16(CFontStream& stream, std::int32_t code = E_TABLE_TOO_SHORT) {
  std::uint8_t b[2];
  ReadExact(stream, b, 2, code);
  return GetU16(b);
}
inline std::uint32_t ReadU32(CFontStream& stream, std::int32_t code = E_TABLE_TOO_SHORT) {
  std::uint8_t b[4];
  ReadExact(stream, b, 4, code);
  return GetU32(b);
}

// Bytes left in the stream from an offset (0 past the end).
inline std::uint64_t Remaining(const CFontStream& stream, std::uint64_t offset) noexcept {
  return offset < stream.Size() ? stream.Size() - offset : 0;
}

} // namespace DRV_FONT
