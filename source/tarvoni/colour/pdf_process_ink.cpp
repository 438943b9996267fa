// Without a colour manager that offers device transforms there is no
// process-ink conversion: separations named after process inks convert
// through their tint transforms. The colour manager replaces this file's
// answer with its device conversion when colour management is built in.
#include "tarvoni/colour/pdf_process_ink.h"

namespace Tarvoni {

bool ConvertProcessInk(CColorManager* manager, std::int32_t, std::int32_t, const std::uint8_t*, std::uint8_t*) {
  (void)manager;
  return false;
}

} // namespace Tarvoni
