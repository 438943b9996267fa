#include "tarvoni/security/pdf_encrypt.h"

#include <vector>

#include "foundation/drv_stream.h"

namespace DOCDRV {

std::int32_t WriteLiteralString(CStream& out, const std::uint8_t* bytes, std::uint32_t count) {
  // Worst case every byte doubles; write in blocks to keep the calls few.
  std::uint8_t block[1024];
  std::uint32_t n = 0;
  std::int32_t r = 0;
  block[n++] = '(';
  for (std::uint32_t i = 0; i < count; ++i) {
    if (n > sizeof(block) - 3) {
      if ((r = out.Write(block, n)) < 0) return r;
      n = 0;
    }
    std::uint8_t b = bytes[i];
    char esc = 0;
    switch (b) {
      case 0x08: esc = 'b'; break;
      case 0x09: esc = 't'; break;
      case 0x0A: esc = 'n'; break;
      case 0x0C: esc = 'f'; break;
      case 0x0D: esc = 'r'; break;
      case '(': case ')': case '\\': esc = static_cast<char>(b); break;
      default: break;
    }
    if (esc) {
      block[n++] = '\\';
      block[n++] = static_cast<std::uint8_t>(esc);
    } else {
      block[n++] = b;
    }
  }
  block[n++] = ')';
  return out.Write(block, n);
}

std::int32_t CEncrypt::DecryptBuffer(std::uint8_t*, std::uint32_t&, std::int32_t, std::int32_t) const {
  return 0;
}

std::int32_t CEncrypt::WriteEncryptedString(CStream& out, const void* bytes, std::uint32_t count,
                                            std::int32_t, std::int32_t) const {
  return WriteLiteralString(out, static_cast<const std::uint8_t*>(bytes), count);
}

std::int32_t CEncrypt::WriteEncryptedUnicodeString(CStream& out, const std::uint16_t* units,
                                                   std::uint32_t count, std::int32_t objNum,
                                                   std::int32_t generation) const {
  if (count == 0) return out.Write("()", 2);
  std::vector<std::uint8_t> bytes(2 + 2 * static_cast<std::size_t>(count));
  bytes[0] = 0xFE;
  bytes[1] = 0xFF;
  for (std::uint32_t i = 0; i < count; ++i) {
    bytes[2 + 2 * i] = static_cast<std::uint8_t>(units[i] >> 8);
    bytes[3 + 2 * i] = static_cast<std::uint8_t>(units[i]);
  }
  return WriteEncryptedString(out, bytes.data(), static_cast<std::uint32_t>(bytes.size()), objNum,
                              generation);
}

std::int32_t CEncrypt::WriteKeyAndString(CStream& out, const char* key, std::uint32_t keyLength,
                                         const void* text, std::uint32_t textLength,
                                         std::int32_t objNum, std::int32_t generation) const {
  std::int32_t r = out.Write(key, keyLength);
  if (r < 0) return r;
  return WriteEncryptedString(out, text, textLength, objNum, generation);
}

} // namespace DOCDRV
