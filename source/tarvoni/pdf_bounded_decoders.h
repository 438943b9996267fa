#pragma once

// Flate and LZW decoding with a ceiling on the decoded size: both can expand
// a few bytes of a hostile file into gigabytes, so the reader stops them at
// a bound of its own. The other filters come from the foundation.
// Each decoder replaces the bytes of data with their decoded form and
// returns the decoded size or a negative engine error code. Damaged input
// is tolerated: decoding stops at the first unusable byte or code and keeps
// what was decoded.

#include <cstdint>
#include <vector>

namespace Tarvoni {

using TByteBuffer = std::vector<std::uint8_t>;

std::int64_t BoundedFlateDecode(TByteBuffer& data, std::uint64_t maxOut);
std::int64_t BoundedLZWDecode(TByteBuffer& data, int earlyChange, std::uint64_t maxOut);

} // namespace Tarvoni
