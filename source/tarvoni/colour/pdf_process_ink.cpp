// Process inks (separations named Cyan, Magenta, Yellow, Black or All)
// convert through the colour manager's CMYK profile when it has one, so
// that they match process colours of the same page.
#include "tarvoni/colour/pdf_process_ink.h"

#include "tarvoni/colour/drv_color_management.h"

namespace Tarvoni {

bool ConvertProcessInk(CColorManager* manager, std::int32_t target, std::int32_t intent, const std::uint8_t* cmyk,
                       std::uint8_t* dest) {
  return manager && manager->ConvertProcessInk(target, intent, cmyk, dest);
}

} // namespace Tarvoni
