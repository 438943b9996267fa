#pragma once

#include <cstdint>

namespace Tarvoni {

// GDI ternary raster operations that change how a metafile bitmap becomes
// an image object.
constexpr std::uint32_t kRopSrcCopy = 0xCC0020;
constexpr std::uint32_t kRopSrcAnd = 0x8800C6;
constexpr std::uint32_t kRopSrcInvert = 0x660046;

// A device-independent bitmap as the metafile converter hands it over: the
// bitmap itself, the colours and raster operation it is drawn with, and
// how its rows are to be read. The record and the bitmap belong to the
// converter.
struct TMetafileBitmap {
  // The converter's numbering of its bitmap operations (0 to 11): 1 keeps
  // the alpha of 32-bit pixels; 4 and 7 draw monochrome bitmaps as
  // stencils; 2, 5, 6 and 9 colour them; 10 may invert them; 11 colours
  // them always.
  std::int32_t OpKind = 0;
  std::uint32_t SetBitColor = 0xFFFFFF;  // packed RGB of set bits
  std::uint32_t ClearBitColor = 0;       // packed RGB of clear bits
  // The raster operation; also the option word of the bitmap decoder (bit
  // 24 set: bits 16-23 are a constant alpha for 32-bit pixels).
  std::uint32_t RasterOp = kRopSrcCopy;
  std::int32_t BkMode = 0;  // 1: transparent background
  const std::uint8_t* Bitmap = nullptr;  // info header, colour table, bits
  std::uint32_t BitmapSize = 0;
  std::uint8_t FlipAfterRead = 0;  // flip the rows once read (unless flipped while reading)
  std::uint8_t FlipWhileRead = 0;
  // The decoder's logical palette (4-byte entries R, G, B, reserved) and
  // its entry count, for bitmaps whose colour table holds 16-bit indexes.
  const std::uint8_t* DecoderValue1 = nullptr;
  std::uint32_t DecoderValue2 = 0;
  double DisplayWidth = -1;
  double DisplayHeight = -1;
  std::int32_t KeepPolarity = 0;  // non-zero: kind 10 leaves the bits as they are
  // Non-zero: every pixel is painted, whatever the document's image
  // transparency says (the cells of pattern brushes).
  std::int32_t Opaque = 0;
  // Non-zero: pixels of KeyColor (packed RGB) are not painted.
  std::int32_t UseKeyColor = 0;
  std::uint32_t KeyColor = 0;
  // An explicit mask drawn with the bitmap (the mask of MaskBlt and PlgBlt,
  // or the monochrome half of a masked pair): 1-bit rows, top row first,
  // set bits hiding the image, as wide and high as the image once cropped.
  // A mask of another size is not applied.
  const std::uint8_t* MaskRows = nullptr;
  std::uint32_t MaskStride = 0;
  std::uint32_t MaskWidth = 0;
  std::uint32_t MaskHeight = 0;
};

} // namespace Tarvoni
