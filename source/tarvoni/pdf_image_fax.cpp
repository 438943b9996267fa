/*
 * Decodes the fax data of a created image through the CCITT decoder and returns its pixel rows.
 * The decode parameters are rebuilt from the image's size and filter, and the rows are inverted
 * afterwards when the decoder asks for it.
 */
#include "tarvoni/pdf_image_fax.h"

#include <cstdlib>

#include "foundation/drv_decode_params.h"
#include "image/ccitt_decoder.h"
#include "image/compression_filter.h"
#include "image/image_errors.h"

namespace Tarvoni {

std::int32_t DecodeCreatedFax(const void* data, std::uint32_t size, std::uint32_t width,
                              std::uint32_t height, std::int32_t compressFilter, std::uint8_t*& pixels,
                              std::uint32_t& length) {
  pixels = nullptr;
  length = 0;
  // Both sizes are cast to signed 32-bit below, so a larger value would turn negative.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
    return DOCDRV::ImgErr::ReadingImage;
  // The parameters the image's dictionary is written with.
  DOCDRV::CCCITTDecodeParams params;
  params.K = compressFilter == DOCDRV::cfCCITT4 ? -1 : 0;
  params.Columns = static_cast<std::int32_t>(width);
  params.BlackIs1 = 1;
  params.EndOfBlock = 1;
  DOCDRV::CCCITTFaxSlDecoder decoder;
  bool invert = false;
  std::uint32_t consumed = 0;
  const std::int32_t rc = decoder.DecodeBuffer(
      const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(data)), size, false,
      static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), invert, &params, consumed);
  if (rc < 0) return rc;
  // The caller takes over the buffer here. On the earlier returns pixels stays null and there is
  // nothing to free.
  pixels = decoder.TakeOutput(length);
  // The decoder keeps white as set bits and reports the flip BlackIs1 asks for.
  if (invert)
    for (std::uint32_t i = 0; i < length; ++i) pixels[i] = static_cast<std::uint8_t>(~pixels[i]);
  return 0;
}

} // namespace Tarvoni
