/*
 * Holds the per-stream state and row helpers that the decoders of all filters inherit, and creates
 * the decoder for a filter code. Init resets the state, so it must run before SetPredictor, whose
 * row length and predictor it would otherwise wipe out. ReserveRows then provides two buffers
 * shared by the decoders of one reader, and SelectRowBuffers swaps them from row to row so that
 * the previous row stays available. UndoPredictor works in place on the current row and reports
 * problems as codes, while failed allocations throw.
 */
#include "image/drv_scanline_decoder.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/drv_decode_params.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream_errors.h"
#include "image/drv_scanline_decoders.h"
#include "image/drv_scanline_predictor.h"

namespace DOCDRV {
namespace CLR {

TScanlineRows::~TScanlineRows() {
  std::free(Buffers[0]);
  std::free(Buffers[1]);
}

// These defaults suit a decoder that works row by row and takes its layout from the image
// dictionary; others override what differs.
bool IScanlineDecoder::AcceptRowLength(std::uint32_t) { return false; }
bool IScanlineDecoder::NeedsWholeStream(std::uint32_t) { return false; }
bool IScanlineDecoder::DecodeWhole(CComprStream&, CComprStream&, std::uint32_t) { return false; }
std::uint8_t IScanlineDecoder::ZeroBitValue() { return 0x00; }
std::int32_t IScanlineDecoder::OutComponents() { return 0; }
// Compares counted rows only. A decoder that does not count its fill rows, such as the fax
// decoder, keeps this true after its data ended, so a loop also needs the height as its bound.
bool IScanlineDecoder::HasMoreRows() { return m_RowsDelivered != m_Height; }

void IScanlineDecoder::Init(std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
                            std::int32_t target, std::uint32_t destWidth,
                            std::uint32_t destHeight) {
  m_PredBitsPerComponent = 0;
  m_PredColors = 0;
  m_BytesPerPixel = 0;
  m_Predictor = 1;
  m_EndOfData = 0;
  m_EndedEarly = false;
  m_RowsDelivered = 0;
  m_Width = width;
  m_Height = height;
  m_RowLength = rowBytes;
  // Equal to the image row until SetPredictor finds a predictor with a layout of its own.
  m_DecRowLength = rowBytes;
  m_Target = target;
  m_DestWidth = destWidth;
  m_DestHeight = destHeight;
  // Another decoder of the same reader may have moved the shared buffers:
  // rows are selected again once this stream reserves them.
  m_CurRow = nullptr;
  m_PrevRow = nullptr;
}

void IScanlineDecoder::ReserveRows(std::uint32_t length) {
  // At least one byte, so that the buffers are never null afterwards.
  if (length == 0) length = 1;
  if (*m_RowCapacity < length) {
    // Each grown pointer is stored at once and the capacity only after both succeeded. If the
    // second realloc fails, the old capacity is still true for both buffers.
    for (int i = 0; i < 2; ++i) {
      void* p = std::realloc(m_RowBuffers[i], length);
      if (!p) throw CDrvException(E_OUT_OF_MEMORY);
      m_RowBuffers[i] = static_cast<std::uint8_t*>(p);
    }
    *m_RowCapacity = length;
  }
  m_CurRow = m_RowBuffers[0];
  m_PrevRow = m_RowBuffers[1];
}

void IScanlineDecoder::SelectRowBuffers(std::uint32_t row) {
  // Row 5 uses buffer 1 and finds row 4 in buffer 0. This holds only when rows are selected in
  // sequence.
  m_CurRow = m_RowBuffers[row & 1];
  m_PrevRow = m_RowBuffers[(row & 1) ^ 1];
}

std::uint8_t* IScanlineDecoder::FillRow(std::uint8_t value, std::uint32_t count) {
  if (!m_CurRow) {
    // A row asked for after a failed start: a fill row all the same.
    ReserveRows(count > m_RowLength ? count : m_RowLength);
  }
  // A current row may have been reserved for a shorter length than is asked for now.
  if (count > *m_RowCapacity) count = *m_RowCapacity;
  std::memset(m_CurRow, value, count);
  return m_CurRow;
}

void IScanlineDecoder::SetPredictor(const CBaseDecodeParams* params) {
  m_Predictor = 1;
  if (!params || params->Kind != CBaseDecodeParams::kFlate) return;
  const CFlateDecodeParams& p = static_cast<const CFlateDecodeParams&>(*params);
  // Incomplete parameters, or predictor 1, leave the data as it was decoded.
  if (p.Colors == 0 || p.Columns == 0 || p.Predictor == 1) return;
  std::uint32_t rowLength = 0;
  if (!PredictorRowLength(p.BitsPerComponent, p.Colors, p.Columns, rowLength)) {
    // A layout that cannot describe a row: every row fails the predictor.
    m_Predictor = 0;
    return;
  }
  m_PredBitsPerComponent = p.BitsPerComponent;
  m_PredColors = p.Colors;
  m_Predictor = p.Predictor;
  // Rounded up to whole bytes: 8-bit RGB gives 3, and 1-bit gray gives 1 rather than 0.
  m_BytesPerPixel = (static_cast<std::uint32_t>(p.BitsPerComponent * p.Colors) + 7) >> 3;
  // PNG predictors put a filter byte before each row, so a 300-byte row is decoded as 301 bytes;
  // the TIFF predictor, 2, has none.
  m_DecRowLength = rowLength + (p.Predictor > 2 ? 1u : 0u);
}

std::int32_t IScanlineDecoder::UndoPredictor() {
  switch (m_Predictor) {
    case 1:
      return 0;
    case 2:
      return UndoTIFFPredictor();
    // Which of the values 10 to 15 was declared makes no difference: the first byte of the row
    // picks the filter, row by row.
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      // Guards the read of the filter byte and the subtraction of 1 below, which would wrap for an
      // empty row.
      if (m_DecRowLength == 0) return ERR_DECOMPRESS_STREAM;
      switch (m_CurRow[0]) {
        case 0:
          return UndoPNGNone();
        case 1:
          return UndoPNGSub();
        case 2:
          return UndoPNGUp();
        case 3:
          return UndoPNGAverage();
        case 4:
          return UndoPNGPaeth();
        default:
          return ERR_INVALID_STREAM_VALUES;
      }
    default:
      return ERR_DECOMPRESS_STREAM;
  }
}

std::int32_t IScanlineDecoder::UndoTIFFPredictor() {
  return UndoTIFFRow(m_CurRow, m_DecRowLength, m_PredBitsPerComponent, m_PredColors);
}

std::int32_t IScanlineDecoder::UndoPNGNone() {
  // Moves the samples over the filter byte so that the row starts at its first sample; the ranges
  // overlap, hence memmove.
  std::memmove(m_CurRow, m_CurRow + 1, m_DecRowLength - 1);
  return 0;
}

std::int32_t IScanlineDecoder::UndoPNGSub() {
  // The first argument is the PNG filter type, and the length leaves out the filter byte. The
  // three filters below follow the same pattern.
  UndoPNGRow(1, m_CurRow, m_PrevRow, m_DecRowLength - 1, m_BytesPerPixel);
  return 0;
}

std::int32_t IScanlineDecoder::UndoPNGUp() {
  UndoPNGRow(2, m_CurRow, m_PrevRow, m_DecRowLength - 1, m_BytesPerPixel);
  return 0;
}

std::int32_t IScanlineDecoder::UndoPNGAverage() {
  UndoPNGRow(3, m_CurRow, m_PrevRow, m_DecRowLength - 1, m_BytesPerPixel);
  return 0;
}

std::int32_t IScanlineDecoder::UndoPNGPaeth() {
  UndoPNGRow(4, m_CurRow, m_PrevRow, m_DecRowLength - 1, m_BytesPerPixel);
  return 0;
}

namespace {

template <class T>
IScanlineDecoder* MakeDecoder(std::uint8_t** rowBuffers, std::uint32_t* rowCapacity) {
  // The non-throwing form lets a failed allocation surface as CDrvException like the others here,
  // not as std::bad_alloc.
  IScanlineDecoder* d = new (std::nothrow) T(rowBuffers, rowCapacity);
  if (!d) throw CDrvException(E_OUT_OF_MEMORY);
  return d;
}

} // namespace

IScanlineDecoder* CreateScanlineDecoder(std::uint32_t filterCode, std::uint8_t** rowBuffers,
                                        std::uint32_t* rowCapacity) {
  // The decoders made for one reader get the same buffers, so a row of one may be overwritten once
  // another starts delivering.
  switch (filterCode) {
    case dfNone:
      return MakeDecoder<CRawScanline>(rowBuffers, rowCapacity);
    case dfRunLengthDecode:
      return MakeDecoder<CRLScanline>(rowBuffers, rowCapacity);
    case dfLZWDecode:
      return MakeDecoder<CLZWScanline>(rowBuffers, rowCapacity);
    case dfFlateDecode:
      return MakeDecoder<CFlateScanline>(rowBuffers, rowCapacity);
    case dfDCTDecode:
      return MakeDecoder<CJPEGScanline>(rowBuffers, rowCapacity);
    case dfCCITTFaxDecode:
      return MakeDecoder<CCCITTFaxScanline>(rowBuffers, rowCapacity);
    case dfJPXDecode:
      return MakeDecoder<CJPXScanline>(rowBuffers, rowCapacity);
    case dfJBIG2Decode:
      return MakeDecoder<CJBIG2Scanline>(rowBuffers, rowCapacity);
    default:
      return nullptr;
  }
}

} // namespace CLR
} // namespace DOCDRV
