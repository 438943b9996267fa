#pragma once

#include <cstdint>
#include <memory>

#include "image/byte_source.h"
#include "image/decoder.h"
#include "image/image_buffer.h"

// IsTIFFStream, the TIFF probe of the detection, is in image/tiff_glue.h.

namespace DOCDRV {

// The file format of the image at the source's current position, from its
// first bytes: an iff* code (iffBMP ... iffPNM), or 0 when no decoder knows
// it (also for fewer than 8 bytes). The position is left unchanged.
std::int32_t DetectImageFormat(CByteSource& source) noexcept;

// A new decoder for an iff* format code, or null for code 0 and unknown
// codes. keepAlpha asks for a separate alpha channel; ignoreBitmapAlpha
// makes the bitmap decoder ignore the fourth byte of 32-bit pixels.
std::unique_ptr<IDecoder> CreateImageDecoder(std::int32_t format, bool keepAlpha,
                                             bool ignoreBitmapAlpha);

// Decodes image number index (as the format counts) with a decoder of the
// detected format and attaches its pixels and palette to target as owned
// blocks. Returns 0 or a negative engine error code ("Unsupported image
// format!" for an unknown signature); on failure target is left as it was.
std::int32_t DecodeImageInto(CByteSource& source, std::int32_t index, CImageBuffer& target);

} // namespace DOCDRV
