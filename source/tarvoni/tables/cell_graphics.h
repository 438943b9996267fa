#pragma once

// The engine state a cell sets before it draws or measures: the font of its
// resolved properties and its fill or stroke colour.

#include <cstdint>

#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/tables/table_props.h"

namespace Tarvoni {

class CPDF;

// The font of cells without a font property: Helvetica, regular, not
// embedded, code page 1252.
constexpr std::int32_t kDefaultCellFontStyle = static_cast<std::int32_t>(DRV_FONT::fsRegular);

// Selects the cell's font at its size; false when the engine has no such font.
bool SelectCellFont(CPDF& pdf, const TCellProps& props);

// Makes the colour current for filling or stroking: device RGB black without
// a colour. A colour whose colour space no longer exists (the handle of a
// closed document) is logged as "Invalid color space handle!" under the
// table's source name; the colour space then stays as it was and takes the
// colour's components.
void ApplyCellColor(CPDF& pdf, const CCellColor* color, bool stroke);

// The current stroke colour goes back to the initial colour of its colour
// space, which stays.
void ResetStrokeColor(CPDF& pdf);

} // namespace Tarvoni
