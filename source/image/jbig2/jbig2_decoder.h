// The JBIG2 decoder: reads the segments of embedded JBIG2 data (optionally
// after a globals stream) or of a JBIG2 file, and decodes one page into a
// one-bit page buffer (1 = black, most significant bit first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/ccitt_decoder.h"
#include "image/jbig2/jbig2_arith.h"
#include "image/jbig2/jbig2_bitmap.h"

namespace DOCDRV {

class CErrLog;

struct TJB2SegHeader {
  std::uint32_t Number = 0;
  std::uint8_t Flags = 0;
  std::uint32_t ReferredCount = 0;
  std::vector<std::uint32_t> Referred;
  std::uint32_t PageAssociation = 0;
  std::int32_t DataLength = 0;  // -1: unknown
  std::int32_t Type() const { return Flags & 0x3F; }
};

// Decoded segments that later segments refer to (owned).
class CJB2SegmentList {
 public:
  CJB2SegmentList() = default;
  CJB2SegmentList(const CJB2SegmentList&) = delete;
  CJB2SegmentList& operator=(const CJB2SegmentList&) = delete;
  const CJB2Segment* Find(std::uint32_t number) const;
  void Add(std::unique_ptr<CJB2Segment> segment) { m_Segments.push_back(std::move(segment)); }
  // Deletes the segment of that number; false when there is none.
  bool Remove(std::uint32_t number);
  std::size_t Count() const { return m_Segments.size(); }
  void Clear() { m_Segments.clear(); }
  void Swap(CJB2SegmentList& other) { m_Segments.swap(other.m_Segments); }

 private:
  std::vector<std::unique_ptr<CJB2Segment>> m_Segments;
};

// The region segment information field that opens every region segment.
struct TJB2RegionInfo {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Operator = 0;
};

class CJB2Decoder {
 public:
  // log and abort (non-zero stops decoding) belong to the caller; both may be null.
  CJB2Decoder(CErrLog* log, const std::int32_t* abort);
  ~CJB2Decoder();
  CJB2Decoder(const CJB2Decoder&) = delete;
  CJB2Decoder& operator=(const CJB2Decoder&) = delete;

  // Decodes globals data on its own; the segments it defines are moved into
  // list (which the caller keeps for every image that shares them).
  void DecodeGlobals(const std::uint8_t* data, std::size_t size, CJB2SegmentList& list);
  // Binds the decoded globals (not owned; may be null) and the page data.
  void Open(const std::uint8_t* data, std::size_t size, const CJB2SegmentList* globals);
  // Runs the segment loop until the page ends, a stripe pauses it, the data
  // ends or a segment fails (then the failure is logged and decoding stops).
  void DecodeSegments();
  // Decodes the page into a buffer of the given size.
  void DecodePage(std::int32_t width, std::int32_t height);
  // The next page row (stride bytes) or null.
  const std::uint8_t* NextRow();
  // Hands the page buffer to the caller (malloc'd): bytes = stride * height.
  std::uint8_t* DetachPage(std::size_t& bytes);

  const CJB2Bitmap& Page() const { return m_Page; }
  bool Failed() const { return m_Failed; }
  std::int32_t FailureCode() const { return m_FailureCode; }
  std::int32_t XResolution() const { return m_XRes; }
  std::int32_t YResolution() const { return m_YRes; }

  // --- used by the segment decoders ----------------------------------------
  const CJB2Segment* FindSegment(std::uint32_t number) const;
  void ReadBytes(void* destination, std::size_t n);
  std::uint32_t ReadU32();
  std::uint16_t ReadU16();
  std::uint8_t ReadU8();
  bool Aborted() const { return m_Abort && *m_Abort != 0; }

 private:
  void SetInput(const std::uint8_t* data, std::size_t size);
  void ReadFileHeader();
  bool ReadSegmentHeader();
  void DecodeSegmentData(const TJB2SegHeader& header);
  void ReadPageInfo();
  void ReadEndOfStripe();
  void GrowPage(std::int64_t rows);
  void ReadExtension();
  void Log(const char* message, std::int32_t line);
  void LogFailure(std::int32_t code);
  TJB2RegionInfo ReadRegionInfo();
  void PlaceRegion(std::unique_ptr<CJB2Bitmap> bitmap, const TJB2SegHeader& header, const TJB2RegionInfo& info,
                   bool immediate, bool stripeRelative);

  // Generic and refinement regions.
  void ReadGenericRegion(const TJB2SegHeader& header, bool immediate);
  void ReadRefinementRegion(const TJB2SegHeader& header, bool immediate);

 public:
  std::unique_ptr<CJB2Bitmap> DecodeGenericRegion(bool mmr, std::int32_t dataLength, std::int32_t width,
                                                  std::int32_t height, std::int32_t templ, bool tpgdon,
                                                  bool useSkip, const CJB2Bitmap* skip, const std::int32_t* at);
  std::unique_ptr<CJB2Bitmap> DecodeRefinement(std::int32_t width, std::int32_t height, std::int32_t templ,
                                               bool tpgron, const CJB2Bitmap* reference, std::int32_t dx,
                                               std::int32_t dy, const std::int32_t* at);
  // Sizes the context array and clears it (or copies retained contexts of the same size).
  static void PrepareContexts(std::vector<std::uint8_t>& array, std::size_t size,
                              const std::vector<std::uint8_t>* retained = nullptr);
  void StartArith() { m_Arith.InitDec(m_Pos, m_End); }
  CJB2ArithDecoder& Arith() { return m_Arith; }
  std::vector<std::uint8_t>& GB() { return m_GB; }
  std::vector<std::uint8_t>& GR() { return m_GR; }
  const std::uint8_t* Position() const { return m_Pos; }
  const std::uint8_t* End() const { return m_End; }
  void SetPosition(const std::uint8_t* p) { m_Pos = p < m_End ? p : m_End; }

 private:
  void DecodeGenericArith(CJB2Bitmap& bitmap, std::int32_t templ, bool tpgdon, const CJB2Bitmap* skip,
                          const std::int32_t* at);
  void DecodeMMR(CJB2Bitmap& bitmap, std::int32_t dataLength);

  CErrLog* m_Log;
  const std::int32_t* m_Abort;
  const std::uint8_t* m_Start = nullptr;
  const std::uint8_t* m_Pos = nullptr;
  const std::uint8_t* m_End = nullptr;
  bool m_Failed = false;
  std::int32_t m_FailureCode = 0;
  bool m_Paused = false;
  bool m_PageEnded = false;
  std::int32_t m_StripeOffset = 0;
  std::vector<TJB2SegHeader> m_Headers;
  std::size_t m_NextHeader = 0;
  bool m_ReadingHeaders = true;
  bool m_Sequential = true;
  CJB2SegmentList m_Segments;
  const CJB2SegmentList* m_Globals = nullptr;
  CJB2Bitmap m_Page;
  bool m_CallerSizedPage = false;
  bool m_UnknownHeight = false;  // the page grows with its stripes
  std::uint8_t m_PageFlags = 0;
  std::int32_t m_XRes = 0;
  std::int32_t m_YRes = 0;
  std::uint16_t m_Striping = 0;
  std::int32_t m_RowCounter = 0;
  CJB2ArithDecoder m_Arith;
  std::vector<std::uint8_t> m_GB, m_GR;
  CCCITTFaxSlDecoder m_MMR;
};

} // namespace DOCDRV
