#pragma once

// Stand-in for the foundation's stream filters until they land on main.
// Each decoder replaces the bytes of data with their decoded form and
// returns the decoded size or a negative engine error code. Damaged input
// is tolerated: decoding stops at the first unusable byte or code and keeps
// what was decoded. maxOut bounds the decoded size (decompression bombs).

#include <cstdint>
#include <vector>

namespace Tarvoni {

using TByteBuffer = std::vector<std::uint8_t>;

std::int64_t StopgapFlateDecode(TByteBuffer& data, std::uint64_t maxOut);
std::int64_t StopgapLZWDecode(TByteBuffer& data, int earlyChange, std::uint64_t maxOut);
std::int64_t StopgapASCIIHexDecode(TByteBuffer& data);
std::int64_t StopgapASCII85Decode(TByteBuffer& data);
std::int64_t StopgapRunLengthDecode(TByteBuffer& data, std::uint64_t maxOut);
// Undoes PNG (10-15) and TIFF (2) predictors; predictor 1 leaves the data.
std::int64_t StopgapDecodePredictor(TByteBuffer& data, int predictor, int bitsPerComponent,
                                    int colors, int columns);

} // namespace Tarvoni
