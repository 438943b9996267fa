#pragma once
// What a font made for new text takes over from the imported font it is
// merged into: the codes of a simple font (their characters, glyph names
// and widths) or the CIDs of a composite one.

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvoni {

// The codes of an imported simple font. Every code the font gives a width
// keeps the glyph it shows on the imported pages.
struct TImportedCodes {
  std::uint16_t Unicodes[256] = {};  // the character each code stands for (0: none)
  std::string Names[256];            // the glyph name /Differences give a code; empty: none given
  std::vector<float> Widths;         // /Widths, from First on
  std::uint32_t First = 0;
  bool HasEncoding = false;  // the font names an encoding (else the program's own encoding applies)

  float WidthOf(std::uint32_t code) const noexcept {
    return code >= First && code - First < Widths.size() ? Widths[code - First] : 0.0f;
  }
};

// One CID of an imported composite font that new text merges into: its
// glyph in the program, its character (0 when it has none) and width.
struct TImportedCID {
  std::uint16_t CID = 0;
  std::uint16_t Glyph = 0;
  std::uint32_t Unicode = 0;
  std::uint16_t Width = 0;
  bool OpenWidth = false;  // the imported font gives no width of its own
};

// The code of a character in a font that keeps imported codes: the
// printable range first, then the control codes; -1 when no code has it.
std::int32_t ImportedCodeOf(const std::uint16_t* codeToUnicode, std::uint32_t unicode) noexcept;

} // namespace Tarvoni
