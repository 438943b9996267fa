/*
 * Turns literals, formatted text and names into bytes on the output stream. The helpers all end in
 * PutBytes, which throws a negative stream result as an exception, so callers need no checks of
 * their own.
 */
#include "tarvoni/document/pdf_output.h"

#include <cstdarg>
#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "tarvoni/reader/pdf_lexer_chars.h"

namespace Tarvoni {

void PutBytes(DOCDRV::CStream& out, const void* bytes, std::uint32_t count) {
  if (count == 0) return;
  const std::int32_t result = out.Write(bytes, count);
  if (result < 0) throw DOCDRV::CDrvException(result);
}

void PutText(DOCDRV::CStream& out, const char* text) {
  if (text) PutBytes(out, text, static_cast<std::uint32_t>(std::strlen(text)));
}

void PutF(DOCDRV::CStream& out, const char* format, ...) {
  char buffer[513];
  std::va_list args;
  va_start(args, format);
  // The end pointer leaves the last of the 513 bytes outside the range given to the formatter.
  const std::int32_t length = DOCDRV::FormatStrV(buffer, buffer + 512, format, args);
  va_end(args);
  if (length > 0) PutBytes(out, buffer, static_cast<std::uint32_t>(length));
}

void PutName(DOCDRV::CStream& out, const char* name, std::uint32_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  char chunk[256];
  std::uint32_t used = 0;
  chunk[used++] = '/';
  for (std::uint32_t i = 0; i < length; ++i) {
    const auto b = static_cast<std::uint8_t>(name[i]);
    if (b == 0) break;  // a name cannot carry a NUL byte, not even escaped
    // Blanks, delimiters, "#" and bytes from 0x7F up are escaped: "A B" becomes "/A#20B".
    if (b > 0x20 && b < 0x7F && b != '#' && !IsDelimiter(b)) {
      chunk[used++] = static_cast<char>(b);
    } else {
      chunk[used++] = '#';
      chunk[used++] = kHex[b >> 4];
      chunk[used++] = kHex[b & 15];
    }
    // Flushes above 253 bytes, so the next byte always has room for a three-character escape in
    // the 256.
    if (used > sizeof(chunk) - 3) {
      PutBytes(out, chunk, used);
      used = 0;
    }
  }
  PutBytes(out, chunk, used);
}

void WriteDictEnd(DOCDRV::CStream& out) { Put(out, ">>\rendobj\r"); }

void WriteObjEnd(DOCDRV::CStream& out) { Put(out, "\rendobj\r"); }

} // namespace Tarvoni
