/*
 * Writes images as uncompressed Windows bitmaps: a 54-byte header, an optional colour table, then
 * the rows from bottom to top. EncodeImage and EncodeRows each work out the depth and the colour
 * table for their kind of input and pass Write a callback that fetches single rows, so the file
 * layout is in one place. The GIF encoder methods refuse their input with an error.
 */
#include <cstdlib>
#include <cstring>

#include "image/encoder.h"
#include "image/image_buffer.h"
#include "image/image_errors.h"

namespace DOCDRV {

namespace {
const std::uint8_t kBmpZeroPad[4] = {0, 0, 0, 0};

inline void PutLE16(std::uint8_t* p, std::uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}
inline void PutLE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
  p[3] = (v >> 24) & 0xFF;
}
} // namespace

// Row 0 of rowAt is the top of the image, and ctx is handed to it unchanged. storedRowBytes is the
// distance between source rows, which need not match the row size of the file.
std::int32_t CBMPEncoder::Write(std::uint16_t bpp, std::uint32_t width, std::uint32_t height,
                                const std::uint8_t* colorTable, std::uint32_t tableEntries,
                                std::uint32_t importantColors, std::uint32_t storedRowBytes,
                                const std::uint8_t* (*rowAt)(const void*, std::uint32_t),
                                const void* ctx) {
  const std::uint64_t rowBytes = ((static_cast<std::uint64_t>(bpp) * width + 31) >> 5) * 4;
  const std::uint64_t tableBytes = 4ull * tableEntries;
  const std::uint64_t fileSize = 54 + tableBytes + rowBytes * height;
  // The size field of the file has 32 bits, and readers take width and height as signed, so larger
  // values are refused before any output.
  if (fileSize > 0xFFFFFFFFull || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
    return ImgErr::OutOfMemory;
  if (OutputStream->Reserve(fileSize) < 0) return ImgErr::OutOfMemory;
  std::uint8_t h[54] = {};
  h[0] = 'B';
  h[1] = 'M';
  PutLE32(h + 2, static_cast<std::uint32_t>(fileSize));
  // The pixels follow the table directly: with 256 entries they start at 54 + 1024 = 1078.
  PutLE32(h + 10, static_cast<std::uint32_t>(54 + tableBytes));
  PutLE32(h + 14, 40);
  PutLE32(h + 18, width);
  // The positive height tells readers that the bottom row comes first, which must agree with the
  // descending loop below.
  PutLE32(h + 22, height);
  PutLE16(h + 26, 1);
  PutLE16(h + 28, bpp);
  PutLE32(h + 34, static_cast<std::uint32_t>(rowBytes * height));
  PutLE32(h + 38, DpiToPpm(ResolutionX));
  PutLE32(h + 42, DpiToPpm(ResolutionY));
  PutLE32(h + 46, tableEntries);
  PutLE32(h + 50, importantColors);
  OutputStream->Write(h, 2);
  OutputStream->Write(h + 2, 12);
  OutputStream->Write(h + 14, 40);
  if (tableBytes) OutputStream->Write(colorTable, static_cast<std::uint32_t>(tableBytes));
  // Source rows may be longer or shorter than file rows. At 24 bits and width 3 a file row has 12
  // bytes: from rows of 9 bytes all 9 are copied and 3 zeros added, from rows of 16 only 12 are
  // copied.
  const std::uint32_t n = storedRowBytes >= rowBytes ? static_cast<std::uint32_t>(rowBytes) : storedRowBytes;
  // The test comes before the decrement, so the unsigned counter runs from height - 1 to 0 and a
  // height of 0 writes no rows.
  for (std::uint32_t r = height; r-- > 0;) {
    if (OutputStream->Write(rowAt(ctx, r), n) != n) return ImgErr::OutOfMemory;
    for (std::uint64_t pad = rowBytes - n; pad > 0;) {
      const std::uint32_t k = pad > 4 ? 4 : static_cast<std::uint32_t>(pad);
      OutputStream->Write(kBmpZeroPad, k);
      pad -= k;
    }
  }
  return 0;
}

std::int32_t CBMPEncoder::EncodeImage(CImageBuffer& buffer, std::int32_t, std::int32_t, std::int32_t) {
  const std::uint16_t bpp = buffer.BitsPerPixel();
  // Room for 256 entries of B, G, R and a fourth byte. Because of the zero fill, entries beyond a
  // shorter palette come out black.
  std::uint8_t table[1024] = {};
  std::uint32_t entries = 0;
  switch (bpp) {
    case 1:
      entries = 2;
      // The meaning of the bits is expressed by the table, so the pixel bits need no inversion:
      // the white entry goes first or second.
      if (buffer.MinIsWhite)
        std::memset(table, 255, 4);
      else
        std::memset(table + 4, 255, 4);
      break;
    case 8:
      entries = 256;
      if (buffer.Palette) {
        const std::uint32_t n = buffer.PaletteCount < 256 ? buffer.PaletteCount : 256;
        for (std::uint32_t i = 0; i < n; ++i) {
          std::uint8_t* d = table + 4 * i;
          // A CMYK palette has 4 bytes for each entry instead of 3 and is converted to RGB first.
          if (buffer.CMYK) {
            const std::uint8_t* e = buffer.Palette + 4 * i;
            std::uint8_t rgb[3];
            RGBFromCMYK(e[0], e[1], e[2], e[3], rgb);
            d[0] = rgb[2], d[1] = rgb[1], d[2] = rgb[0];
          } else {
            const std::uint8_t* e = buffer.Palette + 3 * i;
            if (buffer.BGR)
              d[0] = e[0], d[1] = e[1], d[2] = e[2];
            else
              d[0] = e[2], d[1] = e[1], d[2] = e[0];
          }
        }
      } else if (buffer.ComponentCount == 1) {
        for (std::uint32_t i = 0; i < 256; ++i)
          table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<std::uint8_t>(i);
      } else {
        return ImgErr::PixelFormatNotSupported;
      }
      break;
    case 24:
      // Bitmaps store B, G, R. The exchange is made on the caller's buffer, not on a copy.
      if (!buffer.BGR) buffer.ReverseComponents();
      break;
    case 32:
      if (buffer.CMYK) return ImgErr::PixelFormatNotSupported;
      if (!buffer.BGR) buffer.ReverseComponents();
      break;
    default:
      return ImgErr::PixelFormatNotSupported;
  }
  const std::int32_t s = buffer.Rows.Stride;
  // Widened before negating, so that the lowest 32-bit value does not overflow.
  const std::uint32_t stored = static_cast<std::uint32_t>(s < 0 ? -static_cast<std::int64_t>(s) : s);
  return Write(bpp, buffer.Width(), static_cast<std::uint32_t>(buffer.Height()), table, entries,
               entries, stored,
               [](const void* ctx, std::uint32_t r) -> const std::uint8_t* {
                 // A lambda without captures converts to the plain function pointer that Write
                 // expects; the image therefore travels through ctx.
                 return static_cast<const CImageBuffer*>(ctx)->Row(static_cast<std::int32_t>(r));
               },
               &buffer);
}

std::int32_t CBMPEncoder::EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat,
                                     std::int32_t, std::int32_t, std::int32_t) {
  std::uint8_t table[1024] = {};
  std::uint32_t entries = 0, important = 0;
  std::uint16_t bpp;
  switch (pixelFormat) {
    case pxf1Bit:
      bpp = 1;
      entries = 2;
      // Entry 0 stays black and entry 1 becomes white, as raw rows come with no flag for the
      // opposite meaning.
      table[4] = table[5] = table[6] = 255;
      break;
    case pxfGray:
      bpp = 8;
      // The grey ramp makes each pixel value its own brightness, so the rows can be copied
      // unchanged.
      entries = important = 256;
      for (std::uint32_t i = 0; i < 256; ++i)
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<std::uint8_t>(i);
      break;
    case pxfRGB:
    case pxfBGR:
      bpp = 24;
      break;
    case pxfRGBA:
    case pxfBGRA:
    case pxfARGB:
    case pxfABGR:
      bpp = 32;
      break;
    default:
      return ImgErr::PixelFormatNotSupported;
  }
  const std::int32_t s = rows.Stride;
  const std::uint32_t stored = static_cast<std::uint32_t>(s < 0 ? -static_cast<std::int64_t>(s) : s);
  return Write(bpp, rows.Width, rows.Height, table, entries, important, stored,
               [](const void* ctx, std::uint32_t r) -> const std::uint8_t* {
                 return static_cast<const TRasterRows*>(ctx)->Rows[r];
               },
               &rows);
}

std::int32_t CGIFEncoder::EncodeImage(CImageBuffer&, std::int32_t, std::int32_t, std::int32_t) {
  return ImgErr::PixelFormatNotSupported;
}

std::int32_t CGIFEncoder::EncodeRows(const TRasterRows&, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t) {
  return ImgErr::PixelFormatNotSupported;
}

} // namespace DOCDRV
