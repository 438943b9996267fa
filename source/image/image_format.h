#pragma once

#include <cstdint>
#include <memory>

#include "image/byte_source.h"
#include "image/decoder.h"

namespace DOCDRV {

// The file format of the image at the source's current position, from its
// first bytes: an iff* code (iffBMP ... iffPNM), or 0 when no decoder knows
// it (also for fewer than 8 bytes). The position is left unchanged.
std::int32_t DetectImageFormat(CByteSource& source) noexcept;

// True when the bytes at the current position start a TIFF file (classic or
// big, either byte order). The position is left unchanged.
bool IsTIFFStream(CByteSource& source) noexcept;

// A new decoder for an iff* format code, or null for code 0 and unknown
// codes. keepAlpha asks for a separate alpha channel; ignoreBitmapAlpha
// makes the bitmap decoder ignore the fourth byte of 32-bit pixels.
std::unique_ptr<IDecoder> CreateImageDecoder(std::int32_t format, bool keepAlpha,
                                             bool ignoreBitmapAlpha);

} // namespace DOCDRV
