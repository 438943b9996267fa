/*
 * Collects bytes in one growing malloc block. The text, big-endian, zero-fill and formatted
 * writers end in Write, which has Ensure make room and then copies at the position. Since the
 * position may lie before the end, a caller can seek back and patch a field without changing the
 * size. Finished data leaves through CopyTo as a copy or through Detach as the block itself.
 */
#include "font/drv_font_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"

namespace DRV_FONT {

CFontOutput::~CFontOutput() { std::free(m_Buffer); }

void CFontOutput::Free() noexcept {
  std::free(m_Buffer);
  m_Buffer = nullptr;
  m_Capacity = m_Size = m_Pos = 0;
  m_Error = 0;
}

// The caller must release the block with std::free; it is null when nothing was ever allocated. A
// sticky error stays set.
std::uint8_t* CFontOutput::Detach(std::uint32_t& size) noexcept {
  std::uint8_t* buf = m_Buffer;
  size = m_Size;
  m_Buffer = nullptr;
  m_Capacity = m_Size = m_Pos = 0;
  return buf;
}

std::int32_t CFontOutput::CopyTo(DOCDRV::CStream& target) const noexcept {
  if (m_Size == 0) return 0;
  return target.Write(m_Buffer, m_Size);
}

bool CFontOutput::Ensure(std::uint64_t needed) noexcept {
  if (needed <= m_Capacity) return true;
  if (needed > 0x7FFFFFFFu) {
    m_Error = DOCDRV::E_OUT_OF_MEMORY;
    return false;
  }
  // Grow in multiples of the step, at least doubling large buffers so that
  // big programs do not cost a copy per step.
  std::uint64_t cap = m_Capacity + m_GrowBy;
  // Rounds up past the request: with a step of 128, needed 300 gives 300 + 128 - 44 = 384.
  if (cap < needed) cap = needed + m_GrowBy - (needed % m_GrowBy);
  if (cap < static_cast<std::uint64_t>(m_Capacity) * 2 && m_Capacity >= 65536) cap = static_cast<std::uint64_t>(m_Capacity) * 2;
  // Near the 2 GB limit the spare room is dropped and the exact size requested.
  if (cap > 0x7FFFFFFFu) cap = needed;
  void* grown = std::realloc(m_Buffer, static_cast<std::size_t>(cap));
  if (!grown) {
    m_Error = DOCDRV::E_OUT_OF_MEMORY;
    return false;
  }
  // Replaced only after success, since a failed realloc leaves the old block valid and still owned
  // here.
  m_Buffer = static_cast<std::uint8_t*>(grown);
  m_Capacity = static_cast<std::uint32_t>(cap);
  return true;
}

std::int32_t CFontOutput::Write(const void* data, std::uint32_t n) noexcept {
  if (m_Error < 0) return m_Error;
  if (n == 0) return 0;
  if (!Ensure(static_cast<std::uint64_t>(m_Pos) + n)) return m_Error;
  std::memcpy(m_Buffer + m_Pos, data, n);
  m_Pos += n;
  // Overwriting earlier bytes leaves the size alone; only a write past the end raises it.
  if (m_Pos > m_Size) m_Size = m_Pos;
  return static_cast<std::int32_t>(n);
}

std::int32_t CFontOutput::WriteStr(const char* text) noexcept {
  return Write(text, static_cast<std::uint32_t>(std::strlen(text)));
}

std::int32_t CFontOutput::WriteU16BE(std::uint16_t v) noexcept {
  std::uint8_t b[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  return Write(b, 2);
}

std::int32_t CFontOutput::WriteU32BE(std::uint32_t v) noexcept {
  std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                       static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  return Write(b, 4);
}

std::int32_t CFontOutput::WriteZeros(std::uint32_t n) noexcept {
  static const std::uint8_t zeros[16] = {};
  std::int32_t total = 0;
  while (n > 0) {
    // Works in pieces of at most 16 bytes, so 40 zeros go out as 16, 16 and 8.
    std::uint32_t chunk = n > 16 ? 16 : n;
    std::int32_t r = Write(zeros, chunk);
    if (r < 0) return r;
    total += r;
    n -= chunk;
  }
  return total;
}

std::int32_t CFontOutput::Printf(const char* format, ...) noexcept {
  char scratch[256];
  va_list args;
  va_start(args, format);
  int len = std::vsnprintf(scratch, sizeof(scratch), format, args);
  va_end(args);
  if (len < 0) return m_Error < 0 ? m_Error : DOCDRV::E_UNKNOWN_ERROR;
  // The length excludes the terminator, so 255 characters still fit the scratch buffer and 256
  // take the heap path.
  if (static_cast<std::size_t>(len) < sizeof(scratch)) return Write(scratch, static_cast<std::uint32_t>(len));
  char* big = static_cast<char*>(std::malloc(static_cast<std::size_t>(len) + 1));
  if (!big) {
    m_Error = DOCDRV::E_OUT_OF_MEMORY;
    return m_Error;
  }
  // The first vsnprintf used up the argument list, so it must be started again.
  va_start(args, format);
  std::vsnprintf(big, static_cast<std::size_t>(len) + 1, format, args);
  va_end(args);
  std::int32_t r = Write(big, static_cast<std::uint32_t>(len));
  std::free(big);
  return r;
}

} // namespace DRV_FONT
