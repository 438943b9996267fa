#pragma once

#include <cstdint>

#include "image/decoder.h"
#include "image/encoder.h"

namespace DOCDRV {

struct TDecodeBuffer;
struct TFilterEntry;

// Image number that asks the JPEG 2000 decoder to leave palettes unapplied
// and to pass more than four components through unchanged.
constexpr std::int32_t kJP2RawComponents = 0xFFFF;

// JPEG 2000 files (JP2 boxes) and code streams through OpenJPEG. Components
// become 1-bit or 8-bit gray, 24-bit RGB (YCbCr converted) or interleaved
// 8-bit samples (32 bits: CMYK); a sample of precision p becomes
// (v x 256) >> p and subsampled components are repeated to the full size.
// RGB and YCbCr take exactly three components, opacity ones counted, and
// the interleaved samples none of opacity; gray reads its first component
// and hands an opacity component out as the alpha channel with keepAlpha.
// Components must start at the image origin. An ICC profile of the file is
// kept.
class CJP2Decoder : public CDecoderBase {
 public:
  explicit CJP2Decoder(bool keepAlpha = false) : CDecoderBase(keepAlpha) {}

  std::int32_t GetFileFormat() const override { return iffJP2; }
  bool IsCMYK() const override { return m_BitsPerPixel == 32; }
  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;
};

// JPEG 2000 code-stream writer (the raw code-stream syntax, extension "jpc"):
// 1-bit and 8-bit gray, RGB and CMYK. Coding is reversible (lossless) unless
// level 3 (maximum) asks for the irreversible wavelet on 8-bit samples. The
// rate argument (a size target as a fraction of the raw size, in whole
// numbers) sets no target: see Encode.
class CJP2Encoder : public IEncoder {
 public:
  using IEncoder::IEncoder;
  std::int32_t EncodeImage(CImageBuffer& buffer, std::int32_t filter, std::int32_t level,
                           std::int32_t rate) override;
  std::int32_t EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat, std::int32_t filter,
                          std::int32_t level, std::int32_t rate) override;
  const char* GetFileExt() const override { return "jpc"; }
  const char16_t* GetFileExtW() const override { return u"jpc"; }
  std::int32_t GetFormat() const override { return ifmJPC; }
};

// Decoder of JPXDecode image data for the image-data decoding of the
// foundation (see SetImageFilterDecoder).
std::int32_t DecodeJPXFilter(TDecodeBuffer& record, const TFilterEntry& entry, bool& owned,
                             bool& tableOwned, std::uint32_t& consumed);
// Installs DecodeJPXFilter for JPXDecode data.
void InstallJPXFilterDecoder();

} // namespace DOCDRV
