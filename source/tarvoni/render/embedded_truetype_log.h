#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/drv_errlog.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

// The log entry of an imported TrueType font (simple, or the CIDFontType2
// descendant of a Type 0 font) whose embedded program was read for
// rendering: a program that cannot be read is named by the kind its font
// dictionary gives, and a composite font whose program is OpenType data
// (tag OTTO or typ1) where TrueType data belongs is read as such, with a
// warning. data holds the decoded program (null when it could not be
// decoded). Returns whether the font is such a font, that is whether its
// load was logged here; fonts of other kinds are left to the caller.
bool LogEmbeddedTrueTypeLoad(DOCDRV::CErrLog* log, const DRV_FONT::IFont& font, const std::uint8_t* data,
                             std::size_t size, bool loaded) noexcept;

} // namespace Tarvoni
