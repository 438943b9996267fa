/*
 * Converts a terminated UTF-16 path to UTF-8 through the foundation's converter.
 */
#include "tarvoni/fonts/pdf_folder_scan.h"

#include "foundation/drv_utf8.h"

namespace Tarvoni {

std::string Utf16PathToUtf8(const std::uint16_t* path) { return DOCDRV::UTF16ToUTF8String(path); }

} // namespace Tarvoni
