#pragma once

// The embedding of a substitute program into an imported simple font whose
// dictionary names no program, for conformance conversion.

#include <cstdint>

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CPDF;

namespace conformance {

// Embeds into the dictionary of the imported simple font a Type 1 program:
// the file at programPath, or (null) the installed substitute of the
// standard font that the font's name or an alias of it stands for. The
// program's advances are set to the dictionary's /Widths; a dictionary
// without /Widths gets the program's. 0 when the font now carries the
// program, -1 when none could be had (another kind of font, no standard
// name, no installed substitute, a program that cannot be read).
std::int32_t EmbedSubstituteProgram(CPDF& pdf, DRV_FONT::IFont& font, const char* programPath);

} // namespace conformance
} // namespace Tarvoni
