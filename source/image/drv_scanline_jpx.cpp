/*
 * Decodes a JPEG 2000 image whole in Start, takes over its pixel buffer and hands out rows as
 * pointers into it. Start checks the buffer size against stride and height first, because NextRow
 * relies on that when it computes addresses. Returned pixel rows stay valid until the next Start
 * or destruction.
 */
#include <cstdlib>
#include <memory>
#include <new>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "image/byte_source.h"
#include "image/drv_scanline_decoders.h"
#include "image/drv_scanline_whole.h"
#include "image/jp2_codec.h"

namespace DOCDRV {
namespace CLR {

CJPXScanline::~CJPXScanline() { FreePixels(); }

void CJPXScanline::FreePixels() {
  // The buffer belongs to this object once taken from the decoder. Freeing null does nothing, so
  // repeated calls are harmless.
  std::free(m_Pixels);
  m_Pixels = nullptr;
  m_PixelSize = 0;
}

bool CJPXScanline::Start(CComprStream& stream, std::uint32_t width, std::uint32_t height,
                         std::uint32_t rowBytes, std::int32_t target, std::uint32_t destWidth,
                         std::uint32_t destHeight) {
  FreePixels();
  Init(width, height, rowBytes, target, destWidth, destHeight);
  m_BitsPerComponent = 8;
  m_Components = 0;
  m_FirstRowOffset = 0;
  m_Stride = 0;
  const TStreamBytes in = StreamBytes(stream);
  std::uint32_t bitsPerPixel = 0;
  {
    std::unique_ptr<CJP2Decoder> decoder(new (std::nothrow) CJP2Decoder());
    if (!decoder) throw CDrvException(E_OUT_OF_MEMORY);
    CByteSource source(in.Data, in.Size);
    const std::int32_t r = decoder->Decode(source, kJP2RawComponents);
    if (r < 0) {
      // Running out of memory is thrown; other decoding failures just end the image.
      if (r == E_OUT_OF_MEMORY) throw CDrvException(r);
      m_EndOfData = 1;
      return false;
    }
    decoder->TakePixels(m_Pixels, m_PixelSize);
    m_Height = decoder->GetHeight();
    m_Width = decoder->GetWidth();
    m_Stride = decoder->GetScanlineSize();
    bitsPerPixel = decoder->GetBitsPerPixel();
  }
  if (bitsPerPixel < 2) {
    m_BitsPerComponent = 1;
    m_Components = 1;
  } else {
    m_BitsPerComponent = 8;
    // 24 bits per pixel give 3 components. Values from 2 to 7 give 0, which the check below
    // refuses.
    m_Components = static_cast<std::int32_t>(bitsPerPixel / 8);
  }
  // The pixels must hold every row the decoder claims; anything else is
  // refused rather than read past.
  const std::uint64_t rowLength =
      (static_cast<std::uint64_t>(m_Width) * (bitsPerPixel < 2 ? 1 : bitsPerPixel) + 7) >> 3;
  const std::uint64_t stride = m_Stride < 0 ? static_cast<std::uint64_t>(-m_Stride)
                                            : static_cast<std::uint64_t>(m_Stride);
  // For example, 10 pixels of 24 bits need 30 bytes per row; with a stride of 32 and 5 rows, the
  // buffer must hold at least 160.
  if (!m_Pixels || m_Height == 0 || m_Width == 0 || m_Components == 0 || stride < rowLength ||
      stride * m_Height > m_PixelSize || rowLength > 0x7FFFFFF0u) {
    FreePixels();
    m_EndOfData = 1;
    return false;
  }
  // A negative stride means the first row lies last in memory. Height 4 and stride -32 give offset
  // 96, and the following rows are at 64, 32 and 0.
  if (m_Stride < 0) m_FirstRowOffset = (1 - static_cast<std::int64_t>(m_Height)) * m_Stride;
  m_RowLength = m_DecRowLength = static_cast<std::uint32_t>(rowLength);
  ReserveRows(m_RowLength);
  return true;
}

bool CJPXScanline::AcceptRowLength(std::uint32_t length) {
  // Rows keep their place in the pixels; only a shorter read of each is
  // possible.
  const std::int64_t stride = m_Stride < 0 ? -m_Stride : m_Stride;
  // Any length up to the stride stays within one row's share of the buffer, padding included.
  if (!m_Pixels || length == 0 || length > stride) return false;
  m_RowLength = m_DecRowLength = length;
  return true;
}

std::uint8_t* CJPXScanline::NextRow() {
  if (!m_Pixels || m_RowsDelivered >= m_Height) {
    m_EndOfData = 1;
    return FillRow();
  }
  std::uint8_t* row = m_Pixels + m_FirstRowOffset + static_cast<std::int64_t>(m_RowsDelivered) * m_Stride;
  ++m_RowsDelivered;
  return row;
}

} // namespace CLR
} // namespace DOCDRV
