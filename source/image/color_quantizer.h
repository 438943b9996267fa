#pragma once

#include <cstdint>

namespace DOCDRV {

// Reduces 24-bit pixels to a palette of 256 colours with a self-organising
// network (Kohonen network with frequency-biased competition, shrinking
// learning rate and radius, prime-step sampling), in integer arithmetic.
class CColorQuantizer {
 public:
  static constexpr int kNetSize = 256;

  // picture: 3 bytes per pixel, rows of 3 x width bytes. Writes 768 palette
  // bytes and width x height indexes (index rows width bytes apart; source
  // row r goes to index row r when topDown, else to row height - 1 - r).
  std::int32_t Quantize(const std::uint8_t* picture, std::uint8_t* indexes, std::uint8_t* palette,
                        std::uint32_t width, std::uint32_t height, bool topDown,
                        std::int32_t samplingFactor);

 private:
  void Learn(std::int32_t samplingFactor);
  std::int32_t Contest(std::int32_t s0, std::int32_t s1, std::int32_t s2);
  void AlterSingle(std::int32_t alpha, std::int32_t j, std::int32_t s0, std::int32_t s1,
                   std::int32_t s2);
  void AlterNeighbours(std::int32_t rad, std::int32_t j, std::int32_t s0, std::int32_t s1,
                       std::int32_t s2);
  void BuildIndex();
  std::int32_t Lookup(std::int32_t p0, std::int32_t p1, std::int32_t p2) const;

  const std::uint8_t* m_Picture = nullptr;
  std::uint32_t m_Width = 0;
  std::uint32_t m_Height = 0;
  std::uint32_t m_RowBytes = 0;
  std::int32_t m_Network[kNetSize][4] = {};
  std::int32_t m_NetIndex[256] = {};
  std::int32_t m_Bias[kNetSize] = {};
  std::int32_t m_Freq[kNetSize] = {};
  std::int32_t m_RadPower[32] = {};
};

} // namespace DOCDRV
