#pragma once

#include <cstdint>

namespace Tarvoni {

// The message text of an engine error number ("%s: " followed by the text);
// numbers without a message give "%s: Unknown error!".
const char* ErrorMessageText(std::uint32_t number);

// The message of an engine error code (its number in the low bits) without
// the "%s: " prefix, as the error log keeps messages of no operation;
// "Unknown error code" for numbers without a message.
const char* ErrorCodeMessage(std::int32_t code);

// Entry `index` (number - 100) of the first message table, or null outside it.
const char* ErrorMessageTable1(std::uint32_t index);

} // namespace Tarvoni
