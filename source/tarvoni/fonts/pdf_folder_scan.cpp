#include "tarvoni/fonts/pdf_folder_scan.h"

#include "foundation/drv_utf8.h"

namespace Tarvoni {

std::string Utf16PathToUtf8(const std::uint16_t* path) {
  std::size_t units = 0;
  while (path[units]) ++units;
  // At most three bytes per unit (a surrogate pair gives four for two).
  std::string out(units * 3 + 1, '\0');
  std::uint32_t n = DOCDRV::UTF16ToUTF8Limited(path, reinterpret_cast<std::uint8_t*>(&out[0]),
                                               static_cast<std::uint32_t>(out.size()));
  out.resize(n);
  return out;
}

} // namespace Tarvoni
