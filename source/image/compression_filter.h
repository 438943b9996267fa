#pragma once

#include <cstdint>

namespace DOCDRV {

// Compression filters of the encoders.
enum TCompressionFilter : std::int32_t {
  cfFlate = 0,
  cfJPEG = 1,
  cfCCITT3 = 2,
  cfCCITT4 = 3,
  cfLZW = 4,
  cfLZWBW = 5,
  cfFlateBW = 6,
  cfJP2K = 7,
};

} // namespace DOCDRV
