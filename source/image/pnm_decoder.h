#pragma once

#include <cstdint>

#include "image/decoder.h"

namespace DOCDRV {

// Portable anymaps: bitmaps (P1, P4), gray maps (P2, P5) and pixmaps (P3,
// P6), plain and raw. Bitmaps stay 1 bit (1 = black, IsMinIsWhite); gray maps
// whose maximum value has 1, 2, 4 or 8 bits keep that many bits a sample (a
// maximum of 1 gives 1 = white), pixmaps come out as 8-bit samples. Other
// maximum values: a plain file with more than 8 bits keeps the high 8 bits
// of each value; a raw file of 9 bits (two bytes a sample) likewise; every
// other maximum is refused. Raw samples of 1, 2 or 4 bits are stored one byte
// each and packed here. ReadHeader returns the position of the first pixel
// byte.
class CPGMDecoder : public CDecoderBase {
 public:
  explicit CPGMDecoder(bool keepAlpha = false) : CDecoderBase(keepAlpha) {}

  // The decoder answers the PNG code; iffPNM belongs to the format
  // detection only, which hands such files to this decoder.
  std::int32_t GetFileFormat() const override { return iffPNG; }
  // Only bitmaps store 1 for black. A gray map's 0 is black: answering
  // min-is-white for gray maps and pixmaps would have 1-bit gray maps
  // (maximum value 1) written with /Decode[1 0], drawn and handed out in
  // image records inverted.
  bool IsMinIsWhite() const override { return m_Kind == 1 || m_Kind == 4; }
  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;

 private:
  std::uint32_t m_Kind = 0;
  std::uint32_t m_MaxValue = 0;
  std::uint32_t m_Channels = 1;
  std::uint32_t m_BitsPerSample = 0;  // significant bits of the maximum value
  std::uint32_t m_OutBits = 0;        // bits per output sample
};

} // namespace DOCDRV
