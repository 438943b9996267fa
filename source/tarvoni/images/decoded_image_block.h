#pragma once
// The samples DecodeImageChain hands out, freed with the scope that used
// them when the decoding made a block of its own.

#include <cstdint>
#include <cstdlib>

namespace Tarvoni {

class CDecodedImageBlock {
 public:
  CDecodedImageBlock(std::uint8_t* data, bool owned) : m_Data(data), m_Owned(owned) {}
  ~CDecodedImageBlock() {
    if (m_Owned) std::free(m_Data);
  }
  CDecodedImageBlock(const CDecodedImageBlock&) = delete;
  CDecodedImageBlock& operator=(const CDecodedImageBlock&) = delete;

 private:
  std::uint8_t* m_Data;
  bool m_Owned;
};

} // namespace Tarvoni
