#pragma once

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

class CComprStream;

// Where the rows of a pixel block are. Row r (row 0 = top row of the image)
// starts at RowBase + FirstRowOffset + Stride * r; a negative stride means
// the rows are stored bottom-up and row 0 is the last row in memory.
struct TImageRows {
  std::int32_t FirstRowOffset = 0;
  std::uint8_t* RowBase = nullptr;
  std::uint32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Stride = 0;

  std::uint8_t* Row(std::int32_t r) const noexcept {
    return RowBase + FirstRowOffset + static_cast<std::ptrdiff_t>(Stride) * r;
  }
  // The offset of row 0 for a given stride and height.
  static std::int32_t FirstRowFor(std::int32_t stride, std::int32_t height) noexcept {
    return stride >= 0 ? 0
                       : static_cast<std::int32_t>((1 - static_cast<std::int64_t>(height)) * stride);
  }
  void SetStride(std::int32_t stride) noexcept {
    Stride = stride;
    FirstRowOffset = FirstRowFor(stride, Height);
  }
};

// Integer rectangle: X1, Y1, X2, Y2.
struct TIntRect {
  std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Rows held outside a buffer (row pointers, row 0 first).
struct TRowList {
  const std::uint8_t* const* Rows = nullptr;
  std::uint32_t Width = 0;
  std::uint32_t Count = 0;
};

// Colour-space kinds of the image code.
enum TImageColorKind : std::int32_t { ickRGB = 0, ickCMYK = 1, ickGray = 2 };

// The one in-memory form of decoded pixels.
//
// Layout by bits per pixel (BitsPerComponent x ComponentCount): 1, 2 and 4
// bits are packed from the most significant bit down; 8 bits are a palette
// index with a palette, else gray (255 = white); 16 bits are little-endian
// RGB 5-5-5 words; 24 bits are R,G,B (B,G,R with BGR); 32 bits are C,M,Y,K
// with CMYK (K,Y,M,C with BGR too), else R,G,B plus an unread fourth byte.
// Palette entries are 3 bytes R,G,B (B,G,R with BGR), or 4 bytes C,M,Y,K
// with CMYK. Packed colours are R | G << 8 | B << 16, C << 24 | M << 16 |
// Y << 8 | K, or a gray low byte.
//
// Blocks are malloc'ed. The buffer owns Data unless DataNotOwned, Palette
// unless PaletteNotOwned, and always NewRows. Every layout change builds the
// complete new block first (AllocRows), fills it top-down and replaces the
// old block only on success (AdoptRows); on failure the buffer is unchanged.
//
// Operations return 0 (or a positive size) on success and a negative engine
// error code on failure.
class CImageBuffer {
 public:
  std::uint16_t BitsPerComponent = 0;
  std::uint16_t ComponentCount = 0;
  std::uint8_t* Data = nullptr;
  std::uint32_t DataSize = 0;
  std::uint32_t PaletteCount = 0;
  std::uint8_t* Palette = nullptr;
  std::uint8_t DataNotOwned = 0;
  std::uint8_t PaletteNotOwned = 0;
  std::uint8_t BGR = 0;
  std::uint8_t CMYK = 0;
  std::uint8_t MinIsWhite = 0;
  TImageRows Rows;
  std::uint8_t* NewRows = nullptr;

  CImageBuffer() = default;
  ~CImageBuffer() { Free(); }
  CImageBuffer(const CImageBuffer&) = delete;
  CImageBuffer& operator=(const CImageBuffer&) = delete;

  std::uint16_t BitsPerPixel() const noexcept {
    return static_cast<std::uint16_t>(BitsPerComponent * ComponentCount);
  }
  std::uint32_t Width() const noexcept { return Rows.Width; }
  std::int32_t Height() const noexcept { return Rows.Height; }
  std::uint8_t* Row(std::int32_t r) const noexcept { return Rows.Row(r); }

  // --- Attaching, freeing, blocks -----------------------------------------
  // Takes a pixel block (and palette). Owned data is taken over: the caller's
  // data pointer, size and palette pointer come back null. An owned palette
  // is taken over too.
  void Attach(std::uint8_t*& data, std::uint32_t& dataSize, bool dataNotOwned, std::uint32_t width,
              std::uint32_t height, std::int32_t stride, std::uint16_t bitsPerComponent,
              std::uint16_t componentCount, bool bgr, bool cmyk, std::uint8_t minIsWhite,
              std::uint8_t*& palette, std::uint32_t paletteCount, bool paletteNotOwned);
  void AttachBits(std::uint8_t*& data, std::uint32_t& dataSize, bool dataNotOwned,
                  std::uint32_t width, std::uint32_t height, std::int32_t stride,
                  std::uint16_t bitsPerPixel, bool bgr, bool cmyk, std::uint8_t minIsWhite,
                  std::uint8_t*& palette, std::uint32_t paletteCount, bool paletteNotOwned);
  void SetBitsPerPixel(std::uint16_t bitsPerPixel);
  void Free();
  void DetachPalette(std::uint8_t*& palette, std::uint32_t& byteSize);
  std::int32_t AllocRows(std::uint16_t bitsPerPixel, std::uint8_t alignBits, TImageRows& out);
  std::int32_t AllocRowsFor(std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerPixel,
                            std::uint8_t alignBits, TImageRows& out);
  void AdoptRows(const TImageRows& rows, std::uint32_t dataSize);

  // --- Inversion, palettes, cropping, content box ---------------------------
  void InvertData();
  void InvertRows();
  // Swaps R,G,B and B,G,R order of 24- and 32-bit RGB pixels (the BGR flag
  // is left as it is).
  void ReverseComponents();
  std::uint32_t GetPaletteColor(std::int32_t kind, std::uint32_t offset) const;
  std::int32_t FindPaletteIndex(std::int32_t kind, std::uint32_t color) const;
  std::int32_t SetTwoColorPalette(std::int32_t kind, std::uint32_t color1, std::uint32_t color0);
  std::int32_t PaletteToGray(std::int32_t kind, std::uint8_t*& table) const;
  std::int32_t Crop(const TIntRect* rect);
  std::int32_t GetContentBBox(std::int32_t kind, TIntRect& box) const;

  // --- Layout conversions ---------------------------------------------------
  // The colour arguments say what 1 bits and 0 bits of a 1-bit image become.
  std::int32_t ConvertToRGB(std::uint32_t color1, std::uint32_t color0, std::uint32_t alignBits);
  std::int32_t ConvertToRGBForced(std::uint32_t color1, std::uint32_t color0,
                                  std::uint32_t alignBits);
  std::int32_t ConvertToCMYK(std::uint32_t color1, std::uint32_t color0, std::uint32_t alignBits);
  // Always four bytes of CMYK a pixel afterwards, gray samples of any depth
  // included (a gray level g becomes black ink 255 - g).
  std::int32_t ConvertToCMYKForced(std::uint32_t color1, std::uint32_t color0,
                                   std::uint32_t alignBits);
  std::int32_t ConvertToGray(std::uint32_t gray1, std::uint32_t gray0, std::uint32_t alignBits);
  std::int32_t AlignRows(std::uint32_t alignBits);
  std::int32_t ConvertPalette(std::int32_t kind, std::uint32_t alignBits);
  std::int32_t ConvertPaletteAndAlign(std::int32_t kind, std::uint32_t alignBits);
  std::int32_t DitherToMono(std::uint32_t alignBits);
  std::int32_t DitherRowsToMono(const TRowList& rows, std::uint32_t alignBits);
  std::int32_t RotateMono(std::int32_t angle);

  // --- Scaling and colour reduction ----------------------------------------
  // Output models of Resample: 0 RGB, 1 CMYK, 2 gray.
  std::int32_t Resample(std::uint32_t newWidth, std::uint32_t newHeight, std::uint8_t alignBits,
                        std::int32_t outputModel);
  std::int32_t Quantize(std::uint32_t colorCount, std::uint8_t alignBits);

  // --- Encoding for an image object -----------------------------------------
  // Encodes the pixels into a memory-mode stream with the filter that suits
  // the layout and palette (filter: in, the requested cf* filter; out, the
  // filter the stream now carries). kind is the colour space the pixels must
  // have when an encoder needs them converted first. On every path that
  // reaches an encoder or Flate the buffer gives up its pixel data (palette
  // and layout stay). Returns the encoder's result or the compressed size,
  // or a negative engine error code.
  std::int32_t EncodeToStream(CComprStream& stream, std::int32_t kind, std::int32_t& filter,
                              std::int32_t level, std::int32_t quality);

 private:
  void ReleasePalette();
  void ReleaseData();
  std::int32_t ConvertToTarget(int target, std::uint32_t c1, std::uint32_t c0,
                               std::uint32_t alignBits, bool forced);
  std::int32_t ExpandToWide(std::uint16_t outBpp, std::uint32_t alignBits, bool cmykOut);
  // graySource: 8-bit gray pixels resampled to gray; the model is not
  // looked at. Otherwise the model is the caller's and is checked.
  std::int32_t ResampleWide(std::uint32_t newWidth, std::uint32_t newHeight, std::uint8_t alignBits,
                            std::int32_t outputModel, bool graySource = false);
  std::int32_t ResampleGray(std::uint32_t newWidth, std::uint32_t newHeight,
                            std::uint8_t alignBits);
};

// Colour rules shared by the image code.
inline std::uint8_t GrayFromRGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) noexcept {
  return static_cast<std::uint8_t>((77 * r + 151 * g + 28 * b + 128) >> 8);
}
inline std::uint8_t ClampByte(std::int32_t v) noexcept {
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
// RGB from CMYK: R = 255 - C - K + C*K/255, each limited to 0..255.
inline void RGBFromCMYK(std::uint32_t c, std::uint32_t m, std::uint32_t y, std::uint32_t k,
                        std::uint8_t* rgb) noexcept {
  rgb[0] = ClampByte(255 - static_cast<std::int32_t>(c + k) + static_cast<std::int32_t>(c * k / 255));
  rgb[1] = ClampByte(255 - static_cast<std::int32_t>(m + k) + static_cast<std::int32_t>(m * k / 255));
  rgb[2] = ClampByte(255 - static_cast<std::int32_t>(y + k) + static_cast<std::int32_t>(y * k / 255));
}
// CMYK from RGB with full under-colour removal.
inline void CMYKFromRGB(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                        std::uint8_t* cmyk) noexcept {
  std::uint32_t c = 255 - r, m = 255 - g, y = 255 - b;
  std::uint32_t k = c < m ? (c < y ? c : y) : (m < y ? m : y);
  cmyk[0] = static_cast<std::uint8_t>(c - k);
  cmyk[1] = static_cast<std::uint8_t>(m - k);
  cmyk[2] = static_cast<std::uint8_t>(y - k);
  cmyk[3] = static_cast<std::uint8_t>(k);
}
// Converts a packed colour between the kinds 0 RGB, 1 CMYK and 2 gray.
std::uint32_t ConvertImageColor(std::int32_t fromKind, std::int32_t toKind, std::uint32_t color);

} // namespace DOCDRV
