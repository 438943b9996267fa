#include "foundation/drv_compr_stream.h"
#include "image/drv_scanline_decoders.h"

namespace DOCDRV {
namespace CLR {

bool CRawScanline::Start(CComprStream& stream, std::uint32_t width, std::uint32_t height,
                         std::uint32_t rowBytes, std::int32_t target, std::uint32_t destWidth,
                         std::uint32_t destHeight) {
  Init(width, height, rowBytes, target, destWidth, destHeight);
  // Without loaded data every row is a fill row.
  m_Data = stream.GetBuffer(0);
  const std::uint32_t size = m_Data ? stream.CStream::GetSize() : 0;
  m_Stride = rowBytes;
  m_FirstRowOffset = 0;
  m_RowsAvailable = rowBytes ? size / rowBytes : 0;
  if (m_RowsAvailable > height) m_RowsAvailable = height;
  // The row buffers serve the fill rows after the data.
  ReserveRows(rowBytes);
  if (m_RowsAvailable < height) FillRow();
  return true;
}

std::uint8_t* CRawScanline::NextRow() {
  if (m_RowsDelivered >= m_RowsAvailable || m_RowLength == 0) return FillRow();
  std::uint8_t* row = const_cast<std::uint8_t*>(m_Data) + m_FirstRowOffset +
                      static_cast<std::int64_t>(m_RowsDelivered) * m_Stride;
  ++m_RowsDelivered;
  return row;
}

} // namespace CLR
} // namespace DOCDRV
