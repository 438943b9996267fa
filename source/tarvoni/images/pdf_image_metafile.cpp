// Bitmaps of metafiles become image objects: the bitmap is read with the
// converter's options, monochrome bitmaps take the colours, transparency
// and polarity their raster operation asks for, and the result is encoded.
#include <memory>
#include <new>

#include "image/bmp_decoder.h"
#include "image/compression_filter.h"
#include "image/image_errors.h"
#include "image/image_format.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/images/pdf_metafile_bitmap.h"

namespace Tarvoni {

namespace ImgErr = DOCDRV::ImgErr;

namespace {

constexpr std::int32_t kOpKeepsAlpha = 1;
constexpr std::uint32_t kWhite = 0xFFFFFF;

} // namespace

// The decoder of the bitmap, switched to the JPEG or PNG decoder when the
// bitmap wraps such a stream; the source is left where decoding starts.
std::int32_t CPDFImage::CreateMetafileDecoder(DOCDRV::CByteSource& source, const TMetafileBitmap& bitmap) {
  const bool keepAlpha = bitmap.OpKind == kOpKeepsAlpha;
  std::unique_ptr<DOCDRV::CDIBDecoder> dib(new (std::nothrow) DOCDRV::CDIBDecoder(keepAlpha, !keepAlpha));
  if (!dib) return ImgErr::OutOfMemory;
  dib->SetLogicalPalette(bitmap.DecoderValue1, bitmap.DecoderValue2);
  const std::int32_t offset = dib->GetEmbeddedImage(source);
  if (offset > 0) {
    const bool jpeg = (offset & 0x40000000) != 0;
    // A PNG stream may carry alpha of its own: it is always kept.
    Decoder = DOCDRV::CreateImageDecoder(jpeg ? DOCDRV::iffJPEG : DOCDRV::iffPNG, jpeg ? keepAlpha : true, false);
    if (!Decoder) return ImgErr::OutOfMemory;
    source.Seek(static_cast<std::size_t>(offset & ~0x40000000));
    return 0;
  }
  source.Seek(0);
  Decoder = std::move(dib);
  return 0;
}

// Colours, stencil flag and polarity of a monochrome bitmap (1 bit, no
// colour table) by the operation that draws it.
std::int32_t CPDFImage::ApplyMetafileMonochrome(const TMetafileBitmap& bitmap) {
  const std::uint32_t c1 = bitmap.SetBitColor, c0 = bitmap.ClearBitColor;
  // Set bits in c1, clear bits in c0: a palette image whose set colour is
  // keyed out where the document asks for transparency.
  auto twoColors = [&]() {
    const std::int32_t rc = Pixels.SetTwoColorPalette(ColorSpaceKind, c1, c0);
    if (rc < 0) return rc;
    CompressFilter = DOCDRV::cfFlate;
    TransparentColor = c1;
    return 0;
  };
  switch (bitmap.OpKind) {
    case 4:
    case 7:
      SetTransparent(true);
      [[fallthrough]];
    case 2:
    case 5:
    case 6:
    case 9: {
      // Two colours other than white on black become a palette whose set
      // colour is keyed out where the image is transparent (kinds 4 and 7,
      // or the document's transparency switch).
      if (c1 == c0) return 0;
      if (c1 != 0 || c0 != kWhite) return c1 == kWhite && c0 == 0 ? 0 : twoColors();
      // Black on white: a plain monochrome image or stencil.
      if (Pixels.MinIsWhite) {
        TransparentColor = c0;
      } else if (!(bitmap.BkMode == 1 && bitmap.RasterOp != kRopSrcAnd && bitmap.RasterOp != kRopSrcCopy)) {
        SetTransparent(false);
      }
      return 0;
    }
    case 10:
      if (!bitmap.KeepPolarity && !Pixels.MinIsWhite && bitmap.RasterOp != kRopSrcInvert) {
        Pixels.InvertData();
        Pixels.MinIsWhite = 0;
      }
      return 0;
    case 11:
      return twoColors();
    default:
      return 0;
  }
}

std::int32_t CPDFImage::CreateFromMetafileBitmap(const TMetafileBitmap& bitmap, float resolution,
                                                 std::int32_t kind, const DOCDRV::TIntRect* crop) {
  SetBitColor = bitmap.SetBitColor;
  ClearBitColor = bitmap.ClearBitColor;
  ColorSpaceKind = kind;
  if (!bitmap.Bitmap || bitmap.BitmapSize == 0) return ImgErr::ReadingImage;
  DOCDRV::CByteSource source(bitmap.Bitmap, bitmap.BitmapSize);
  std::int32_t rc = CreateMetafileDecoder(source, bitmap);
  if (rc < 0) return rc;
  rc = ReadImage(source, static_cast<std::int32_t>(bitmap.RasterOp), bitmap.DisplayWidth,
                 bitmap.DisplayHeight, resolution, crop, bitmap.FlipWhileRead != 0);
  Decoder.reset();
  if (rc < 0) return rc;

  if (GetBitsPerPixel() == 1 && !Pixels.Palette && bitmap.OpKind >= 0 && bitmap.OpKind <= 11) {
    rc = ApplyMetafileMonochrome(bitmap);
    if (rc < 0) return rc;
  }
  TransparentColor = DOCDRV::ConvertImageColor(DOCDRV::ickRGB, ColorSpaceKind, TransparentColor);

  if (bitmap.FlipAfterRead && !bitmap.FlipWhileRead) {
    Pixels.Rows.SetStride(-Pixels.Rows.Stride);
    if (SoftMask) SoftMask->Pixels.Rows.SetStride(-SoftMask->Pixels.Rows.Stride);
  }
  if (SoftMask) {
    rc = SoftMask->Encode();
    if (rc < 0) return rc;
  }
  return Encode();
}

} // namespace Tarvoni
