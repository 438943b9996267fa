#pragma once

#include <cstdint>

namespace DOCDRV {

class CStreamObj;

// Filter codes of a stream's filter chain (dfNone to dfRunLengthDecode are
// the host constants 0 to 9).
enum TDecodeFilter : std::uint32_t {
  dfNone = 0, // placeholder left by decoders, removed by RemoveNullFilters
  dfASCII85Decode = 1,
  dfASCIIHexDecode = 2,
  dfCCITTFaxDecode = 3,
  dfDCTDecode = 4,
  dfFlateDecode = 5,
  dfJBIG2Decode = 6,
  dfJPXDecode = 7,
  dfLZWDecode = 8,
  dfRunLengthDecode = 9,
  dfCrypt = 10, // the document's standard crypt filter
  dfNamed = 11, // a filter the engine cannot decode, kept by name
};

// Decode parameters of one filter entry.
class CBaseDecodeParams {
 public:
  enum TKind : std::int32_t { kFlate = 1, kCCITT = 2, kDCT = 3, kJBIG2 = 4 };
  explicit CBaseDecodeParams(std::int32_t kind) : Kind(kind) {}
  CBaseDecodeParams(const CBaseDecodeParams&) = delete;
  CBaseDecodeParams& operator=(const CBaseDecodeParams&) = delete;
  virtual ~CBaseDecodeParams() = default;
  std::int32_t Kind;
};

// Flate and LZW parameters.
class CFlateDecodeParams : public CBaseDecodeParams {
 public:
  CFlateDecodeParams() : CBaseDecodeParams(kFlate) {}
  std::int32_t BitsPerComponent = 8;
  std::int32_t Colors = 1;
  std::int32_t Columns = 1;
  std::int32_t EarlyChange = 1;
  std::int32_t Predictor = 1;
};

class CCCITTDecodeParams : public CBaseDecodeParams {
 public:
  CCCITTDecodeParams() : CBaseDecodeParams(kCCITT) {}
  std::int32_t Columns = 1728;
  std::int32_t DamagedRowsBeforeError = 0;
  std::uint8_t BlackIs1 = 0;
  std::uint8_t EncodedByteAlign = 0;
  std::uint8_t EndOfBlock = 1;
  std::uint8_t EndOfLine = 0;
  std::int32_t K = 0;
  std::int32_t Rows = 0;
};

class CDCTDecodeParams : public CBaseDecodeParams {
 public:
  CDCTDecodeParams() : CBaseDecodeParams(kDCT) {}
  std::int32_t ColorTransform = 1;
};

// A decoded JBIG2 global segment; the JBIG2 decoder derives its segments.
class IJBIG2Segment {
 public:
  virtual ~IJBIG2Segment() = default;
};

class CJBIG2DecodeParams : public CBaseDecodeParams {
 public:
  CJBIG2DecodeParams() : CBaseDecodeParams(kJBIG2) {}
  ~CJBIG2DecodeParams() override;
  // Takes ownership of a decoded global segment.
  void AddSegment(IJBIG2Segment* segment);

  CStreamObj* Globals = nullptr; // the /JBIG2Globals stream, not owned
  std::int32_t NumSegments = 0;
  IJBIG2Segment** Segments = nullptr; // owned
};

} // namespace DOCDRV
