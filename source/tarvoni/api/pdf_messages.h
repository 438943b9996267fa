#pragma once

#include <cstdint>

namespace Tarvoni {

// The numbers of the second message table.
constexpr std::uint32_t kFirstTable2Number = 1100;
constexpr std::uint32_t kLastTable2Number = 1134;

// True for the numbers of the two message tables (100 to 489 and the second
// table), whether or not the number has a text of its own.
bool HasTableMessage(std::uint32_t number);

// The message text of an engine error number ("%s: " followed by the text);
// numbers without a message give "%s: Unknown error!".
const char* ErrorMessageText(std::uint32_t number);

// The text of a number of the two tables without its "%s: " prefix, or null
// for any other number.
const char* TableMessageBody(std::uint32_t number);

// The index the error callback gets for a number: its entry in the second
// table, or number - 100 for every other number.
std::int32_t ErrorMessageIndex(std::uint32_t number);

// The message of an engine error code (its number in the low bits) without
// the "%s: " prefix, as the error log keeps messages of no operation;
// "Unknown error code" for numbers without a message.
const char* ErrorCodeMessage(std::int32_t code);

// Entry `index` (number - 100) of the first message table, or null outside it.
const char* ErrorMessageTable1(std::uint32_t index);

} // namespace Tarvoni
