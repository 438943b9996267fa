#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <zlib.h>

#include "image/byte_source.h"
#include "image/ccitt_decoder.h"
#include "image/drv_scanline_decoder.h"
#include "image/jpeg_glue.h"

namespace DOCDRV {

class CFlateDecodeParams;
class CJBIG2DecodeParams;
class CJB2Decoder;

namespace CLR {

// Unfiltered data, or data decoded whole beforehand: rows are handed out as
// pointers into the stream's buffer without copying.
class CRawScanline : public IScanlineDecoder {
 public:
  using IScanlineDecoder::IScanlineDecoder;
  std::uint8_t* NextRow() override;
  std::int32_t OutBitsPerComponent() override { return 0; }
  bool Start(CComprStream& stream, std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
             std::int32_t target, std::uint32_t destWidth, std::uint32_t destHeight) override;
  void SetDecodeParams(CBaseDecodeParams*) override {}

 private:
  const std::uint8_t* m_Data = nullptr;
  std::uint32_t m_RowsAvailable = 0;
  std::int64_t m_FirstRowOffset = 0;
  std::int64_t m_Stride = 0;
};

// RunLengthDecode.
class CRLScanline : public IScanlineDecoder {
 public:
  using IScanlineDecoder::IScanlineDecoder;
  std::uint8_t* NextRow() override;
  bool DecodeWhole(CComprStream& source, CComprStream& target, std::uint32_t size) override;
  std::int32_t OutBitsPerComponent() override { return 0; }
  bool Start(CComprStream& stream, std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
             std::int32_t target, std::uint32_t destWidth, std::uint32_t destHeight) override;
  void SetDecodeParams(CBaseDecodeParams*) override {}

 private:
  // Decodes runs into out[0, n); returns the count written (n unless the
  // data ended; the end flag tells whether an end marker or a cut run did).
  std::uint32_t DecodeRuns(std::uint8_t* out, std::uint32_t n);

  const std::uint8_t* m_In = nullptr;
  const std::uint8_t* m_InEnd = nullptr;
  std::uint8_t m_PendingByte = 0;
  std::uint32_t m_PendingCount = 0;
  bool m_PendingLiteral = false;
};

// LZWDecode, with TIFF and PNG predictors undone row by row.
class CLZWScanline : public IScanlineDecoder {
 public:
  using IScanlineDecoder::IScanlineDecoder;
  bool NeedsWholeStream(std::uint32_t rowBytes) override;
  std::uint8_t* NextRow() override;
  bool DecodeWhole(CComprStream& source, CComprStream& target, std::uint32_t size) override;
  std::int32_t OutBitsPerComponent() override { return 0; }
  bool Start(CComprStream& stream, std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
             std::int32_t target, std::uint32_t destWidth, std::uint32_t destHeight) override;
  void SetDecodeParams(CBaseDecodeParams* params) override;

 private:
  static constexpr std::uint32_t kMaxCodes = 4097;
  static constexpr std::uint32_t kStackSize = 8196;

  void ResetTable();
  // Reads the next code; -1 when the input is used up.
  std::int32_t ReadCode();
  // Decodes into out[0, n) from the pending string on; returns the count
  // written (less than n when the data ended).
  std::uint32_t DecodeInto(std::uint8_t* out, std::uint32_t n);

  std::uint32_t m_BitCount = 0;
  std::uint32_t m_BitBuffer = 0;
  const std::uint8_t* m_In = nullptr;
  const std::uint8_t* m_InEnd = nullptr;
  std::uint32_t m_CodeWidth = 9;
  std::int32_t m_EarlyChange = 1;
  std::uint32_t m_NextCode = 258;
  std::int32_t m_PrevCode = -1;
  std::uint8_t m_PrevFirstByte = 0;
  bool m_DataEnded = false;
  std::uint16_t m_Prefix[kMaxCodes] = {};
  std::uint8_t m_Suffix[kMaxCodes] = {};
  std::uint8_t m_Stack[kStackSize] = {};
  std::uint32_t m_StackTop = 0; // bytes of the current string not yet delivered
  CFlateDecodeParams* m_Params = nullptr;
};

// FlateDecode through zlib, one inflate call per row, with TIFF and PNG
// predictors undone row by row.
class CFlateScanline : public IScanlineDecoder {
 public:
  using IScanlineDecoder::IScanlineDecoder;
  ~CFlateScanline() override;
  bool NeedsWholeStream(std::uint32_t rowBytes) override;
  std::uint8_t* NextRow() override;
  bool DecodeWhole(CComprStream& source, CComprStream& target, std::uint32_t size) override;
  std::int32_t OutBitsPerComponent() override { return 0; }
  bool Start(CComprStream& stream, std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
             std::int32_t target, std::uint32_t destWidth, std::uint32_t destHeight) override;
  void SetDecodeParams(CBaseDecodeParams* params) override;

 private:
  void EndInflate();

  bool m_InflateActive = false;
  CFlateDecodeParams* m_Params = nullptr;
  z_stream m_Zip = {};
};

// DCTDecode through libjpeg with the fast integer DCT; large images drawn
// small are decoded at 1/2, 1/4 or 1/8 of their size.
class CJPEGScanline : public IScanlineDecoder {
 public:
  using IScanlineDecoder::IScanlineDecoder;
  ~CJPEGScanline() override;
  bool AcceptRowLength(std::uint32_t length) override { return length == m_RowLength; }
  std::uint8_t* NextRow() override;
  std::int32_t OutBitsPerComponent() override { return 8; }
  std::int32_t OutComponents() override { return m_OutComponents; }
  bool Start(CComprStream& stream, std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
             std::int32_t target, std::uint32_t destWidth, std::uint32_t destHeight) override;
  void SetDecodeParams(CBaseDecodeParams* params) override { m_Params = params; }

 private:
  bool m_Created = false;
  jpeg_decompress_struct m_Info = {};
  JpegErrorJump m_Error = {};
  jpeg_progress_mgr m_Progress = {};
  CByteSource m_Source{nullptr, 0};
  std::int32_t m_OutComponents = 0;
  CBaseDecodeParams* m_Params = nullptr;
  bool m_DataCut = false; // the library met the end of the data while reading rows
};

// JPXDecode through the engine's JPEG 2000 decoder: the image is decoded
// whole at the start and rows are handed out as pointers into its pixels.
class CJPXScanline : public IScanlineDecoder {
 public:
  using IScanlineDecoder::IScanlineDecoder;
  ~CJPXScanline() override;
  bool AcceptRowLength(std::uint32_t length) override;
  std::uint8_t* NextRow() override;
  std::int32_t OutBitsPerComponent() override { return m_BitsPerComponent; }
  std::int32_t OutComponents() override { return m_Components; }
  bool Start(CComprStream& stream, std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
             std::int32_t target, std::uint32_t destWidth, std::uint32_t destHeight) override;
  void SetDecodeParams(CBaseDecodeParams*) override {}

 private:
  void FreePixels();

  std::int32_t m_BitsPerComponent = 8;
  std::uint8_t* m_Pixels = nullptr;
  std::uint32_t m_PixelSize = 0;
  std::int32_t m_Components = 0;
  std::int64_t m_FirstRowOffset = 0;
  std::int64_t m_Stride = 0;
};

// CCITTFaxDecode: one fax line per row through the engine's line decoder.
// Rows hold the line as packed bits, white 1 and black 0; ZeroBitValue
// tells the reader what a 0 bit shows (BlackIs1 swaps the two).
class CCCITTFaxScanline : public IScanlineDecoder, public CCCITTFaxSlDecoder {
 public:
  CCCITTFaxScanline(std::uint8_t** rowBuffers, std::uint32_t* rowCapacity) noexcept
      : IScanlineDecoder(rowBuffers, rowCapacity) {}
  std::uint8_t* NextRow() override;
  std::uint8_t ZeroBitValue() override { return static_cast<std::uint8_t>(~m_Fill); }
  std::int32_t OutBitsPerComponent() override { return 0; }
  bool Start(CComprStream& stream, std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
             std::int32_t target, std::uint32_t destWidth, std::uint32_t destHeight) override;
  void SetDecodeParams(CBaseDecodeParams* params) override;

 private:
  CCCITTDecodeParams* m_Params = nullptr;
  std::uint32_t m_Rows = 0;    // lines the parameters promise (at most the height)
  std::int32_t m_Columns = 0;  // pixels of a coded line
  std::uint8_t m_Fill = 0xFF;  // a byte of white pixels as the reader shows them
};

// JBIG2Decode: the page is decoded at the start (with the globals of the
// decode parameters), then handed out row by row; 1 bits are black.
class CJBIG2Scanline : public IScanlineDecoder {
 public:
  CJBIG2Scanline(std::uint8_t** rowBuffers, std::uint32_t* rowCapacity);
  ~CJBIG2Scanline() override;
  std::uint8_t* NextRow() override;
  std::uint8_t ZeroBitValue() override { return 0xFF; }
  std::int32_t OutBitsPerComponent() override { return 0; }
  bool Start(CComprStream& stream, std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
             std::int32_t target, std::uint32_t destWidth, std::uint32_t destHeight) override;
  void SetDecodeParams(CBaseDecodeParams* params) override;
  // The reader's abort flag (may be null): a long page decode stops on it.
  void SetAbortFlag(const std::atomic<std::int32_t>* abort) noexcept { m_Abort = abort; }

 private:
  std::unique_ptr<CJB2Decoder> m_Decoder;
  const std::atomic<std::int32_t>* m_Abort = nullptr;
  CJBIG2DecodeParams* m_Params = nullptr;
};

} // namespace CLR
} // namespace DOCDRV
