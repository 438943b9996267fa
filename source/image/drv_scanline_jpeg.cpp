#include <csetjmp>
#include <cstring>

#include "foundation/drv_compr_stream.h"
#include "image/drv_scanline_decoders.h"
#include "image/drv_scanline_whole.h"

namespace DOCDRV {
namespace CLR {

namespace {

constexpr long kJpegMemoryLimit = 1L << 30;

// Warnings are counted as the library's own handler does; the end of the
// data is noted in the flag that client_data points at, because the
// library goes on with an inserted end marker and would deliver made-up
// rows.
void NoteWarning(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  ++cinfo->err->num_warnings;
  if (cinfo->err->msg_code == JWRN_JPEG_EOF && cinfo->client_data)
    *static_cast<bool*>(cinfo->client_data) = true;
}

} // namespace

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
  m_Error.pub.emit_message = NoteWarning;
  m_Info.client_data = &m_DataCut;
  m_DataCut = false;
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
  // A progressive image keeps all its coefficients while decoding; a
  // header that claims a giant image must not take memory for them.
  m_Info.mem->max_memory_to_use = kJpegMemoryLimit;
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
  // Data larger than the image dictionary says is cut to the dictionary's
  // size: the rows are decoded whole and only their first pixels delivered.
  const std::uint32_t cutWidth = width && m_Info.image_width > width ? width : m_Info.image_width;
  const std::uint32_t cutHeight =
      height && m_Info.image_height > height ? height : m_Info.image_height;
  // Large images drawn small are decoded at a fraction of their size.
  const std::uint32_t hq = destHeight ? cutHeight / destHeight : 0;
  const std::uint32_t wq = destWidth ? cutWidth / destWidth : 0;
  std::uint32_t denom = 1;
  if (hq > 7 && wq > 7) denom = 8;
  else if (hq > 3 && wq > 3) denom = 4;
  else if (hq > 1 && wq > 1) denom = 2;
  m_Info.scale_num = 1;
  m_Info.scale_denom = denom;
  jpeg_start_decompress(&m_Info);
  // Sizes scaled as the library scales the image's own.
  const std::uint32_t scaledWidth = (cutWidth + denom - 1) / denom;
  const std::uint32_t scaledHeight = (cutHeight + denom - 1) / denom;
  m_Width = m_Info.output_width < scaledWidth ? m_Info.output_width : scaledWidth;
  m_Height = m_Info.output_height < scaledHeight ? m_Info.output_height : scaledHeight;
  m_OutComponents = m_Info.output_components;
  const std::uint64_t fullLength = static_cast<std::uint64_t>(m_Info.output_width) *
                                   static_cast<std::uint32_t>(m_OutComponents);
  if (m_Width == 0 || fullLength == 0 || fullLength > 0x7FFFFFF0u) {
    jpeg_abort_decompress(&m_Info);
    m_EndOfData = 1;
    return false;
  }
  m_RowLength = m_DecRowLength = m_Width * static_cast<std::uint32_t>(m_OutComponents);
  ReserveRows(static_cast<std::uint32_t>(fullLength));
  // Data cut short before this point (all scans of a progressive image are
  // read while starting) still shows what it holds; a cut met while reading
  // rows ends the image.
  m_DataCut = false;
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
  if (jpeg_read_scanlines(&m_Info, &row, 1) != 1 || m_DataCut) {
    m_EndOfData = 1;
    return FillRow();
  }
  return m_CurRow;
}

} // namespace CLR
} // namespace DOCDRV
