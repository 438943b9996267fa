#include "tarvoni/fonts/pdf_imported_codes.h"

namespace Tarvoni {

std::int32_t ImportedCodeOf(const std::uint16_t* codeToUnicode, std::uint32_t unicode) noexcept {
  if (unicode == 0) return -1;
  // The imported encoding need not be Latin-1: every code is searched.
  for (std::uint32_t c = 32; c < 256; ++c)
    if (codeToUnicode[c] == unicode) return static_cast<std::int32_t>(c);
  for (std::uint32_t c = 1; c < 32; ++c)
    if (codeToUnicode[c] == unicode) return static_cast<std::int32_t>(c);
  return -1;
}

} // namespace Tarvoni
