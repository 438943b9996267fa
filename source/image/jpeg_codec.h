#pragma once

#include <cstddef>
#include <cstdint>

#include "image/decoder.h"
#include "image/encoder.h"

namespace DOCDRV {

struct TDecodeBuffer;
struct TFilterEntry;

// JPEG files through libjpeg: baseline, progressive and arithmetic-coded
// data decode to 8-bit gray, 24-bit RGB or 32-bit CMYK rows; an ICC profile
// spread over APP2 markers is collected.
class CJPGDecoder : public CDecoderBase {
 public:
  explicit CJPGDecoder(bool keepAlpha = false) : CDecoderBase(keepAlpha) {}

  std::int32_t GetFileFormat() const override { return iffJPEG; }
  bool IsCMYK() const override { return m_BitsPerPixel == 32; }
  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  // index -1 keeps CMYK samples as stored; any other value complements them
  // (Adobe files store CMYK inverted).
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  // Decode for image data of PDF streams: invert as the index of Decode;
  // rows and columns beyond maxWidth and maxHeight (0: no limit) are cut
  // off before any memory is taken for them.
  std::int32_t DecodeWithLimits(CByteSource& source, std::int32_t invert, std::uint32_t maxWidth,
                                std::uint32_t maxHeight);
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;
  // Copies the JPEG losslessly (coefficients, no recompression) into the
  // sink without its markers; an ICC profile found in APP2 markers is kept
  // in GetICCProfile.
  std::int32_t TranscodeWithoutICC(CByteSource& source, IByteSink& target);

 private:
  std::int32_t DecodeRows(CByteSource& source, std::int32_t invert, std::uint32_t maxWidth,
                          std::uint32_t maxHeight, bool heightLimit);
};

// JPEG writer: gray, RGB (3 or 4 bytes per pixel) and CMYK input, baseline.
// Quality values above 100 are tenths (750 = 75); 0 means 100. Level 3
// optimises the Huffman tables.
class CJPGEncoder : public IEncoder {
 public:
  using IEncoder::IEncoder;
  std::int32_t EncodeImage(CImageBuffer& buffer, std::int32_t filter, std::int32_t level,
                           std::int32_t quality) override;
  std::int32_t EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat, std::int32_t filter,
                          std::int32_t level, std::int32_t quality) override;
  const char* GetFileExt() const override { return "jpg"; }
  const char16_t* GetFileExtW() const override { return u"jpg"; }
  std::int32_t GetFormat() const override { return ifmJPEG; }
};

// True when the JPEG data carries Adobe's APP14 marker before its first
// scan: its CMYK samples are then stored inverted.
bool JpegHasAdobeMarker(const std::uint8_t* data, std::size_t size) noexcept;

// Decoder of DCTDecode image data for the image-data decoding of the
// foundation (see SetImageFilterDecoder). CMYK samples stay as stored; the
// record's width and height, when set, cut the decoded image, so that a
// damaged stream cannot claim more than its image.
std::int32_t DecodeDCTFilter(TDecodeBuffer& record, const TFilterEntry& entry, bool& owned,
                             bool& tableOwned, std::uint32_t& consumed);
// Installs DecodeDCTFilter for DCTDecode data.
void InstallDCTFilterDecoder();

} // namespace DOCDRV
