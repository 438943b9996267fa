#pragma once

#include <cstdint>

#include "image/byte_sink.h"

namespace DOCDRV {

class CImageBuffer;

// Pixel formats of rendered rows.
enum TPixelFormat : std::int32_t {
  pxf1Bit = 0,
  pxfGray = 1,
  pxfRGB = 2,
  pxfBGR = 3,
  pxfRGBA = 4,
  pxfBGRA = 5,
  pxfARGB = 6,
  pxfABGR = 7,
  pxfGrayA = 8,
  pxfCMYK = 9,
  pxfCMYKA = 10,
};

// Image file formats of the encoders.
enum TImageOutFormat : std::int32_t {
  ifmTIFF = 0,
  ifmJPEG = 1,
  ifmPNG = 2,
  ifmGIF = 3,
  ifmBMP = 4,
  ifmJPC = 5,
};

// A rendered image handed to EncodeRows: row pointers (row 0 first), size,
// and the stride whose absolute value is the number of bytes per row.
struct TRasterRows {
  const std::uint8_t* const* Rows = nullptr;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::int32_t Stride = 0;
};

// The writer of one image file format into a byte sink the caller owns.
// Operations return 0 or a negative engine error code.
class IEncoder {
 public:
  explicit IEncoder(IByteSink& output) : OutputStream(&output) {}
  virtual ~IEncoder() = default;
  IEncoder(const IEncoder&) = delete;
  IEncoder& operator=(const IEncoder&) = delete;

  // Writes one pixel buffer. Some writers put the buffer's pixels into the
  // order their format needs in place (BMP: B,G,R; PNG: 0 = black).
  virtual std::int32_t EncodeImage(CImageBuffer& buffer, std::int32_t filter, std::int32_t level,
                                   std::int32_t quality) = 0;
  virtual std::int32_t EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat,
                                  std::int32_t filter, std::int32_t level,
                                  std::int32_t quality) = 0;
  virtual std::int32_t Finish() { return 0; }
  virtual const char* GetFileExt() const = 0;
  virtual const char16_t* GetFileExtW() const = 0;
  virtual std::int32_t GetFormat() const = 0;
  virtual void SetDPI(std::uint32_t x, std::uint32_t y) {
    ResolutionX = x;
    ResolutionY = y;
  }

  const std::uint8_t* ICCProfile = nullptr;  // not owned
  std::int32_t ICCProfileSize = 0;
  IByteSink* OutputStream;
  std::uint32_t ResolutionX = 72;
  std::uint32_t ResolutionY = 72;
};

// Dots per inch to pixels per metre, as written into image files.
inline std::uint32_t DpiToPpm(std::uint32_t dpi) {
  return static_cast<std::uint32_t>(dpi * 39.37008 + 0.5);
}

// Windows bitmap writer: 1, 8, 24 and 32 bits per pixel, rows bottom-up.
class CBMPEncoder : public IEncoder {
 public:
  using IEncoder::IEncoder;
  std::int32_t EncodeImage(CImageBuffer& buffer, std::int32_t filter, std::int32_t level,
                           std::int32_t quality) override;
  std::int32_t EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat, std::int32_t filter,
                          std::int32_t level, std::int32_t quality) override;
  const char* GetFileExt() const override { return "bmp"; }
  const char16_t* GetFileExtW() const override { return u"bmp"; }
  std::int32_t GetFormat() const override { return ifmBMP; }

 private:
  std::int32_t Write(std::uint16_t bpp, std::uint32_t width, std::uint32_t height,
                     const std::uint8_t* colorTable, std::uint32_t tableEntries,
                     std::uint32_t importantColors, std::uint32_t storedRowBytes,
                     const std::uint8_t* (*rowAt)(const void*, std::uint32_t), const void* ctx);
};

// GIF output is not offered: every image is refused.
class CGIFEncoder : public IEncoder {
 public:
  using IEncoder::IEncoder;
  std::int32_t EncodeImage(CImageBuffer& buffer, std::int32_t filter, std::int32_t level,
                           std::int32_t quality) override;
  std::int32_t EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat, std::int32_t filter,
                          std::int32_t level, std::int32_t quality) override;
  const char* GetFileExt() const override { return "gif"; }
  const char16_t* GetFileExtW() const override { return u"gif"; }
  std::int32_t GetFormat() const override { return ifmGIF; }
};

} // namespace DOCDRV
