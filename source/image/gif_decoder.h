#pragma once

#include <cstdint>

#include "image/decoder.h"

namespace DOCDRV {

// The first image of a GIF file, decoded with an LZW decoder of our own into
// 8-bit palette indexes, or 1-bit rows when the image brings a two-colour
// local table. The transparent index of the graphic control extension before
// the image is kept for the caller.
class CGIFDecoder : public CDecoderBase {
 public:
  explicit CGIFDecoder(bool keepAlpha = false) : CDecoderBase(keepAlpha) {}

  std::int32_t GetFileFormat() const override { return iffGIF; }
  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;

  struct TTransparency {
    bool HasTransparency = false;
    std::uint8_t Index = 0;
  } TransparentIndex;

 private:
  std::int32_t DecodeLZW(CByteSource& source, std::uint32_t minCodeSize, std::uint32_t& decoded);
};

} // namespace DOCDRV
