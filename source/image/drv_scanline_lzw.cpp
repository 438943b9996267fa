#include <cstring>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "image/drv_scanline_decoders.h"
#include "image/drv_scanline_predictor.h"
#include "image/drv_scanline_whole.h"

namespace DOCDRV {
namespace CLR {

namespace {

constexpr std::int32_t kClearCode = 256;
constexpr std::int32_t kEndCode = 257;
constexpr std::uint32_t kFirstFreeCode = 258;
constexpr std::uint32_t kTableFull = 4096;
// Every 9-bit code yields at most one full-table string.
constexpr std::uint32_t kLZWMaxRatio = 4096;

} // namespace

void CLZWScanline::SetDecodeParams(CBaseDecodeParams* params) {
  m_Params = params && params->Kind == CBaseDecodeParams::kFlate
                 ? static_cast<CFlateDecodeParams*>(params)
                 : nullptr;
}

bool CLZWScanline::NeedsWholeStream(std::uint32_t rowBytes) {
  const CFlateDecodeParams* p = m_Params;
  return p && PredictorRowsDiffer(p->Predictor, p->BitsPerComponent, p->Colors, p->Columns, rowBytes);
}

void CLZWScanline::ResetTable() {
  m_NextCode = kFirstFreeCode;
  m_CodeWidth = 9;
  m_PrevCode = -1;
}

std::int32_t CLZWScanline::ReadCode() {
  while (m_BitCount < m_CodeWidth) {
    if (m_In >= m_InEnd) return -1;
    m_BitBuffer = ((m_BitBuffer << 8) | *m_In++) & 0xFFFFFu;
    m_BitCount += 8;
  }
  m_BitCount -= m_CodeWidth;
  return static_cast<std::int32_t>((m_BitBuffer >> m_BitCount) & ((1u << m_CodeWidth) - 1));
}

std::uint32_t CLZWScanline::DecodeInto(std::uint8_t* out, std::uint32_t n) {
  std::uint32_t w = 0;
  for (;;) {
    // The rest of a string that did not fit into the previous row first.
    while (w < n && m_StackTop > 0) out[w++] = m_Stack[--m_StackTop];
    if (w >= n || m_DataEnded) return w;
    const std::int32_t code = ReadCode();
    if (code < 0 || code == kEndCode) {
      m_DataEnded = true;
      return w;
    }
    if (code == kClearCode) {
      ResetTable();
      continue;
    }
    if (m_PrevCode < 0) {
      // The first code after a reset stands for a single byte.
      if (code > 255) {
        m_DataEnded = true;
        return w;
      }
      out[w++] = static_cast<std::uint8_t>(code);
      m_PrevCode = code;
      m_PrevFirstByte = static_cast<std::uint8_t>(code);
      continue;
    }
    if (static_cast<std::uint32_t>(code) > m_NextCode) {
      m_DataEnded = true;
      return w;
    }
    // Push the string in reverse so that popping delivers it in order.
    std::uint32_t cur = static_cast<std::uint32_t>(code);
    if (cur == m_NextCode) {
      // The entry being defined: the previous string and its first byte.
      m_Stack[m_StackTop++] = m_PrevFirstByte;
      cur = static_cast<std::uint32_t>(m_PrevCode);
    }
    while (cur > 255 && m_StackTop < kStackSize - 1) {
      m_Stack[m_StackTop++] = m_Suffix[cur];
      cur = m_Prefix[cur];
    }
    if (cur > 255) { // a chain that never reaches a byte: damaged table
      m_StackTop = 0;
      m_DataEnded = true;
      return w;
    }
    const std::uint8_t first = static_cast<std::uint8_t>(cur);
    m_Stack[m_StackTop++] = first;
    // Once the table is full the last slot is overwritten and never read.
    const std::uint32_t slot = m_NextCode < kTableFull ? m_NextCode : kTableFull;
    m_Prefix[slot] = static_cast<std::uint16_t>(m_PrevCode);
    m_Suffix[slot] = first;
    if (m_NextCode < kTableFull) ++m_NextCode;
    const std::uint32_t reach = m_NextCode + static_cast<std::uint32_t>(m_EarlyChange);
    m_CodeWidth = reach >= 2048 ? 12 : reach >= 1024 ? 11 : reach >= 512 ? 10 : 9;
    m_PrevCode = code;
    m_PrevFirstByte = first;
  }
}

bool CLZWScanline::Start(CComprStream& stream, std::uint32_t width, std::uint32_t height,
                         std::uint32_t rowBytes, std::int32_t target, std::uint32_t destWidth,
                         std::uint32_t destHeight) {
  Init(width, height, rowBytes, target, destWidth, destHeight);
  SetPredictor(m_Params);
  ReserveRows(m_DecRowLength > m_RowLength ? m_DecRowLength : m_RowLength);
  // The row above the first row reads as zeros to the PNG predictors.
  std::memset(m_PrevRow, 0, *m_RowCapacity);
  m_EarlyChange = m_Params ? (m_Params->EarlyChange != 0 ? 1 : 0) : 1;
  const TStreamBytes in = StreamBytes(stream);
  m_In = in.Data;
  m_InEnd = in.Data ? in.Data + in.Size : nullptr;
  m_BitBuffer = 0;
  m_BitCount = 0;
  m_StackTop = 0;
  m_DataEnded = false;
  ResetTable();
  return true;
}

std::uint8_t* CLZWScanline::NextRow() {
  if (m_EndOfData) return FillRow();
  SelectRowBuffers(m_RowsDelivered);
  const std::uint32_t got = DecodeInto(m_CurRow, m_DecRowLength);
  if (got < m_DecRowLength) {
    std::memset(m_CurRow + got, 0xFF, m_DecRowLength - got);
    m_EndOfData = 1;
  }
  if (UndoPredictor() < 0) {
    m_EndOfData = 1;
    FillRow();
  } else if (got < m_DecRowLength) {
    // Bytes the data never reached stay fill bytes after the predictor.
    const std::uint32_t valid = m_Predictor > 2 ? (got > 0 ? got - 1 : 0) : got;
    if (valid < m_RowLength) std::memset(m_CurRow + valid, 0xFF, m_RowLength - valid);
  }
  ++m_RowsDelivered;
  return m_CurRow;
}

bool CLZWScanline::DecodeWhole(CComprStream& source, CComprStream& target, std::uint32_t size) {
  std::uint64_t want = size;
  std::uint32_t rowLength = 0;
  const bool layout = m_Params && PredictorRowLength(m_Params->BitsPerComponent, m_Params->Colors,
                                                     m_Params->Columns, rowLength);
  // A PNG tag byte for every predictor row, the last partial one included.
  if (layout) want += (static_cast<std::uint64_t>(size) + rowLength - 1) / rowLength;
  const TStreamBytes in = StreamBytes(source);
  const std::uint32_t room = CapWholeSize(want, in.Size, kLZWMaxRatio);
  std::uint8_t* out = ReserveWholeTarget(target, room);
  m_In = in.Data;
  m_InEnd = in.Data ? in.Data + in.Size : nullptr;
  m_BitBuffer = 0;
  m_BitCount = 0;
  m_StackTop = 0;
  m_DataEnded = false;
  m_EarlyChange = m_Params ? (m_Params->EarlyChange != 0 ? 1 : 0) : 1;
  ResetTable();
  const std::uint32_t got = DecodeInto(out, room);
  m_StackTop = 0;
  if (got < room && got < size / 3) return false;
  if (m_Params && m_Params->Predictor > 1) {
    const std::int32_t n = UndoPredictorWhole(out, got, m_Params->Predictor,
                                              m_Params->BitsPerComponent, m_Params->Colors,
                                              m_Params->Columns);
    if (n < 0) return false;
    // The room held the predictor's tag bytes: TIFF rows keep them as data.
    target.SetSize(static_cast<std::uint32_t>(n) < size ? static_cast<std::uint32_t>(n) : size);
    return true;
  }
  // Rows the data did not reach read as fill bytes.
  const std::uint32_t keep = room < size ? room : size;
  if (got < keep) std::memset(out + got, 0xFF, keep - got);
  target.SetSize(keep);
  return true;
}

} // namespace CLR
} // namespace DOCDRV
