#include <csetjmp>
#include <cstring>

#include "foundation/drv_compr_stream.h"
#include "image/drv_scanline_decoders.h"
#include "image/drv_scanline_whole.h"

namespace DOCDRV {
namespace CLR {

CJPEGScanline::~CJPEGScanline() {
  if (m_Created) jpeg_destroy_decompress(&m_Info);
}

bool CJPEGScanline::Start(CComprStream& stream, std::uint32_t width, std::uint32_t height,
                          std::uint32_t rowBytes, std::int32_t target, std::uint32_t destWidth,
                          std::uint32_t destHeight) {
  if (m_Created) jpeg_abort_decompress(&m_Info);
  Init(width, height, rowBytes, target, destWidth, destHeight);
  m_OutComponents = 0;
  m_Info.err = JpegSetErrorJump(m_Error);
  if (setjmp(m_Error.jump)) {
    if (m_Created) {
      jpeg_abort_decompress(&m_Info);
    } else {
      // Creation itself failed: release what it had set up.
      jpeg_destroy_decompress(&m_Info);
    }
    m_EndOfData = 1;
    return false;
  }
  if (!m_Created) {
    jpeg_create_decompress(&m_Info);
    m_Created = true;
  }
  const TStreamBytes in = StreamBytes(stream);
  m_Source = CByteSource(in.Data, in.Size);
  JpegSetStreamSource(&m_Info, m_Source);
  JpegLimitScans(&m_Info, m_Progress);
  if (jpeg_read_header(&m_Info, TRUE) != JPEG_HEADER_OK) {
    jpeg_abort_decompress(&m_Info);
    m_EndOfData = 1;
    return false;
  }
  m_Info.dct_method = JDCT_IFAST;
  // Data larger than the image dictionary says is cut to the dictionary's size.
  if (width && m_Info.image_width > width) m_Info.image_width = width;
  if (height && m_Info.image_height > height) m_Info.image_height = height;
  // Large images drawn small are decoded at a fraction of their size.
  const std::uint32_t hq = destHeight ? m_Info.image_height / destHeight : 0;
  const std::uint32_t wq = destWidth ? m_Info.image_width / destWidth : 0;
  m_Info.scale_num = 1;
  m_Info.scale_denom = 1;
  if (hq > 7 && wq > 7) m_Info.scale_denom = 8;
  else if (hq > 3 && wq > 3) m_Info.scale_denom = 4;
  else if (hq > 1 && wq > 1) m_Info.scale_denom = 2;
  jpeg_start_decompress(&m_Info);
  m_Height = m_Info.output_height;
  m_Width = m_Info.output_width;
  m_OutComponents = m_Info.output_components;
  const std::uint64_t rowLength =
      static_cast<std::uint64_t>(m_Info.output_width) * static_cast<std::uint32_t>(m_OutComponents);
  if (rowLength == 0 || rowLength > 0x7FFFFFF0u) {
    jpeg_abort_decompress(&m_Info);
    m_EndOfData = 1;
    return false;
  }
  m_RowLength = m_DecRowLength = static_cast<std::uint32_t>(rowLength);
  ReserveRows(m_RowLength);
  // Data cut short before this point (all scans of a progressive image are
  // read while starting) still shows what it holds; a cut met while reading
  // rows ends the image.
  m_Error.pub.msg_code = 0;
  return true;
}

std::uint8_t* CJPEGScanline::NextRow() {
  if (m_EndOfData || m_RowsDelivered >= m_Height || !m_Created) {
    m_EndOfData = 1;
    return FillRow();
  }
  SelectRowBuffers(m_RowsDelivered);
  ++m_RowsDelivered;
  if (setjmp(m_Error.jump)) {
    jpeg_abort_decompress(&m_Info);
    m_EndOfData = 1;
    return FillRow();
  }
  JSAMPROW row = m_CurRow;
  if (jpeg_read_scanlines(&m_Info, &row, 1) != 1 || m_Error.pub.msg_code == JWRN_JPEG_EOF) {
    m_EndOfData = 1;
    return FillRow();
  }
  return m_CurRow;
}

} // namespace CLR
} // namespace DOCDRV
