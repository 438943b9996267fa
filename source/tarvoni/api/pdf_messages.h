#pragma once

#include <cstdint>

namespace Tarvoni {

// The message text of an engine error number ("%s: " followed by the text);
// numbers without a message give "%s: Unknown error!".
const char* ErrorMessageText(std::uint32_t number);

// Entry `index` (number - 100) of the first message table, or null outside it.
const char* ErrorMessageTable1(std::uint32_t index);

} // namespace Tarvoni
