/*
 * Decodes a JBIG2 page in Start and copies it out one row per NextRow call. The decoder object is
 * kept between calls because the rows are read from it. Missing rows and missing bytes at the end
 * of a row are filled with 0x00, which is white here.
 */
#include <cstring>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "image/drv_scanline_decoders.h"
#include "image/drv_scanline_whole.h"
#include "image/jbig2/jbig2_decoder.h"
#include "image/jbig2/jbig2_filter.h"

namespace DOCDRV {
namespace CLR {

CJBIG2Scanline::CJBIG2Scanline(std::uint8_t** rowBuffers, std::uint32_t* rowCapacity)
    : IScanlineDecoder(rowBuffers, rowCapacity) {}

CJBIG2Scanline::~CJBIG2Scanline() = default;

void CJBIG2Scanline::SetDecodeParams(CBaseDecodeParams* params) {
  auto* p = params && params->Kind == CBaseDecodeParams::kJBIG2 ? static_cast<CJBIG2DecodeParams*>(params)
                                                                 : nullptr;
  // Parameters with neither globals nor segments are treated as absent.
  m_Params = p && (p->Globals || p->NumSegments > 0) ? p : nullptr;
}

bool CJBIG2Scanline::Start(CComprStream& stream, std::uint32_t width, std::uint32_t height,
                           std::uint32_t rowBytes, std::int32_t target, std::uint32_t destWidth,
                           std::uint32_t destHeight) {
  Init(width, height, rowBytes, target, destWidth, destHeight);
  // The abort flag is handed over here, so one set after Start does not reach this decoder. A
  // restart drops the previous page.
  m_Decoder.reset(new CJB2Decoder(nullptr, m_Abort));
  const TStreamBytes in = StreamBytes(stream);
  OpenJBIG2WithGlobals(*m_Decoder, in.Data, in.Size, m_Params, nullptr);
  m_Decoder->DecodeSegments();
  ReserveRows(rowBytes);
  return true;
}

std::uint8_t* CJBIG2Scanline::NextRow() {
  // Rows the page does not have are white.
  if (m_EndOfData || !m_Decoder) return FillRow(0x00, m_RowLength);
  const std::uint8_t* row = m_Decoder->NextRow();
  if (!row) {
    m_EndOfData = 1;
    return FillRow(0x00, m_RowLength);
  }
  SelectRowBuffers(m_RowsDelivered);
  const std::uint32_t stride = m_Decoder->Page().Stride;
  // Page and image widths may differ: with a stride of 16 and a row length of 20, 16 bytes are
  // copied and 4 cleared; the other way round, the last 4 are dropped.
  const std::uint32_t n = stride < m_RowLength ? stride : m_RowLength;
  std::memcpy(m_CurRow, row, n);
  if (n < m_RowLength) std::memset(m_CurRow + n, 0x00, m_RowLength - n);
  ++m_RowsDelivered;
  return m_CurRow;
}

} // namespace CLR
} // namespace DOCDRV
