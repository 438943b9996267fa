#pragma once

// How the codes of a simple font reach the glyphs of its TrueType program:
// the lookup the renderer draws with and the glyph tests of imported fonts
// answer with, so that both agree on which glyph a code shows.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace DRV_FONT {
class IFont;
class IGlyphManager;
} // namespace DRV_FONT

namespace Tarvoni {

using TGlyphsByName = std::unordered_map<std::string, std::uint16_t>;

// Offset of a table of an OpenType or TrueType program, 0 when it has
// none inside the data.
std::uint32_t FindSfntTable(const std::uint8_t* data, std::uint32_t size, const char* tag);

// The glyph names of a TrueType program's post table (version 2) by glyph
// id into `names`; the standard Macintosh names for indexes below 258.
// Nothing for other versions or a damaged table.
void ReadPostGlyphNames(const std::uint8_t* data, std::uint32_t size, TGlyphsByName& names);

// The glyph name a code of a simple font stands for: its /Differences name,
// else the name of its Unicode value (space and hyphen for U+00A0 and
// U+00AD, as the encodings of PDF name them); null when neither is known.
const char* CodeGlyphName(DRV_FONT::IFont* font, std::uint8_t code, std::string& buffer);

// The glyph of a code of a simple font through the glyph map its TrueType
// program's cmap table gave: a /Differences name the post table knows
// (not for a font whose descriptor says symbolic), else the code in a
// symbolic (3,0) subtable (a symbolic font: else the code itself), else the code's character,
// else the code itself (a (1,0) subtable); 0 when none gives a glyph.
std::uint32_t SimpleTrueTypeGlyph(DRV_FONT::IFont* font, DRV_FONT::IGlyphManager& map, const TGlyphsByName& names,
                                  std::uint8_t code);

// The glyph of a code of a simple font whose TrueType program has no cmap
// table: the glyph its name has among the post table names, else the code
// taken as a glyph id (as the renderer takes it); -1 when neither gives a
// glyph other than .notdef.
std::int32_t NoCmapCodeGlyph(DRV_FONT::IFont* font, const TGlyphsByName& names, std::uint32_t numGlyphs,
                             std::uint8_t code);

// Whether a code of a simple font whose TrueType program has no cmap table
// lacks its glyph by NoCmapCodeGlyph. Without names each reader guesses in
// its own way: no glyph is judged missing (a conversion gives the program
// a cmap table first and judges by it).
bool NoCmapCodeLacksGlyph(DRV_FONT::IFont* font, const TGlyphsByName& names, std::uint32_t numGlyphs,
                          std::uint8_t code);

} // namespace Tarvoni
