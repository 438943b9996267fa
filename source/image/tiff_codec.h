#pragma once

#include <cstdint>

#include "image/decoder.h"
#include "image/compression_filter.h"
#include "image/encoder.h"
#include "image/photoshop_resources.h"
#include "image/tiff_glue.h"

namespace DOCDRV {

// Colour kind the TIFF decoder reports for decoded L*a*b* pixels.
constexpr std::int32_t kTIFFColorKindLab = 5;

// TIFF files through libtiff: every directory (1-based index), strips,
// scanlines and tiles, contiguous or separate planes, every compression
// libtiff decodes. Samples come out as interleaved bytes: 16-bit samples keep
// their high byte, min-is-white data is inverted, associated alpha goes to
// the alpha channel, other extra samples are dropped or, for CMYK with
// ReadSpotChannels, kept as spot channels. L*a*b* pixels come out as L, a+128,
// b+128 with ColorKind 5 and the a/b range in LabRange. RGB of three 64-bit
// samples in separate planes (strips) becomes 24-bit RGB; other images of
// samples wider than 16 bits are refused.
class CTIFDecoder : public CDecoderBase {
 public:
  explicit CTIFDecoder(bool keepAlpha = false) : CDecoderBase(keepAlpha) {
    m_ResX = m_ResY = 0.0f;
  }
  ~CTIFDecoder() override;

  std::int32_t GetFileFormat() const override { return iffTIFF; }
  std::int32_t GetImageCount(CByteSource& source) override;
  bool IsCMYK() const override { return m_BitsPerPixel == 32; }
  bool IsMinIsWhite() const override { return m_MinIsWhite; }
  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;
  // Hands over the spot colours found by Decode (the decoder forgets them);
  // leaves head unchanged when there are none.
  void TakeSpotColors(TSpotColor*& head);

  std::int16_t LabRange[4] = {-128, 127, -128, 127};
  std::int32_t ColorKind = 2;
  bool ReadSpotChannels = false;

 private:
  std::int32_t SetupDirectory(TIFF* tif);
  std::int32_t ConvertPalette(TIFF* tif);
  std::int32_t ReadStrips(TIFF* tif);
  std::int32_t ReadScanlines(TIFF* tif);
  std::int32_t ReadTiles(TIFF* tif);
  std::int32_t ReadRGBA(TIFF* tif);
  std::int32_t Read64BitRGB(TIFF* tif);
  std::int32_t ArrangeSamples(TIFF* tif);
  std::int32_t ReadSpotColors(TIFF* tif, bool alphaTaken);
  std::int32_t Expand4BitGray();
  std::int32_t Reduce16Bit();

  bool m_MinIsWhite = false;
  std::uint16_t m_Samples = 1;
  std::uint16_t m_BitsPerSample = 1;
  std::uint16_t m_Photometric = 1;
  std::uint16_t m_Planar = 1;
  std::uint16_t m_Compression = 1;
  std::uint16_t m_ExtraCount = 0;
  const std::uint16_t* m_ExtraTypes = nullptr;
  std::size_t m_FileSize = 0;
  TSpotColor* m_SpotHead = nullptr;
  TSpotColor* m_SpotTail = nullptr;
};

// Writes images into one TIFF file, one directory per EncodeImage or
// EncodeRows call; Finish (or the destructor) completes the file and writes
// it to the output. Filters: cfFlate/cfFlateBW Deflate, cfJPEG JPEG, cfCCITT3
// and cfCCITT4 fax, cfLZW and (buffers only) cfLZWBW LZW.
class CTIFEncoder : public IEncoder {
 public:
  using IEncoder::IEncoder;
  ~CTIFEncoder() override;
  std::int32_t EncodeImage(CImageBuffer& buffer, std::int32_t filter, std::int32_t level,
                           std::int32_t quality) override;
  std::int32_t EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat, std::int32_t filter,
                          std::int32_t level, std::int32_t quality) override;
  std::int32_t Finish() override;
  const char* GetFileExt() const override { return "tif"; }
  const char16_t* GetFileExtW() const override { return u"tif"; }
  std::int32_t GetFormat() const override { return ifmTIFF; }

 private:
  std::int32_t Open();
  // Frees the handle of a refused image; returns rc.
  std::int32_t DropImage(std::int32_t rc);
  TIFF* m_TIFF = nullptr;
  CTIFFMemFile m_File;
  std::uint32_t m_Images = 0;  // images finished in m_File
};

// CCITT Group 3 (one-dimensional) or Group 4 coding of a 1-bit image for a
// CCITTFaxDecode stream: the output receives an 8-byte TIFF header followed
// by exactly the coded data (0 bits coded as white, 1 bits as black).
class CCCITTFaxEncoder : public IEncoder {
 public:
  using IEncoder::IEncoder;
  ~CCCITTFaxEncoder() override;
  std::int32_t EncodeImage(CImageBuffer& buffer, std::int32_t filter, std::int32_t level,
                           std::int32_t quality) override;
  std::int32_t EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat, std::int32_t filter,
                          std::int32_t level, std::int32_t quality) override;
  const char* GetFileExt() const override { return nullptr; }
  const char16_t* GetFileExtW() const override { return nullptr; }
  std::int32_t GetFormat() const override { return 0; }

 private:
  std::int32_t Encode(std::uint32_t width, std::uint32_t height, bool minIsWhite,
                      std::int32_t filter, const std::uint8_t* (*rowAt)(const void*, std::uint32_t),
                      const void* ctx);
  TIFF* m_TIFF = nullptr;
  CTIFFMemFile m_File;
};

} // namespace DOCDRV
