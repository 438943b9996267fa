#pragma once

// Fonts of imported pages used for new text. A font asked for by the name
// of an imported font writes with that font's embedded program, loaded as a
// new font of the document's list and kept as the imported font's delegate.

#include <cstdint>

#include "foundation/drv_exception.h"

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CPDF;
class CPDFFontManager;

// The font of an imported page whose /BaseFont (without subset tag) or
// family has the name key; null when none.
DRV_FONT::IFont* FindImportedFont(CPDF& owner, std::int32_t keyVariant, std::uint32_t key);

// "OpenType fonts are not allowed in PDF/A 1!": a PDF/A-1 document refuses
// new text in an imported font whose program is OpenType with CFF outlines.
constexpr std::int32_t kOpenTypeNotInPDFA1 = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 333);

// The font new text is written with for an imported font: made current.
// Null with the reason in `error` when the font has no program that new
// text can use (logged); out of memory, kOpenTypeNotInPDFA1 and
// E_INCONSISTENT_WIDTHS (codes that show one glyph with widths more than
// one unit apart) are the reasons that end the font search. So is a CID
// font's OpenType program of fewer than ten bytes ("Error reading font!",
// not logged): `endsSearch` is set then.
DRV_FONT::IFont* LoadImportedFontForEditing(CPDF& owner, CPDFFontManager& manager, DRV_FONT::IFont& imported,
                                            std::uint32_t style, double size, std::int32_t codePage,
                                            std::int32_t& error, bool* endsSearch = nullptr);

} // namespace Tarvoni
