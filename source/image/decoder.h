#pragma once

#include <cstdint>

#include "image/byte_sink.h"
#include "image/byte_source.h"

namespace DOCDRV {

// File format codes of the decoders.
enum TImageFileFormat : std::int32_t {
  iffBMP = 1,
  iffGIF = 2,
  iffJPEG = 3,
  iffJP2 = 4,
  iffPGX = 5,
  iffPNG = 6,
  iffPSD = 7,
  iffTIFF = 8,
  iffDIB = 9,
  iffPNM = 10,
};

// Whether decoded rows of this depth can be read sample by sample: samples
// of 1, 2 or 4 bits, or whole bytes. A decoder may hand over rows of another
// depth as stored (a bitmap of 3 bits a pixel), which nothing reads further.
inline bool IsReadableDepth(std::uint16_t bitsPerPixel) noexcept {
  return bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || (bitsPerPixel && bitsPerPixel % 8 == 0);
}

// The reader of one image file format. A decoder is built for one file,
// used for one ReadHeader or one Decode, and destroyed. Each read begins at
// the source's current position.
//
// Decoded pixels (TakePixels): height rows; row r at r * stride, or at
// (height - 1 - r) * |stride| when the stride is negative (rows bottom-up);
// row 0 is the top row. 1, 2, 4 or 8 bits per pixel are gray or palette
// indexes (packed from the most significant bit); 24 is RGB, 32 is CMYK.
// Components are R,G,B unless IsBGR. The palette holds RGB triples.
//
// Every operation returns 0 (or a positive value) on success and a negative
// engine error code on failure; blocks left behind by a failed Decode are
// freed by the destructor. Blocks handed out by the Take operations belong
// to the caller, who frees them with free.
class IDecoder {
 public:
  explicit IDecoder(bool keepAlpha) : m_KeepAlpha(keepAlpha) {}
  virtual ~IDecoder();
  IDecoder(const IDecoder&) = delete;
  IDecoder& operator=(const IDecoder&) = delete;

  // Hands over the separate alpha channel (width x height bytes, 255 =
  // opaque, top-down rows) or null; returns width x height.
  virtual std::uint32_t TakeAlphaChannel(std::uint8_t*& block, std::uint32_t& size);
  virtual void TakePixels(std::uint8_t*& block, std::uint32_t& size) = 0;
  virtual void TakePalette(std::uint8_t*& block, std::uint32_t& count) = 0;
  virtual std::uint16_t GetBitsPerPixel() const = 0;
  virtual const std::uint8_t* GetPalette(std::uint32_t& count) const = 0;
  virtual std::int32_t GetFileFormat() const = 0;
  virtual std::uint32_t GetHeight() const = 0;
  virtual const CMemorySink& GetICCProfile() const { return m_ICCProfile; }
  virtual std::int32_t GetImageCount(CByteSource& /*source*/) { return 1; }
  virtual bool IsBGR() const { return false; }
  virtual bool IsCMYK() const { return false; }
  virtual void* GetAuxData() const { return nullptr; }
  virtual bool IsMinIsWhite() const { return false; }
  virtual void GetResolution(float& x, float& y) const = 0;
  virtual std::int32_t GetScanlineSize() const = 0;
  virtual std::uint32_t GetWidth() const = 0;
  virtual bool HasAlphaChannel() const { return m_Alpha != nullptr; }
  virtual bool HasICCProfile() const { return m_ICCProfile.GetSize() != 0; }
  virtual std::int32_t ReadHeader(CByteSource& source, std::int32_t index) = 0;
  virtual std::int32_t Decode(CByteSource& source, std::int32_t index) = 0;
  virtual std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                                      std::int32_t& y) = 0;

 protected:
  bool m_KeepAlpha;
  std::uint8_t* m_Alpha = nullptr;
  CMemorySink m_ICCProfile;
};

// The pixel-holding part shared by the concrete decoders.
class CDecoderBase : public IDecoder {
 public:
  explicit CDecoderBase(bool keepAlpha) : IDecoder(keepAlpha) {}
  ~CDecoderBase() override;

  void TakePixels(std::uint8_t*& block, std::uint32_t& size) override;
  void TakePalette(std::uint8_t*& block, std::uint32_t& count) override;
  std::uint16_t GetBitsPerPixel() const override { return m_BitsPerPixel; }
  const std::uint8_t* GetPalette(std::uint32_t& count) const override {
    count = m_PaletteCount;
    return m_Palette;
  }
  std::uint32_t GetHeight() const override { return m_Height; }
  std::uint32_t GetWidth() const override { return m_Width; }
  std::int32_t GetScanlineSize() const override { return m_Stride; }
  void GetResolution(float& x, float& y) const override {
    x = m_ResX;
    y = m_ResY;
  }

 protected:
  std::uint16_t m_BitsPerPixel = 0;
  std::uint32_t m_Width = 0;
  std::uint32_t m_Height = 0;
  std::int32_t m_Stride = 0;
  std::uint8_t* m_Pixels = nullptr;
  std::uint32_t m_PixelSize = 0;
  std::uint8_t* m_Palette = nullptr;
  std::uint32_t m_PaletteCount = 0;
  float m_ResX = 72.0f;
  float m_ResY = 72.0f;
};

// Pixels per metre to dots per inch, as the decoders report resolution.
inline float PpmToDpi(std::int64_t ppm) { return static_cast<float>(ppm / 39.37008 + 0.5); }

} // namespace DOCDRV
