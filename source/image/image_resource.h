#pragma once

#include <cstdint>
#include <memory>

#include "foundation/drv_base_object.h"
#include "foundation/drv_compr_stream.h"
#include "image/byte_source.h"
#include "image/decoder.h"
#include "image/image_buffer.h"
#include "image/image_errors.h"

namespace DOCDRV {

// Flags of an image resource.
enum TImageFlags : std::uint32_t {
  imfNoJPEGPassThrough = 0x1,  // JPEG files are always decoded and encoded again
  imfImported = 0x2,           // read from a PDF file: dictionary and stream kept as they came
  imfInterpolate = 0x4,        // written with /Interpolate true
  imfDownscale = 0x8,          // scale to TargetWidth x TargetHeight before encoding
  imfEncoded = 0x10,           // Stream holds the final data; Encode leaves it alone
  imfBytePassThrough = 0x20,   // a JPEG file is copied byte for byte
  imfSaveNewFormat = 0x40,     // downscaling to Resolution is allowed
  imfTransparent = 0x80,       // colour-key mask, or a stencil mask at one bit per pixel
  imfNoBitmapAlpha = 0x100,    // the fourth byte of 32-bit bitmap pixels is ignored
};

// The document's account of encoded image bytes held in memory, and the
// file that takes them when the account goes over its limit.
struct TImageSwap {
  std::int64_t InMemory = 0;
  std::uint32_t Limit = 0;
  CStream* File = nullptr;  // an open read/write file stream, or null
};

// Engine codes of the image resource beyond those of the codecs.
namespace ImgErr {
constexpr std::int32_t InvalidColorSpace = MakeErrCode(E_SYNTAX_ERROR, 359);  // "Invalid base or alternate color space!"
constexpr std::int32_t SwapWrite = MakeErrCode(E_FILE_ERROR, 265);            // "Cannot write buffer to temp file!"
} // namespace ImgErr

// A block of bytes read whole from a file (malloc'ed, freed on destruction).
struct TFileBytes {
  std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  TFileBytes() = default;
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;
  ~TFileBytes();
  // 0, or "Cannot open file!" / "Error reading file!" / out of memory.
  std::int32_t Load(const char* path);
  std::int32_t LoadW(const std::uint16_t* path);
};

// One image on its way from a file, a memory block or raw rows to the
// encoded data of an image object: the decoder while the file is read, the
// decoded pixels, the encoded stream, and the decisions in between
// (downscaling, colour reduction, JPEG pass-through, swapping out).
// Operations return 0 (or a positive count) or a negative engine error code.
class CImage : public CBaseResource {
 public:
  static constexpr std::int32_t kTypeCode = 51;

  explicit CImage(std::int32_t handle);
  ~CImage() override;

  // --- Fields (defaults of a fresh image) --------------------------------
  std::uint32_t SetBitColor = 0xFFFFFF;
  std::int32_t ColorSpaceKind = 0;
  std::int32_t CompressFilter = 1;
  std::int32_t CompressLevel = 1;
  std::unique_ptr<IDecoder> Decoder;
  std::int32_t DefBitsPerPixel = 24;
  std::uint32_t Flags = 0;
  std::uint32_t ClearBitColor = 0;
  std::int32_t Handle;
  CImageBuffer Pixels;
  CComprStream Stream{0x8000};
  std::int32_t JPEGQuality = 100;
  std::int32_t TargetHeight = 0;
  std::int32_t TargetWidth = 0;
  float Resolution = 150.0f;
  float DisplayHeight = 1.0f;
  float DisplayWidth = 1.0f;
  float ScaleX = 1.0f;
  float ScaleY = 1.0f;
  bool SwappedOut = false;
  std::int64_t SwapPos = 0;
  std::uint32_t StreamSize = 0;
  TImageSwap* SwapFile = nullptr;
  std::uint32_t TransparentColor = 0xFFFFFF;
  std::uint16_t TransparentPaletteIndex = 0xFFFF;

  // --- Queries --------------------------------------------------------------
  std::uint16_t GetBitsPerPixel() const noexcept { return Pixels.BitsPerPixel(); }
  std::uint32_t GetWidth() const noexcept { return Pixels.Width(); }
  std::uint32_t GetHeight() const noexcept {
    return static_cast<std::uint32_t>(Pixels.Height() < 0 ? 0 : Pixels.Height());
  }
  std::int32_t GetHandle() const noexcept { return Handle; }
  float GetDisplayWidth() const noexcept { return DisplayWidth; }
  float GetDisplayHeight() const noexcept { return DisplayHeight; }
  float GetResolution() const noexcept { return Resolution; }
  bool IsTransparent() const noexcept { return (Flags & imfTransparent) != 0; }
  bool IsImageMask() const noexcept { return GetBitsPerPixel() < 2 && IsTransparent(); }
  // BitsPerComponent 2..15, one component, no palette.
  bool IsGrayImage() const noexcept;
  std::uint32_t GetTransparentColor() const noexcept { return GetTransparentColorFor(ColorSpaceKind); }
  std::uint32_t GetTransparentColorFor(std::int32_t kind) const noexcept {
    return kind == 2 ? (TransparentColor & 0xFF) : TransparentColor;
  }
  // The other end of the colour-key range of TransparentColor.
  std::uint32_t GetColorKeyLimit() const noexcept;
  const std::uint8_t* GetChecksum() const { return Stream.GetChecksum(); }
  std::int32_t SetChecksum(const std::uint8_t* digest16) { return Stream.SetChecksum(digest16); }
  void SetTransparent(bool on) noexcept {
    if (on) Flags |= imfTransparent;
    else Flags &= ~static_cast<std::uint32_t>(imfTransparent);
  }
  void SetScaleFactors(double x, double y) noexcept {
    ScaleX = static_cast<float>(x);
    ScaleY = static_cast<float>(y);
  }

  // --- Reading --------------------------------------------------------------
  // The iff* format code of the image at the source's position (0 unknown).
  static std::int32_t DetectFormat(CByteSource& source) noexcept;
  // Creates Decoder for the source's format: 1 for JPEG, 0 for the others.
  std::int32_t CreateDecoder(CByteSource& source, bool keepAlpha);
  // Decodes image #index into Pixels and decides downscaling and display size.
  std::int32_t ReadImage(CByteSource& source, std::int32_t index, double width, double height,
                         float resolution, const TIntRect* crop, bool flip);
  // Reads and encodes one image (the plain road, without PDF colour spaces).
  std::int32_t ReadFromStream(CByteSource& source, std::int32_t index, double width,
                              double height, float resolution, std::int32_t kind);
  // Takes bitmap rows from memory (not copied) and encodes them.
  std::int32_t CreateFromBitmap(const std::uint8_t* data, std::uint16_t bitsPerPixel,
                                std::int32_t colorCount, std::int32_t width, std::int32_t height,
                                double scaleWidth, double scaleHeight, float resolution,
                                std::int32_t kind);
  // Overridden by the image object: splits the decoder's alpha channel off.
  virtual std::int32_t CreateSoftMask(double width, double height, float resolution,
                                      const TIntRect* crop, bool flip);

  // --- Size decisions -------------------------------------------------------
  void SetDisplaySize(double width, double height);
  void SetDisplaySizeFor(std::uint32_t pixelWidth, std::uint32_t pixelHeight, double width,
                         double height);
  void CheckResolution(double width, double height);

  // --- Encoding and swapping --------------------------------------------------
  std::int32_t Encode();
  std::int32_t SwapOut();
  // Brings swapped data back into Stream (which keeps it); 0 or an error code.
  std::int32_t ReloadSwapped();
  // Copies the encoded data into target and releases it here.
  std::int32_t WriteStreamTo(CStream& target);
  // To be called when Stream was given new encoded data in memory: a copy
  // in the swap file is stale from then on, and the account of bytes held
  // in memory follows the new length.
  void StreamReplaced() noexcept;

  // Converts decoded L*a*b* pixels (24 bits) to RGB in place.
  void ConvertLabToRGB(const std::int16_t* range);

  // --- File inspection (no document needed) -----------------------------------
  std::int32_t GetImageCountFromBuffer(const void* data, std::uint32_t size);
  std::int32_t GetImageCount(const char* path);
  std::int32_t GetImageCountW(const std::uint16_t* path);
  std::int32_t ReadFormatFromBuffer(const void* data, std::uint32_t size, std::int32_t index,
                                    std::int32_t& width, std::int32_t& height,
                                    std::int32_t& bitsPerPixel, std::int32_t& useZip);
  std::int32_t ReadFormat(const char* path, std::int32_t index, std::int32_t& width,
                          std::int32_t& height, std::int32_t& bitsPerPixel, std::int32_t& useZip);
  std::int32_t ReadFormatW(const std::uint16_t* path, std::int32_t index, std::int32_t& width,
                           std::int32_t& height, std::int32_t& bitsPerPixel, std::int32_t& useZip);
  std::int32_t ReadResolutionFromBuffer(const void* data, std::uint32_t size, std::int32_t index,
                                        std::int32_t& resX, std::int32_t& resY);
  std::int32_t ReadResolution(const char* path, std::int32_t index, std::int32_t& resX,
                              std::int32_t& resY);
  std::int32_t ReadResolutionW(const std::uint16_t* path, std::int32_t index, std::int32_t& resX,
                               std::int32_t& resY);

 protected:
  // Hands the decoder's pixels and palette to Pixels as owned blocks.
  std::int32_t TakeDecodedPixels();
  // Asks a bitmap decoder for a wrapped JPEG or PNG stream and, when there is
  // one, replaces Decoder by a decoder of that format positioned on it.
  std::int32_t SwitchToEmbeddedImage(CByteSource& source, std::int32_t& index, bool keepAlpha);
};

} // namespace DOCDRV
