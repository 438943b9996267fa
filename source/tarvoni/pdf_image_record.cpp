// Image objects read back into the public image record: description,
// decoding of the data the engine stored and conversions by flags.
#include <cstdlib>
#include <cstring>
#include <new>

#include <mutex>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_stream.h"
#include "image/compression_filter.h"
#include "image/image_errors.h"
#include "image/jp2_codec.h"
#include "image/jpeg_codec.h"
#include "tarvoni/pdf_image.h"
#include "tarvoni/pdf_image_fax.h"

namespace Tarvoni {

namespace ImgErr = DOCDRV::ImgErr;

namespace {

// df* codes of the record.
constexpr std::int32_t kDfCCITT = 3, kDfDCT = 4, kDfFlate = 5, kDfJPX = 7, kDfLZW = 8;

// Both fax kinds share one code, so the record alone cannot tell them apart and the decoding step
// passes CompressFilter itself. A filter not listed counts as Flate.
std::int32_t FilterCodeOf(std::int32_t compressFilter) {
  switch (compressFilter) {
    case DOCDRV::cfJPEG: return kDfDCT;
    case DOCDRV::cfCCITT3:
    case DOCDRV::cfCCITT4: return kDfCCITT;
    case DOCDRV::cfLZW: return kDfLZW;
    case DOCDRV::cfJP2K: return kDfJPX;
    default: return kDfFlate;
  }
}

// JPEG 2000 data goes through the image-data decoding of the foundation,
// which learns its decoder once.
std::int32_t DecodeJPX(const void* data, std::uint32_t size, std::uint8_t*& pixels, std::uint32_t& length,
                       std::int32_t& stride, std::uint16_t& bitsPerPixel) {
  static std::once_flag installed;
  // Threads that arrive during the first call wait here until the decoder is installed.
  std::call_once(installed, DOCDRV::InstallJPXFilterDecoder);
  DOCDRV::CFilterList chain;
  chain.Append(DOCDRV::dfJPXDecode);
  DOCDRV::TDecodeBuffer record;
  record.Data = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(data));
  record.Size = size;
  bool owned = false, tableOwned = false;
  const std::int32_t rc = DOCDRV::DecodeStream(record, DOCDRV::kDecodeDCTAlways, owned, tableOwned, chain, false);
  if (tableOwned) std::free(record.ColorTable);
  // A result of -1 is tolerated, lower ones are errors. Without ownership the data may still be
  // the caller's input, which must not be handed out as a buffer to free.
  if (rc < -1 || !owned || record.StopCode != 0) {
    if (owned) std::free(record.Data);
    return rc < -1 ? rc : ImgErr::ReadingImage;
  }
  pixels = record.Data;
  length = record.Size;
  bitsPerPixel = static_cast<std::uint16_t>(record.Bits);
  // Bits counts the whole pixel, and rows are rounded up to full bytes: 24 bits at width 10 give
  // (240 + 7) / 8 = 30. The 64-bit product keeps wide images from overflowing.
  stride = static_cast<std::int32_t>((static_cast<std::int64_t>(record.Bits) * record.Width + 7) / 8);
  return 0;
}

} // namespace

// Describes the image first and decodes only when the flags ask for it. The record borrows its
// pointers: Buffer points into Stream or DecodeCache and ColorMask into ColorMaskBytes, so they
// depend on this image and a later decoding call replaces the decoded rows.
std::int32_t CPDFImage::GetImageInfo(TPDFImage& r, std::uint32_t flags) {
  if (Flags & DOCDRV::imfImported) return ImgErr::Unknown;
  // Must run before the size and buffer of Stream are read below.
  std::int32_t rc = ReloadSwapped();
  if (rc < 0) return rc;
  const std::uint16_t bpp = GetBitsPerPixel();
  const std::uint32_t width = GetWidth(), height = GetHeight();
  r.Buffer = Stream.GetSize() ? Stream.GetBuffer(0) : nullptr;
  r.BufSize = Stream.GetSize();
  r.BitsPerPixel = bpp;
  r.Width = static_cast<std::int32_t>(width);
  r.Height = static_cast<std::int32_t>(height);
  r.Transparent = IsTransparent() ? 1 : 0;
  r.Intent = Intent;
  r.SoftMask = SoftMask;
  r.MaskImage = Mask ? Mask->MaskImage : nullptr;
  r.Image = this;
  const std::int32_t filter = FilterCodeOf(CompressFilter);
  r.Filter = r.OrgFilter = filter;
  if (filter == kDfCCITT && r.BufSize >= 8) {
    // The fax encoder leaves an 8-byte TIFF header in front of the data.
    r.Buffer = static_cast<const std::uint8_t*>(r.Buffer) + 8;
    r.BufSize -= 8;
  }

  const std::uint32_t t = TransparentColor, l = GetColorKeyLimit();
  // Picks byte i counted from the low end: for 0x00112233, i = 1 gives 0x22.
  auto byte = [](std::uint32_t v, int i) { return static_cast<std::uint8_t>(v >> (8 * i)); };
  // The values are copied into a member because the record keeps only a pointer and the list ends
  // with the call.
  auto setMask = [&](std::initializer_list<std::uint8_t> values) {
    std::size_t i = 0;
    for (std::uint8_t v : values) ColorMaskBytes[i++] = v;
    r.ColorMask = ColorMaskBytes;
  };
  if (bpp == 1 && !Pixels.Palette) {
    r.ColorSpace = 2;
    r.MinIsWhite = Pixels.MinIsWhite;
  } else if (IsGrayImage()) {
    r.ColorSpace = 2;
    if (IsTransparent()) setMask({byte(t, 0), byte(t, 0)});
  } else if (Pixels.Palette) {
    r.ColorCount = static_cast<std::int32_t>(Pixels.PaletteCount);
    r.ColorTable = Pixels.Palette;
    // An index inside the palette wins over the colour search below. Both ends of the range are
    // the same index, so exactly one entry is masked.
    if (TransparentPaletteIndex < Pixels.PaletteCount) {
      setMask({static_cast<std::uint8_t>(TransparentPaletteIndex), static_cast<std::uint8_t>(TransparentPaletteIndex)});
    } else if (IsTransparent()) {
      const std::int32_t index = Pixels.FindPaletteIndex(ColorSpaceKind, TransparentColor);
      if (index >= 0) setMask({static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index)});
    }
  } else {
    r.ColorSpace = ColorSpaceKind;
    // The components follow the packing of the colour value: space 1 starts at the high byte,
    // space 0 at the low byte.
    if (IsTransparent()) {
      if (ColorSpaceKind == 1)
        setMask({byte(t, 3), byte(l, 3), byte(t, 2), byte(l, 2), byte(t, 1), byte(l, 1), byte(t, 0), byte(l, 0)});
      else if (ColorSpaceKind == 2)
        setMask({byte(l, 0), byte(t, 0)});
      else if (ColorSpaceKind == 0)
        setMask({byte(l, 0), byte(t, 0), byte(l, 1), byte(t, 1), byte(l, 2), byte(t, 2)});
    }
  }
  switch (r.ColorSpace) {
    case 0: r.NumComponents = 3; break;
    case 1: r.NumComponents = 4; break;
    case 2: r.NumComponents = 1; break;
    default: r.NumComponents = -1; break;
  }
  r.ScanLineLength = static_cast<std::int32_t>((static_cast<std::uint64_t>(bpp) * width + 7) / 8);
  // pfImageInfoOnly wins over the decode flag. On this return Buffer still holds encoded data, and
  // Filter tells the caller which kind.
  if (!(flags & pfDecomprAllImages) || (flags & pfImageInfoOnly) || !r.Buffer) return 0;

  // Decode what the engine itself stored; other data stays encoded.
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  std::int32_t stride = r.ScanLineLength;
  std::uint16_t decodedBpp = bpp;
  if (filter == kDfFlate) {
    DOCDRV::TFilterEntry entry;
    entry.Code = DOCDRV::dfFlateDecode;
    data = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(r.Buffer));
    bool owned = false;
    // The step replaces data with a new buffer and reports that through owned; the result is the
    // decoded length. If owned stays false, data still points into the image's own stream and must
    // not be freed or cached.
    const std::int32_t n = DOCDRV::DecodeFilterStep(entry, data, r.BufSize, owned, true);
    if (n < 0) {
      if (owned) std::free(data);
      return n;
    }
    if (!owned) return ImgErr::Decompressing;
    size = static_cast<std::uint32_t>(n);
  } else if (filter == kDfDCT) {
    DOCDRV::CJPGDecoder decoder(false);
    DOCDRV::CByteSource source(r.Buffer, r.BufSize);
    rc = decoder.Decode(source, 0);
    if (rc < 0) return rc;
    decoder.TakePixels(data, size);
    // Row size and depth come from the decoder, since the coded data decides them and not the
    // values computed for the image.
    stride = decoder.GetScanlineSize();
    decodedBpp = decoder.GetBitsPerPixel();
    if (!data) return ImgErr::ReadingImage;
  } else if (filter == kDfCCITT) {
    rc = DecodeCreatedFax(r.Buffer, r.BufSize, width, height, CompressFilter, data, size);
    if (rc < 0) return rc;
  } else if (filter == kDfJPX && !(flags & pfNoJPXDecode)) {
    rc = DecodeJPX(r.Buffer, r.BufSize, data, size, stride, decodedBpp);
    if (rc < 0) return rc;
  } else {
    // LZW data, and JPEG 2000 data under pfNoJPXDecode, is returned encoded with its description
    // complete.
    return 0;
  }
  // The cache reads height full rows, so a shorter buffer is refused: a stride of 30 and a height
  // of 10 need at least 300 bytes.
  if (stride <= 0 || static_cast<std::uint64_t>(stride) * height > size) {
    std::free(data);
    return ImgErr::ReadingImage;
  }
  if (!DecodeCache) DecodeCache.reset(new (std::nothrow) DOCDRV::CImageBuffer());
  if (!DecodeCache) {
    std::free(data);
    return ImgErr::OutOfMemory;
  }
  // Drops the rows of an earlier call, so a Buffer taken from that call is no longer valid.
  DecodeCache->Free();
  std::uint8_t* palette = Pixels.Palette;
  // From here on the cache answers for data, and the later returns do not free it.
  DecodeCache->AttachBits(data, size, false, width, height, stride, decodedBpp, false, r.ColorSpace == 1,
                          static_cast<std::uint8_t>(r.MinIsWhite), palette, Pixels.PaletteCount, true);
  r.Filter = 0;
  r.BitsPerPixel = decodedBpp;
  // Deeper images are turned to the usual polarity before any conversion. One-bit images keep
  // their bits and pass the flag on.
  if (r.MinIsWhite && decodedBpp > 1) {
    DecodeCache->InvertData();
    DecodeCache->MinIsWhite = 0;
    r.MinIsWhite = 0;
  }
  rc = 0;
  // Only one conversion runs, and the first matching flag wins: black and white, gray, RGB, then
  // CMYK. An image that already has one bit per pixel skips the dithering.
  if (flags & pfDitherImagesToBW) {
    if (decodedBpp > 1) {
      rc = DecodeCache->ConvertToGray(255, 0, 8);
      if (rc >= 0) rc = DecodeCache->DitherToMono(8);
    }
    r.ColorSpace = 2;
  } else if (flags & pfConvImagesToGray) {
    rc = DecodeCache->ConvertToGray(255, 0, 8);
    r.ColorSpace = 2;
  } else if (flags & pfConvImagesToRGB) {
    rc = DecodeCache->ConvertToRGBForced(SetBitColor, ClearBitColor, 8);
    r.ColorSpace = 0;
  } else if (flags & pfConvImagesToCMYK) {
    rc = DecodeCache->ConvertToCMYK(SetBitColor, ClearBitColor, 8);
    r.ColorSpace = 1;
  }
  if (rc < 0) return rc;
  // Depth, stride and palette are read again because a conversion may have changed them.
  const DOCDRV::CImageBuffer& d = *DecodeCache;
  r.BitsPerPixel = d.BitsPerPixel();
  r.MinIsWhite = d.MinIsWhite;
  r.ScanLineLength = d.Rows.Stride;
  r.Buffer = d.Row(0);
  r.BufSize = static_cast<std::uint32_t>(static_cast<std::uint64_t>(d.Rows.Stride) * height);
  r.ColorTable = d.Palette;
  r.ColorCount = d.Palette ? static_cast<std::int32_t>(d.PaletteCount) : 0;
  // Unlike the first switch, a colour space other than 0 or 1 counts as one component here, which
  // fits the single index of a palette pixel.
  switch (r.ColorSpace) {
    case 0: r.NumComponents = 3; break;
    case 1: r.NumComponents = 4; break;
    default: r.NumComponents = 1; break;
  }
  return 0;
}

} // namespace Tarvoni
