#pragma once

#include <cstdint>

namespace DRV_FONT {

// The standard strings of the Compact Font Format: SIDs below 391 name them
// instead of String INDEX entries.
constexpr std::uint32_t kStandardStringCount = 391;

// Text of a standard SID; null from 391 on.
const char* StandardString(std::uint32_t sid) noexcept;
// SID of a code in the predefined Standard encoding (0 = none).
std::uint16_t StandardEncodingSID(std::uint8_t code) noexcept;
// SID of a code in the predefined Expert encoding (0 = none).
std::uint16_t ExpertEncodingSID(std::uint8_t code) noexcept;
// SIDs of the predefined Expert and ExpertSubset charsets, .notdef first.
const std::uint16_t* ExpertCharset(std::uint32_t& count) noexcept;
const std::uint16_t* ExpertSubsetCharset(std::uint32_t& count) noexcept;

} // namespace DRV_FONT
