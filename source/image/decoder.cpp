/*
 * Passes decoded blocks from a decoder to its caller. Taking a block clears the member that held
 * it, so the destructors free only what was not taken.
 */
#include "image/decoder.h"

#include <cstdlib>

namespace DOCDRV {

IDecoder::~IDecoder() { std::free(m_Alpha); }

std::uint32_t IDecoder::TakeAlphaChannel(std::uint8_t*& block, std::uint32_t& size) {
  block = m_Alpha;
  m_Alpha = nullptr;
  // Nonzero even without an alpha block, so callers must test the pointer.
  size = GetWidth() * GetHeight();
  return size;
}

CDecoderBase::~CDecoderBase() {
  std::free(m_Pixels);
  std::free(m_Palette);
}

void CDecoderBase::TakePixels(std::uint8_t*& block, std::uint32_t& size) {
  block = m_Pixels;
  size = m_PixelSize;
  m_Pixels = nullptr;
  m_PixelSize = 0;
}

void CDecoderBase::TakePalette(std::uint8_t*& block, std::uint32_t& count) {
  block = m_Palette;
  count = m_PaletteCount;
  m_Palette = nullptr;
  m_PaletteCount = 0;
}

} // namespace DOCDRV
