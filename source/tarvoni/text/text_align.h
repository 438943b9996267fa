#pragma once
// Horizontal alignment of text, shared by formatted text output and form
// fields (a field's /Q takes the first three values; 4 says it is not set).
#include <cstdint>

namespace Tarvoni {

enum TTextAlign : std::int32_t { taLeft = 0, taCenter = 1, taRight = 2, taJustify = 3, taNotSet = 4 };

} // namespace Tarvoni
