#pragma once

#include <cstdint>
#include <vector>

#include "image/decoder.h"
#include "image/photoshop_resources.h"

namespace DOCDRV {

// The merged image of a Photoshop document (8BPS, version 1): raw,
// PackBits or Flate planes interleaved into 1-bit (bitmap mode, 1 = black),
// 8-bit gray or palette, 24-bit RGB or 32-bit CMYK pixels (ink coverage:
// the planes of a CMYK document hold 255 minus the ink);
// L*a*b* is converted to RGB; 16-bit planes keep their high bytes; layers
// and masks are skipped. With ReadSpotChannels, the spot channels of a CMYK
// document (named in its image resources and shown as spot colours there)
// follow the four inks of every pixel, as ink coverage too, and their names
// and display colours are kept for TakeSpotColors; other extra channels
// (alpha channels, the merged transparency) are dropped. The file starts at
// position 0.
class CPSDDecoder : public CDecoderBase {
 public:
  explicit CPSDDecoder(bool keepAlpha = false) : CDecoderBase(keepAlpha) {}
  ~CPSDDecoder() override;
  CPSDDecoder(const CPSDDecoder&) = delete;
  CPSDDecoder& operator=(const CPSDDecoder&) = delete;

  std::int32_t GetFileFormat() const override { return iffPSD; }
  bool IsMinIsWhite() const override { return m_MinIsWhite; }
  // Four inks a pixel: the pixels are CMYK (not RGB with alpha).
  bool IsCMYK() const override { return m_CMYK && m_BitsPerPixel == 32; }
  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;
  // Hands over the spot colours found by Decode (the decoder forgets them);
  // leaves head unchanged when there are none.
  void TakeSpotColors(TSpotColor*& head);

  bool ReadSpotChannels = false;

 private:
  // The planes (after the four inks) that hold spot channels, from the
  // image resources; the names and colours go to the spot list.
  std::int32_t ReadSpotPlanes(const std::uint8_t* resources, std::size_t size, std::uint32_t extras,
                              bool mergedAlpha, std::vector<std::uint32_t>& planes);

  bool m_MinIsWhite = false;
  bool m_CMYK = false;  // a CMYK document
  TSpotColor* m_SpotHead = nullptr;
  TSpotColor* m_SpotTail = nullptr;
};

} // namespace DOCDRV
