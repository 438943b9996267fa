/*
 * Inflates deflate-compressed image data, either row by row or in one go into another stream. For
 * rows, Start hands zlib the complete input and sizes the row buffers; each NextRow then inflates
 * straight into the current row and undoes the predictor in place. DecodeWhole sets up and ends an
 * inflate run of its own. Both ways share one z_stream, so a run still open is ended before a new
 * one begins.
 */
#include <cstring>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_exception.h"
#include "image/drv_scanline_decoders.h"
#include "image/drv_scanline_predictor.h"
#include "image/drv_scanline_whole.h"

namespace DOCDRV {
namespace CLR {

namespace {

// Deflate expands at most about 1032 to 1.
constexpr std::uint32_t kFlateMaxRatio = 1040;

} // namespace

CFlateScanline::~CFlateScanline() { EndInflate(); }

// The flag makes repeated calls harmless: zlib's state is released once, whichever of the error
// paths, a restart or the destructor comes first.
void CFlateScanline::EndInflate() {
  if (m_InflateActive) inflateEnd(&m_Zip);
  m_InflateActive = false;
}

void CFlateScanline::SetDecodeParams(CBaseDecodeParams* params) {
  // The cast is valid only for this kind, so parameters of another kind count as none.
  m_Params = params && params->Kind == CBaseDecodeParams::kFlate
                 ? static_cast<CFlateDecodeParams*>(params)
                 : nullptr;
}

bool CFlateScanline::NeedsWholeStream(std::uint32_t rowBytes) {
  const CFlateDecodeParams* p = m_Params;
  return p && PredictorRowsDiffer(p->Predictor, p->BitsPerComponent, p->Colors, p->Columns, rowBytes);
}

bool CFlateScanline::Start(CComprStream& stream, std::uint32_t width, std::uint32_t height,
                           std::uint32_t rowBytes, std::int32_t target, std::uint32_t destWidth,
                           std::uint32_t destHeight) {
  EndInflate();
  Init(width, height, rowBytes, target, destWidth, destHeight);
  const TStreamBytes in = StreamBytes(stream);
  // Zeroed allocator fields make zlib use its default ones. This must follow EndInflate, or the
  // state of an earlier run would leak.
  m_Zip = z_stream{};
  m_Zip.next_in = const_cast<Bytef*>(in.Data);
  m_Zip.avail_in = in.Size;
  const int r = inflateInit(&m_Zip);
  if (r == Z_MEM_ERROR) throw CDrvException(E_OUT_OF_MEMORY);
  if (r != Z_OK) return false;
  m_InflateActive = true;
  SetPredictor(m_Params);
  ReserveRows(m_DecRowLength > m_RowLength ? m_DecRowLength : m_RowLength);
  // The row above the first row reads as zeros to the PNG predictors.
  std::memset(m_PrevRow, 0, *m_RowCapacity);
  return true;
}

std::uint8_t* CFlateScanline::NextRow() {
  if (m_EndOfData || !m_InflateActive) {
    m_EndOfData = 1;
    return FillRow();
  }
  SelectRowBuffers(m_RowsDelivered);
  m_Zip.next_out = m_CurRow;
  m_Zip.avail_out = m_DecRowLength;
  // Inflate stops when the row is full and keeps its place in the stream, so the next call
  // continues with the following row.
  const int r = inflate(&m_Zip, Z_SYNC_FLUSH);
  if (r == Z_MEM_ERROR) {
    EndInflate();
    throw CDrvException(E_OUT_OF_MEMORY);
  }
  const std::uint32_t got = m_DecRowLength - m_Zip.avail_out;
  // All input is handed over at the start, so a row that inflate leaves
  // short means the data has ended (stream end, cut data or a data error).
  if (r == Z_STREAM_END || got < m_DecRowLength || (r != Z_OK && r != Z_BUF_ERROR)) {
    // A full row that coincides with the stream end is still delivered below; only later calls get
    // fill rows.
    EndInflate();
    m_EndOfData = 1;
  }
  if (got == 0) {
    ++m_RowsDelivered;
    return FillRow();
  }
  if (got < m_DecRowLength) {
    // The predictor works on a complete row, so the missing tail needs defined bytes first.
    std::memset(m_CurRow + got, 0xFF, m_DecRowLength - got);
    m_EndedEarly = true;
  }
  if (UndoPredictor() < 0) {
    EndInflate();
    m_EndOfData = 1;
    FillRow();
  } else if (got < m_DecRowLength) {
    // A PNG row starts with a tag byte that is not pixel data: 41 bytes received give 40 valid
    // ones. Zero was handled above, so the subtraction cannot wrap.
    const std::uint32_t valid = m_Predictor > 2 ? got - 1 : got;
    if (valid < m_RowLength) std::memset(m_CurRow + valid, 0xFF, m_RowLength - valid);
  }
  ++m_RowsDelivered;
  return m_CurRow;
}

bool CFlateScanline::DecodeWhole(CComprStream& source, CComprStream& target, std::uint32_t size) {
  // One byte of slack, plus a tag byte per whole predictor row: size 1000 with 100-byte rows asks
  // for 1011.
  std::uint64_t want = static_cast<std::uint64_t>(size) + 1;
  std::uint32_t rowLength = 0;
  if (m_Params && PredictorRowLength(m_Params->BitsPerComponent, m_Params->Colors,
                                     m_Params->Columns, rowLength))
    want += size / rowLength;
  const TStreamBytes in = StreamBytes(source);
  const std::uint32_t room = CapWholeSize(want, in.Size, kFlateMaxRatio);
  std::uint8_t* out = ReserveWholeTarget(target, room);
  EndInflate();
  m_Zip = z_stream{};
  m_Zip.next_in = const_cast<Bytef*>(in.Data);
  m_Zip.avail_in = in.Size;
  int r = inflateInit(&m_Zip);
  if (r == Z_MEM_ERROR) throw CDrvException(E_OUT_OF_MEMORY);
  if (r != Z_OK) return false;
  m_Zip.next_out = out;
  m_Zip.avail_out = room;
  r = inflate(&m_Zip, Z_SYNC_FLUSH);
  const std::uint32_t got = room - m_Zip.avail_out;
  inflateEnd(&m_Zip);
  if (r == Z_MEM_ERROR) throw CDrvException(E_OUT_OF_MEMORY);
  // Damaged data is refused outright, whereas input that merely stops early keeps what was
  // inflated.
  if (r == Z_DATA_ERROR || r == Z_NEED_DICT) {
    std::memset(out, 0xFF, room);
    return false;
  }
  if (room - got > 20) m_EndOfData = 1;
  // Signed, because a negative count reports that the predictor failed.
  std::int32_t n = static_cast<std::int32_t>(got);
  if (m_Params && m_Params->Predictor > 1)
    n = UndoPredictorWhole(out, got, m_Params->Predictor, m_Params->BitsPerComponent,
                           m_Params->Colors, m_Params->Columns);
  if (n < 0) {
    m_EndOfData = 1;
    return false;
  }
  // The room held the predictor's tag bytes and one byte of slack: what
  // remains of the rows may still be longer than the image.
  target.SetSize(static_cast<std::uint32_t>(n) < size ? static_cast<std::uint32_t>(n) : size);
  return true;
}

} // namespace CLR
} // namespace DOCDRV
