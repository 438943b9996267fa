#pragma once

#include <cstdint>

namespace DOCDRV {

class CBaseDecodeParams;
class CComprStream;

namespace CLR {

// Colour model of the rows the image reader builds (the decoders only keep it).
enum TScanlineTarget : std::int32_t {
  stRGB = 0,
  stCMYK = 1,
  stGray = 2,
};

// The pair of row buffers that every decoder of one image reader shares, and
// their common capacity in bytes. The reader owns it; the decoders grow the
// buffers with std::realloc, so the owner releases them with std::free (the
// destructor does it).
struct TScanlineRows {
  TScanlineRows() = default;
  TScanlineRows(const TScanlineRows&) = delete;
  TScanlineRows& operator=(const TScanlineRows&) = delete;
  ~TScanlineRows();

  std::uint8_t* Buffers[2] = {nullptr, nullptr};
  std::uint32_t Capacity = 0;
};

// Delivers the data of one image stream row by row to the image reader, so
// that a large image never exists decoded in full unless its filter forces
// it. One decoder per filter kind; a decoder is restarted by Start for every
// stream it reads.
//
// Calling order: SetDecodeParams, then NeedsWholeStream; when that is true
// DecodeWhole into a buffer that the raw decoder then reads, otherwise
// Start; then OutBitsPerComponent, OutComponents, Width/Height,
// ZeroBitValue, and NextRow once per row.
//
// Bad data never fails a row: it sets the end flag, and the rest of that row
// and every later row are fill rows (0xFF). Only Start and DecodeWhole report
// failure (false); allocation failures throw CDrvException(E_OUT_OF_MEMORY).
class IScanlineDecoder {
 public:
  // rowBuffers points at the two shared row buffers, rowCapacity at their
  // common capacity; both belong to the caller and must outlive the decoder.
  IScanlineDecoder(std::uint8_t** rowBuffers, std::uint32_t* rowCapacity) noexcept
      : m_RowCapacity(rowCapacity), m_RowBuffers(rowBuffers) {}
  explicit IScanlineDecoder(TScanlineRows& rows) noexcept
      : IScanlineDecoder(rows.Buffers, &rows.Capacity) {}
  IScanlineDecoder(const IScanlineDecoder&) = delete;
  IScanlineDecoder& operator=(const IScanlineDecoder&) = delete;
  virtual ~IScanlineDecoder() = default;

  // True when the decoder can deliver rows of this length instead of its
  // own (a soft mask whose data has more components than its dictionary).
  virtual bool AcceptRowLength(std::uint32_t length);
  // True when the rows cannot be decoded one by one (a predictor whose row
  // layout differs from the image's).
  virtual bool NeedsWholeStream(std::uint32_t rowBytes);
  // The next row: a pointer into the shared row buffers or into the data,
  // valid until the next call. Never null once Start succeeded.
  virtual std::uint8_t* NextRow() = 0;
  // Decodes the whole source into target (emptied first), at most size
  // bytes of image data; false on failure.
  virtual bool DecodeWhole(CComprStream& source, CComprStream& target, std::uint32_t size);
  // The byte a 0 bit of a 1-bit row stands for (0x00 black, 0xFF white).
  virtual std::uint8_t ZeroBitValue();
  // Bits per component of the delivered rows; 0 = as the image dictionary says.
  virtual std::int32_t OutBitsPerComponent() = 0;
  // Components of the delivered rows; 0 = as the image dictionary says.
  virtual std::int32_t OutComponents();
  // Prepares the decoding of a stream; false when the data cannot be read
  // at all. rowBytes: the packed row length the reader expects.
  virtual bool Start(CComprStream& stream, std::uint32_t width, std::uint32_t height,
                     std::uint32_t rowBytes, std::int32_t target, std::uint32_t destWidth,
                     std::uint32_t destHeight) = 0;
  // The filter's parameter object (not owned; may be null).
  virtual void SetDecodeParams(CBaseDecodeParams* params) = 0;
  virtual bool HasMoreRows();

  // Size of the image the decoder delivers (a decoder may change it while
  // starting: JPEG by DCT scaling, JPEG 2000 by its own header).
  std::uint32_t Width() const { return m_Width; }
  std::uint32_t Height() const { return m_Height; }
  std::uint32_t RowLength() const { return m_RowLength; }
  std::uint32_t RowsDelivered() const { return m_RowsDelivered; }
  bool AtEnd() const { return m_EndOfData != 0; }
  // True when some row was padded because the data ended before it (a
  // stream cut short or a data error).
  bool EndedEarly() const { return m_EndedEarly; }

  // Resets the per-stream state; every Start begins with it.
  void Init(std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes, std::int32_t target,
            std::uint32_t destWidth, std::uint32_t destHeight);
  // Grows both row buffers to length bytes (throws E_OUT_OF_MEMORY) and
  // selects buffer 0 as current, buffer 1 as previous.
  void ReserveRows(std::uint32_t length);
  // Takes the predictor, its sample layout and the decoder row length from
  // Flate/LZW parameters (null or other kinds: no predictor).
  void SetPredictor(const CBaseDecodeParams* params);
  // Undoes the predictor over the current row; 0 or a negative engine code.
  std::int32_t UndoPredictor();
  std::int32_t UndoTIFFPredictor();
  std::int32_t UndoPNGNone();
  std::int32_t UndoPNGSub();
  std::int32_t UndoPNGUp();
  std::int32_t UndoPNGAverage();
  std::int32_t UndoPNGPaeth();

 protected:
  // Makes row n's buffer current and the other one previous.
  void SelectRowBuffers(std::uint32_t row);
  // Fills the first count bytes of the current row with value (clamped to
  // the capacity) and returns the row.
  std::uint8_t* FillRow(std::uint8_t value, std::uint32_t count);
  // A fill row of the image row length: the rest of a failed image.
  std::uint8_t* FillRow() {
    m_EndedEarly = true;
    return FillRow(0xFF, m_RowLength);
  }

  std::int32_t m_PredBitsPerComponent = 0;
  std::int32_t m_PredColors = 0;
  std::uint8_t* m_CurRow = nullptr;
  std::uint32_t m_DestHeight = 0;
  std::int32_t m_Target = stGray;
  std::uint32_t m_DestWidth = 0;
  std::uint8_t m_EndOfData = 0;
  bool m_EndedEarly = false;
  std::uint32_t m_DecRowLength = 0; // bytes of one decoded row, PNG filter byte included
  std::uint32_t* m_RowCapacity;
  std::uint32_t m_BytesPerPixel = 0;
  std::uint32_t m_RowsDelivered = 0;
  std::int32_t m_Predictor = 1;
  std::uint8_t* m_PrevRow = nullptr;
  std::uint8_t** m_RowBuffers;
  std::uint32_t m_RowLength = 0; // bytes of a row as the image reader expects it
  std::uint32_t m_Height = 0;
  std::uint32_t m_Width = 0;
};

// Creates the row decoder for a filter code of the stream's chain (dfNone
// for unfiltered or already decoded data). Null for filters without a row
// decoder (the caller reports them as disabled image formats); throws
// E_OUT_OF_MEMORY when the decoder cannot be allocated. The caller owns the
// result.
IScanlineDecoder* CreateScanlineDecoder(std::uint32_t filterCode, std::uint8_t** rowBuffers,
                                        std::uint32_t* rowCapacity);
inline IScanlineDecoder* CreateScanlineDecoder(std::uint32_t filterCode, TScanlineRows& rows) {
  return CreateScanlineDecoder(filterCode, rows.Buffers, &rows.Capacity);
}

} // namespace CLR
} // namespace DOCDRV
