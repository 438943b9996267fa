#include <cstring>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "image/drv_scanline_decoders.h"
#include "image/drv_scanline_whole.h"

namespace DOCDRV {
namespace CLR {

namespace {
// The widest line the fax decoder takes.
constexpr std::uint32_t kMaxFaxColumns = 0x3FFFFFFF;
} // namespace

void CCCITTFaxScanline::SetDecodeParams(CBaseDecodeParams* params) {
  m_Params = params && params->Kind == CBaseDecodeParams::kCCITT
                 ? static_cast<CCCITTDecodeParams*>(params)
                 : nullptr;
}

bool CCCITTFaxScanline::Start(CComprStream& stream, std::uint32_t width, std::uint32_t height,
                              std::uint32_t rowBytes, std::int32_t target, std::uint32_t destWidth,
                              std::uint32_t destHeight) {
  Reset();
  const TStreamBytes in = StreamBytes(stream);
  SetData(in.Data, in.Size);
  Init(width, height, rowBytes, target, destWidth, destHeight);
  m_Rows = height;
  m_Fill = 0xFF;
  std::uint32_t columns = width;
  if (m_Params) {
    if (m_Params->Columns > 0) columns = static_cast<std::uint32_t>(m_Params->Columns);
    if (m_Params->Rows > 0 && static_cast<std::uint32_t>(m_Params->Rows) < height)
      m_Rows = static_cast<std::uint32_t>(m_Params->Rows);
    if (m_Params->BlackIs1) m_Fill = 0x00;
  }
  // A coded line must fit into the row the reader expects.
  if (columns == 0 || columns > kMaxFaxColumns || rowBytes < (columns + 7) / 8) {
    m_EndOfData = 1;
    return false;
  }
  m_Columns = static_cast<std::int32_t>(columns);
  ApplyParams(m_Params, true);
  ReserveRows(rowBytes);
  StartLines(m_Columns);
  StartData();
  return true;
}

std::uint8_t* CCCITTFaxScanline::NextRow() {
  // Rows after the end of the data, or from a line that could not be
  // decoded on, are black: the complement of the white fill byte. Such a row
  // is not counted.
  const std::uint8_t black = static_cast<std::uint8_t>(~m_Fill);
  if (m_EndOfData) return FillRow(black, m_RowLength);
  SelectRowBuffers(m_RowsDelivered);
  if (DecodeLine(m_Columns) < 0) {
    m_EndOfData = 1;
    return FillRow(black, m_RowLength);
  }
  // A line decoded in full before the data ended is delivered as decoded
  // rather than blacked out; only the rows after it are black.
  const std::int32_t finished = FinishLine(m_Columns);
  WriteLine(m_CurRow, m_Columns);
  // Bytes of the row past the coded line are white as well.
  const std::uint32_t lineBytes = (static_cast<std::uint32_t>(m_Columns) - 1) / 8 + 1;
  if (lineBytes < m_RowLength) std::memset(m_CurRow + lineBytes, m_Fill, m_RowLength - lineBytes);
  if (finished < 0) m_EndOfData = 1;
  ++m_RowsDelivered;
  return m_CurRow;
}

} // namespace CLR
} // namespace DOCDRV
