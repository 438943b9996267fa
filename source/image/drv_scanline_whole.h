#pragma once

#include <cstdint>

namespace DOCDRV {

class CComprStream;

namespace CLR {

// The loaded bytes of a stream: its buffer and the buffer's size (null and
// 0 when nothing is loaded; the size of a still-encoded source never counts).
struct TStreamBytes {
  const std::uint8_t* Data;
  std::uint32_t Size;
};
TStreamBytes StreamBytes(const CComprStream& stream);

// Empties target and gives it room for n bytes (n > 0); the room's first
// byte. Throws E_OUT_OF_MEMORY.
std::uint8_t* ReserveWholeTarget(CComprStream& target, std::uint32_t n);

// The room a whole-stream decode may use: want, but never more than the
// input can expand to (inputSize bytes at most maxRatio output bytes each).
std::uint32_t CapWholeSize(std::uint64_t want, std::uint32_t inputSize, std::uint32_t maxRatio);

} // namespace CLR
} // namespace DOCDRV
