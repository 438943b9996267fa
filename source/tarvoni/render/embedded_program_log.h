#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/drv_errlog.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

// The log entry of an imported font whose embedded Type 1, CFF or OpenType
// program was read for rendering (TrueType programs are logged by
// LogEmbeddedTrueTypeLoad). A program that cannot be read is named by the
// kind its stream declares, or, in a composite font, by the data it holds;
// a composite font whose stream says OpenType but holds a bare CFF program
// that loads is read as such, with a warning. data holds the decoded
// program (null when it could not be decoded).
void LogEmbeddedProgramLoad(DOCDRV::CErrLog* log, const DRV_FONT::IFont& font, const CPDFFontFile& file,
                            const std::uint8_t* data, std::size_t size, bool loaded) noexcept;

} // namespace Tarvoni
