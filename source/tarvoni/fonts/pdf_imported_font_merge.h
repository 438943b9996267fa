#pragma once

// New text merged into the font of an imported page whose program has CFF
// outlines (bare CFF data or an OpenType font) or is a Type 1 program: the
// font made from the program takes over the imported codes or CIDs and is
// written in place of the imported font dictionary, so the imported pages
// and the new text name one font. The dictionary is written anew (range,
// widths, encoding, ToUnicode map, subset tag): new text brings codes
// outside the imported /FirstChar../LastChar and glyphs the imported
// encoding does not name, which the imported dictionary would leave
// without width or glyph. Each loader returns null, with the
// reason logged, when the font or its program does not allow it; the
// caller then gives the new text a font of its own.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CPDF;
class CPDFAnsiFontBase;
class CPDFFontManager;

// Whether the text of every code the imported font shows is the character
// its encoding names: the merged font's ToUnicode map is built from the
// encoding, so the imported pages must read the same with it. With
// unnamed codes allowed, a code the encoding gives no character agrees
// when the font gives it no text either (fonts that list widths for all
// 256 codes).
bool TextAgreesWithEncoding(CPDFAnsiFontBase& font, const std::uint16_t* unicodes,
                            bool unnamedCodesAllowed = false);

// A simple font whose program is an OpenType font with CFF outlines (a
// bare CFF program put into one).
DRV_FONT::IFont* LoadMergedCFFFont(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                   const std::vector<std::uint8_t>& program, std::uint32_t style, double size);

// A Type 0 font with a /CIDFontType0 descendant and Identity-H codes; cff
// is the bare CFF program inside `program`.
DRV_FONT::IFont* LoadMergedCFFCIDFont(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                      const std::vector<std::uint8_t>& program, const std::uint8_t* cff,
                                      std::size_t cffSize, std::uint32_t style, double size);

// A Type 0 font with a /CIDFontType0 descendant whose program is a Type 1
// program (CIDs are positions of its glyphs) and Identity-H codes.
DRV_FONT::IFont* LoadMergedType1CIDFont(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                        const std::vector<std::uint8_t>& program, std::uint32_t style,
                                        double size);

// A simple font whose program is a Type 1 program.
DRV_FONT::IFont* LoadMergedType1Font(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                     const std::vector<std::uint8_t>& program, std::uint32_t style, double size);

} // namespace Tarvoni
