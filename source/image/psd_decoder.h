#pragma once

#include <cstdint>

#include "image/decoder.h"

namespace DOCDRV {

// The merged image of a Photoshop document (8BPS, version 1): raw,
// PackBits or Flate planes interleaved into 1-bit (bitmap mode, 1 = black),
// 8-bit gray or palette, 24-bit RGB or 32-bit CMYK pixels (inks as stored);
// L*a*b* is converted to RGB; 16-bit planes keep their high bytes; layers,
// masks and image resources are skipped. The file starts at position 0.
class CPSDDecoder : public CDecoderBase {
 public:
  explicit CPSDDecoder(bool keepAlpha = false) : CDecoderBase(keepAlpha) {}

  std::int32_t GetFileFormat() const override { return iffPSD; }
  bool IsMinIsWhite() const override { return m_MinIsWhite; }
  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;

 private:
  bool m_MinIsWhite = false;
};

} // namespace DOCDRV
