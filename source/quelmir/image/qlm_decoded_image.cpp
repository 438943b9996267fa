/*
 * Describes a reader's decoded pixels as a TDecodedImage that holds row pointers, not pixels.
 */
#include "quelmir/image/qlm_decoded_image.h"

#include "image/drv_ras_image.h"

namespace ras {

TDecodedImage DecodedFromReader(const DOCDRV::CRasImage& reader) {
  TDecodedImage img;
  img.width = reader.Width;
  img.height = reader.Height;
  img.has_alpha = reader.HasAlpha;
  img.rows = reader.Rows();
  // The reader's rows hold the target's channels, plus alpha when masked.
  const std::uint32_t per_pixel = reader.Width ? reader.RowLength() / reader.Width : 0;
  // With 4 bytes per pixel including alpha this gives 3; a zero width gives 0.
  img.channels = per_pixel > (img.has_alpha ? 1u : 0u) ? per_pixel - (img.has_alpha ? 1u : 0u) : 0;
  // A mask of another size is dropped, since it is indexed with the image's own coordinates.
  if (!img.has_alpha && reader.HasSoftMask && reader.SoftMask()) {
    const DOCDRV::CRasImage& mask = *reader.SoftMask();
    if (mask.Width == reader.Width && mask.Height == reader.Height) img.soft_mask = mask.Rows();
  }
  return img;
}

}  // namespace ras
