#pragma once

// The initial colour of a colour value's space, for callers that go back to
// it without choosing the space again (grid lines of tables).

#include "tarvoni/colour/pdf_color_value.h"

namespace Tarvoni {

// Every component 1 for CMYK, Separation, DeviceN and NChannel (full ink),
// 0 for the other kinds; the kind, the colour space and the component count
// stay.
void ResetColorComponents(TColorValue& value) noexcept;

} // namespace Tarvoni
