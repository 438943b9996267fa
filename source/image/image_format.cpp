/*
 * Recognises the format of an image from its first bytes, creates the matching decoder and moves
 * the decoded picture into a pixel buffer. DecodeImageInto runs these steps in order; the format
 * code found by detection selects the decoder. Detection puts the source back to where it was
 * after reading its eight bytes. The target is emptied only after the last check has passed, so a
 * failed load leaves its former content in place.
 */
#include "image/image_format.h"

#include <cstdlib>
#include <new>

#include "image/bmp_decoder.h"
#include "image/gif_decoder.h"
#include "image/image_errors.h"
#include "image/jp2_codec.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "image/pgx_decoder.h"
#include "image/pnm_decoder.h"
#include "image/psd_decoder.h"
#include "image/tiff_codec.h"
#include "image/tiff_glue.h"

namespace DOCDRV {

namespace {

// The signatures that need only the first eight bytes; 0 when none matches
// and the slower probes must decide.
std::int32_t FormatFromSignature(const std::uint8_t* b) noexcept {
  // Four matching bytes settle that nothing else in this function can fit, so a damaged rest gives
  // 0 at once. The PSD test below works the same way.
  if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') {
    return b[4] == 0x0D && b[5] == 0x0A && b[6] == 0x1A && b[7] == 0x0A ? iffPNG : 0;
  }
  if (b[0] == '8' && b[1] == 'B' && b[2] == 'P') {
    return b[3] == 'S' && b[4] == 0 && b[5] == 1 ? iffPSD : 0;
  }
  if ((b[0] == 'G' || b[0] == 'g') && (b[1] == 'I' || b[1] == 'i') && (b[2] == 'F' || b[2] == 'f'))
    return iffGIF;
  // JPEG needs a third byte of 0xFF, the start of the next marker. The second test finds a bare
  // JPEG 2000 codestream; the boxed file is compared below and gives the same code.
  if (b[0] == 0xFF) {
    if (b[1] == 0xD8 && b[2] == 0xFF) return iffJPEG;
    if (b[1] == 0x4F && b[2] == 0xFF && b[3] == 0x51) return iffJP2;
    return 0;
  }
  static const std::uint8_t kJP2Box[8] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
  bool jp2 = true;
  for (int i = 0; i < 8; ++i) jp2 = jp2 && b[i] == kJP2Box[i];
  if (jp2) return iffJP2;
  if (b[0] == 'B' && b[1] == 'M') return iffBMP;
  if (b[0] == 'P') {
    // PGX names its byte order, ML or LM, between two blanks. The PNM test that follows needs a
    // digit from 1 to 6 in the second place, so the two cannot be confused.
    if (b[1] == 'G' && b[2] == ' ' &&
        ((b[3] == 'M' && b[4] == 'L') || (b[3] == 'L' && b[4] == 'M')) && b[5] == ' ')
      return iffPGX;
    if (b[1] >= '1' && b[1] <= '6') return iffPNM;
  }
  return 0;
}

} // namespace

// A source with fewer than eight bytes left is reported as unknown. The position is restored
// before the TIFF probe, which therefore starts at the beginning of the image.
std::int32_t DetectImageFormat(CByteSource& source) noexcept {
  std::size_t pos = source.Tell();
  std::uint8_t b[8];
  bool full = source.Read(b, 8) == 8;
  source.Seek(pos);
  if (!full) return 0;
  std::int32_t format = FormatFromSignature(b);
  if (format) return format;
  if (IsTIFFStream(source)) return iffTIFF;
  // A bitmap without file header starts with the 40-byte info header size.
  if (b[0] == 0x28 && b[1] == 0 && b[2] == 0 && b[3] == 0) return iffDIB;
  return 0;
}

// Null means an unknown format or a failed allocation. Each code that DetectImageFormat can return
// has a case here, which is why DecodeImageInto may report null as lack of memory.
std::unique_ptr<IDecoder> CreateImageDecoder(std::int32_t format, bool keepAlpha,
                                             bool ignoreBitmapAlpha) {
  switch (format) {
    case iffBMP: return std::unique_ptr<IDecoder>(new (std::nothrow) CBMPDecoder(keepAlpha, ignoreBitmapAlpha));
    case iffGIF: return std::unique_ptr<IDecoder>(new (std::nothrow) CGIFDecoder(keepAlpha));
    case iffJPEG: return std::unique_ptr<IDecoder>(new (std::nothrow) CJPGDecoder(keepAlpha));
    case iffJP2: return std::unique_ptr<IDecoder>(new (std::nothrow) CJP2Decoder(keepAlpha));
    case iffPGX: return std::unique_ptr<IDecoder>(new (std::nothrow) CPGXDecoder(keepAlpha));
    case iffPNG: return std::unique_ptr<IDecoder>(new (std::nothrow) CPNGDecoder(keepAlpha));
    case iffPSD: return std::unique_ptr<IDecoder>(new (std::nothrow) CPSDDecoder(keepAlpha));
    case iffTIFF: return std::unique_ptr<IDecoder>(new (std::nothrow) CTIFDecoder(keepAlpha));
    case iffDIB: return std::unique_ptr<IDecoder>(new (std::nothrow) CDIBDecoder(keepAlpha));
    case iffPNM: return std::unique_ptr<IDecoder>(new (std::nothrow) CPGMDecoder(keepAlpha));
    default: return nullptr;
  }
}

std::int32_t DecodeImageInto(CByteSource& source, std::int32_t index, CImageBuffer& target) {
  const std::int32_t format = DetectImageFormat(source);
  if (format == 0) return ImgErr::UnsupportedFormat;
  std::unique_ptr<IDecoder> decoder = CreateImageDecoder(format, false, false);
  if (!decoder) return ImgErr::OutOfMemory;
  std::int32_t rc = decoder->Decode(source, index);
  if (rc < 0) return rc;
  std::uint8_t* pixels = nullptr;
  std::uint32_t size = 0;
  std::uint8_t* palette = nullptr;
  std::uint32_t paletteCount = 0;
  decoder->TakePixels(pixels, size);
  decoder->TakePalette(palette, paletteCount);
  // The blocks have left the decoder at this point, so this exit must free them itself; free
  // accepts null for a missing one. Missing pixels and an unreadable depth get different error
  // codes.
  if (!pixels || !IsReadableDepth(decoder->GetBitsPerPixel())) {
    const std::int32_t error = pixels ? ImgErr::UnsupportedDepth : ImgErr::ReadingImage;
    std::free(pixels);
    std::free(palette);
    return error;
  }
  target.Free();
  // The decoder must still exist here, as it supplies the size, stride and colour flags. Pixels
  // and palette are passed on to the target and no longer freed in this function.
  target.AttachBits(pixels, size, false, decoder->GetWidth(), decoder->GetHeight(),
                    decoder->GetScanlineSize(), decoder->GetBitsPerPixel(), decoder->IsBGR(),
                    decoder->IsCMYK(), decoder->IsMinIsWhite() ? 1 : 0, palette, paletteCount,
                    false);
  return 0;
}

} // namespace DOCDRV
