#include "tarvoni/interpreter/pdf_str_stream.h"

#include <cstdlib>

#include "foundation/drv_exception.h"

namespace Tarvoni {

namespace {

int HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsHexStringSpace(std::uint8_t c) {
  return c == 0xA0 || c == 0x20 || c == 0x0A || c == 0x0D || c == 0x09 || c == 0x08 || c == 0x0C;
}

} // namespace

static bool CStrStreamRoom(std::uint8_t*& buffer, std::uint32_t& capacity, std::uint32_t growBy, std::uint32_t at) {
  // The buffer grows once the write offset reaches two bytes before its
  // end, so that the byte written next and the zero after it always fit.
  if (buffer && at + 2 < capacity) return true;
  const std::uint64_t grown = static_cast<std::uint64_t>(buffer ? capacity : 0) + (growBy ? growBy : 256);
  if (grown > 0x7FFFFFFFu) return false;
  auto* bigger = static_cast<std::uint8_t*>(std::realloc(buffer, static_cast<std::size_t>(grown)));
  if (!bigger) return false;
  buffer = bigger;
  capacity = static_cast<std::uint32_t>(grown);
  return true;
}

bool CPDFStrStream::Room(std::uint32_t at) {
  if (m_Flags & kBufferNotOwned) return false;  // never the case: the buffer is always our own
  return CStrStreamRoom(m_Buffer, m_Capacity, m_GrowBy, at);
}

void CPDFStrStream::Truncate(std::uint32_t offset) {
  if (offset > m_Capacity) offset = m_Capacity;
  m_Position = m_Size = offset;
}

std::int64_t CPDFStrStream::Seek(std::int64_t offset) {
  Truncate(offset < 0 ? 0u : offset > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(offset));
  return m_Position;
}

std::int32_t CPDFStrStream::ReadString(const std::uint8_t* p, const std::uint8_t* e, std::uint32_t& consumed) {
  // Every call starts a new token: nothing counts as read until the token
  // is decoded. The bytes before the position stay in the buffer, and the
  // base stream's reads stop at the size.
  consumed = 0;
  m_Size = 0;
  if (!p || !e || p >= e) return 0;
  const std::uint32_t start = m_Position;
  std::uint32_t w = start;
  const std::uint8_t* s = p + 1;
  auto put = [&](std::uint8_t byte) -> bool {
    if (!Room(w)) return false;
    m_Buffer[w++] = byte;
    return true;
  };
  auto fail = [&]() -> std::int32_t {
    consumed = static_cast<std::uint32_t>(s - p);
    m_Position = m_Size = 0;
    return DOCDRV::E_OUT_OF_MEMORY;
  };
  if (!Room(w)) return fail();
  if (*p == '(') {
    int depth = 1;
    while (s < e) {
      std::uint8_t c = *s;
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) break;
      } else if (c == '\\') {
        if (++s >= e) break;  // a backslash at the end is dropped
        c = *s;
        switch (c) {
          case '\n': ++s; continue;
          case '\r':
            ++s;
            if (s < e && *s == '\n') ++s;
            continue;
          case 'n': c = 0x0A; break;
          case 'r': c = 0x0D; break;
          case 't': c = 0x09; break;
          case 'b': c = 0x08; break;
          case 'f': c = 0x0C; break;
          default:
            if (c >= '0' && c <= '9') {
              // Up to three digits; 8 and 9 count as octal digits too.
              unsigned value = 0;
              for (int k = 0; k < 3 && s < e && *s >= '0' && *s <= '9'; ++k, ++s) value = value * 8 + (*s - '0');
              if (!put(static_cast<std::uint8_t>(value))) return fail();
              continue;
            }
            break;  // ( ) \ and any other byte stand for themselves
        }
        if (!put(c)) return fail();
        ++s;
        continue;
      }
      if (!put(c)) return fail();
      ++s;
    }
  } else if (*p == '<') {
    int high = -1;
    while (s < e) {
      const std::uint8_t c = *s;
      if (IsHexStringSpace(c)) {
        ++s;
        continue;
      }
      const int v = HexValue(c);
      if (v < 0) break;  // '>' or any other byte ends the string here
      if (high < 0) {
        high = v;
      } else {
        if (!put(static_cast<std::uint8_t>(high << 4 | v))) return fail();
        high = -1;
      }
      ++s;
    }
  } else {
    // No string: nothing appended, and the stream ends where it stood.
    m_Buffer[w] = 0;
    m_Position = m_Size = w;
    return 0;
  }
  consumed = static_cast<std::uint32_t>(s - p);
  if (!Room(w)) return fail();
  m_Buffer[w] = 0;
  m_Position = m_Size = w;
  return static_cast<std::int32_t>(w - start);
}

} // namespace Tarvoni
