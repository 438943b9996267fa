#pragma once

#include <cstdint>

#include "image/decoder.h"
#include "image/encoder.h"

namespace DOCDRV {

// PNG files through libpng. Gray and palette images keep their bit depth
// (1, 2, 4 or 8), 16-bit samples are cut to 8 bits, gray with alpha becomes
// 8-bit gray and RGB with alpha 24-bit RGB; alpha is flattened onto white
// or, with keepAlpha, handed out as a separate channel. Transparency given
// by a tRNS chunk is not applied.
class CPNGDecoder : public CDecoderBase {
 public:
  explicit CPNGDecoder(bool keepAlpha) : CDecoderBase(keepAlpha) {}

  std::int32_t GetFileFormat() const override { return iffPNG; }
  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;
};

// PNG writer: 1-bit and 8-bit gray, RGB, RGB with alpha, gray with alpha.
class CPNGEncoder : public IEncoder {
 public:
  using IEncoder::IEncoder;
  std::int32_t EncodeImage(CImageBuffer& buffer, std::int32_t filter, std::int32_t level,
                           std::int32_t quality) override;
  std::int32_t EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat, std::int32_t filter,
                          std::int32_t level, std::int32_t quality) override;
  const char* GetFileExt() const override { return "png"; }
  const char16_t* GetFileExtW() const override { return u"png"; }
  std::int32_t GetFormat() const override { return ifmPNG; }
};

} // namespace DOCDRV
