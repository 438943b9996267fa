// The last steps of every image record: device colours, decode turns and
// the flags' conversions over decoded samples.
#include "tarvoni/images/decoded_record.h"

#include <cstdlib>

#include "image/image_buffer.h"
#include "tarvoni/images/image_record_colors.h"
#include "tarvoni/images/pdf_image.h"

namespace Tarvoni {

std::int32_t FinishDecodedRecord(TPDFImage& r, std::uint8_t* data, std::uint32_t size,
                                 const TDecodedRecordSource& source, std::uint32_t flags, DOCDRV::CImageBuffer& cache) {
  std::uint8_t* palette = source.Palette;
  // Samples of a space that is no device space become device colours.
  if (IPDFColorSpace* space = RecordConversionSpace(source.Space, r)) {
    const std::int32_t rc = ConvertRecordColors(source.Intent, r, *space, flags, data, size);
    if (rc < 0) {
      std::free(data);
      return rc;
    }
  }
  // CMYK samples (or palette entries) as the conversion left them.
  const bool cmyk = source.OwnPalette ? source.OwnPaletteCMYK : r.ColorSpace == 1;
  cache.Free();
  cache.AttachBits(data, size, false, static_cast<std::uint32_t>(r.Width), static_cast<std::uint32_t>(r.Height),
                   r.ScanLineLength, static_cast<std::uint16_t>(r.BitsPerPixel), false, cmyk,
                   static_cast<std::uint8_t>(r.MinIsWhite), palette, source.PaletteCount, true);
  r.Filter = 0;
  if (r.MinIsWhite && r.BitsPerPixel > 1) {
    cache.InvertData();
    cache.MinIsWhite = 0;
    r.MinIsWhite = 0;
    r.Decode = nullptr;
  }

  std::int32_t rc = 0;
  bool converted = true;
  if (flags & pfDitherImagesToBW) {
    if (r.BitsPerPixel > 1) {
      rc = cache.ConvertToGray(255, 0, 8);
      if (rc >= 0) rc = cache.DitherToMono(8);
    }
    r.ColorSpace = 2;
  } else if (flags & pfConvImagesToGray) {
    rc = cache.ConvertToGray(255, 0, 8);
    r.ColorSpace = 2;
  } else if (flags & pfConvImagesToRGB) {
    // Gray of 2 or 4 bits is left as it is by the RGB conversion; widened
    // to 8 bits first, it becomes RGB like any other gray.
    const std::uint16_t bpp = cache.BitsPerPixel();
    if ((bpp == 2 || bpp == 4) && !cache.Palette) rc = cache.ConvertToGray(255, 0, 8);
    if (rc >= 0) rc = cache.ConvertToRGBForced(source.SetBitColor, source.ClearBitColor, 8);
    r.ColorSpace = 0;
  } else if (flags & pfConvImagesToCMYK) {
    // The record says CMYK, so gray samples become CMYK pixels too.
    rc = cache.ConvertToCMYKForced(source.SetBitColor, source.ClearBitColor, 8);
    r.ColorSpace = 1;
  } else {
    converted = false;
  }
  if (rc < 0) return rc;
  if (converted) {
    r.BitsPerPixel = cache.BitsPerPixel();
    r.MinIsWhite = cache.MinIsWhite;
    // NumComponents stays the count of the image's colour space.
    r.ScanLineLength = cache.Rows.Stride;
  }
  r.Buffer = cache.Row(0);
  r.BufSize =
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(cache.Rows.Stride) * static_cast<std::uint32_t>(r.Height));
  r.ColorTable = cache.Palette;
  r.ColorCount = cache.Palette ? static_cast<std::int32_t>(cache.PaletteCount) : 0;
  return 0;
}

} // namespace Tarvoni
