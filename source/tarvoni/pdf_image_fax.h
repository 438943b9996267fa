// Fax data of created images decoded back to the pixel rows they came from.
#pragma once

#include <cstdint>

namespace Tarvoni {

// Decodes the coded fax data of a created image (the data after the
// encoder's 8-byte header; cfCCITT3 one-dimensional, cfCCITT4 Group 4) into
// height rows of (width + 7) / 8 bytes with the bits of the image's own
// pixel buffer: a set bit is black, as the image's dictionary says with
// BlackIs1. pixels (std::free) and length receive the rows. Returns 0 or a
// negative engine error code.
std::int32_t DecodeCreatedFax(const void* data, std::uint32_t size, std::uint32_t width,
                              std::uint32_t height, std::int32_t compressFilter, std::uint8_t*& pixels,
                              std::uint32_t& length);

} // namespace Tarvoni
