#include "tarvoni/document/pdf_output.h"

#include <cstdarg>
#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"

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
  const std::int32_t length = DOCDRV::FormatStrV(buffer, buffer + 512, format, args);
  va_end(args);
  if (length > 0) PutBytes(out, buffer, static_cast<std::uint32_t>(length));
}

void WriteDictEnd(DOCDRV::CStream& out) { Put(out, ">>\rendobj\r"); }

void WriteObjEnd(DOCDRV::CStream& out) { Put(out, "\rendobj\r"); }

} // namespace Tarvoni
