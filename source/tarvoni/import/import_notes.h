// What an import met that a later conversion must hear of. The bits are
// kept in the document's engine flags, so that they speak of that document
// only and go with it.
#pragma once

#include <cstdint>

namespace Tarvoni::ImportNotes {

// A name longer than 127 bytes was copied into the document.
constexpr std::uint32_t kLongName = 0x00000004;
// OPI comments of a form or an image were met (kept, or left out when the
// import prepares for PDF/A).
constexpr std::uint32_t kOPIComments = 0x00000400;

} // namespace Tarvoni::ImportNotes
