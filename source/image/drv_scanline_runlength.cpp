#include <cstring>

#include "foundation/drv_compr_stream.h"
#include "image/drv_scanline_decoders.h"
#include "image/drv_scanline_whole.h"

namespace DOCDRV {
namespace CLR {

namespace {
// Two input bytes repeat one byte at most 128 times.
constexpr std::uint32_t kRunLengthMaxRatio = 64;
} // namespace

bool CRLScanline::Start(CComprStream& stream, std::uint32_t width, std::uint32_t height,
                        std::uint32_t rowBytes, std::int32_t target, std::uint32_t destWidth,
                        std::uint32_t destHeight) {
  Init(width, height, rowBytes, target, destWidth, destHeight);
  ReserveRows(rowBytes);
  const TStreamBytes in = StreamBytes(stream);
  m_In = in.Data;
  m_InEnd = in.Data ? in.Data + in.Size : nullptr;
  m_PendingCount = 0;
  m_PendingLiteral = false;
  return true;
}

std::uint32_t CRLScanline::DecodeRuns(std::uint8_t* out, std::uint32_t n) {
  std::uint32_t w = 0;
  while (w < n) {
    if (m_PendingCount == 0) {
      if (m_In >= m_InEnd) break; // input used up without an end marker
      const std::uint8_t length = *m_In++;
      if (length == 128) break;
      if (length < 128) {
        m_PendingLiteral = true;
        m_PendingCount = length + 1u;
      } else {
        if (m_In >= m_InEnd) break; // a repeat length without its byte
        m_PendingLiteral = false;
        m_PendingByte = *m_In++;
        m_PendingCount = 257u - length;
      }
    }
    std::uint32_t take = n - w < m_PendingCount ? n - w : m_PendingCount;
    if (m_PendingLiteral) {
      const std::uint32_t left = static_cast<std::uint32_t>(m_InEnd - m_In);
      if (take > left) take = left;
      std::memcpy(out + w, m_In, take);
      m_In += take;
      if (take == 0) break; // the input ends inside a literal run
    } else {
      std::memset(out + w, m_PendingByte, take);
    }
    m_PendingCount -= take;
    w += take;
  }
  // Whatever stopped the data short (end marker, cut run, input used up)
  // ends the image: nothing after it can be read.
  if (w < n) m_EndOfData = 1;
  return w;
}

std::uint8_t* CRLScanline::NextRow() {
  if (m_EndOfData) return FillRow();
  SelectRowBuffers(m_RowsDelivered);
  const std::uint32_t got = DecodeRuns(m_CurRow, m_RowLength);
  if (got < m_RowLength) std::memset(m_CurRow + got, 0xFF, m_RowLength - got);
  ++m_RowsDelivered;
  return m_CurRow;
}

bool CRLScanline::DecodeWhole(CComprStream& source, CComprStream& target, std::uint32_t size) {
  const TStreamBytes in = StreamBytes(source);
  const std::uint32_t room = CapWholeSize(size, in.Size, kRunLengthMaxRatio);
  std::uint8_t* out = ReserveWholeTarget(target, room);
  m_In = in.Data;
  m_InEnd = in.Data ? in.Data + in.Size : nullptr;
  m_PendingCount = 0;
  m_EndOfData = 0;
  const std::uint32_t got = DecodeRuns(out, room);
  if (got < room) std::memset(out + got, 0xFF, room - got);
  target.SetSize(room);
  return true;
}

} // namespace CLR
} // namespace DOCDRV
