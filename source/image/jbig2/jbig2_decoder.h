// The JBIG2 decoder: reads the segments of embedded JBIG2 data (optionally
// after a globals stream) or of a JBIG2 file, and decodes one page into a
// one-bit page buffer (1 = black, most significant bit first).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/ccitt_decoder.h"
#include "image/jbig2/jbig2_arith.h"
#include "image/jbig2/jbig2_bitmap.h"
#include "image/jbig2/jbig2_huffman.h"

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
  // Hands every segment over (the list is empty afterwards).
  std::vector<std::unique_ptr<CJB2Segment>> TakeAll() { return std::move(m_Segments); }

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

// The integer and symbol-ID contexts of the arithmetic coder.
struct TJB2IntContexts {
  std::vector<std::uint8_t> IADH, IADW, IAEX, IAAI, IADT, IAFS, IADS, IAIT, IARI, IARDW, IARDH, IARDX, IARDY, IAID;
};

// The parameters of one text region decoding (also used for the
// refinement and aggregate symbols of symbol dictionaries).
struct TJB2TextParams {
  std::int32_t SBCOMBOP = 0;
  std::int32_t SBDEFPIXEL = 0;
  std::int32_t SBW = 0, SBH = 0;
  bool SBHUFF = false;
  const TJB2HuffLine* SBHUFFFS = nullptr;
  const TJB2HuffLine* SBHUFFDS = nullptr;
  const TJB2HuffLine* SBHUFFDT = nullptr;
  const TJB2HuffLine* SBHUFFRDW = nullptr;
  const TJB2HuffLine* SBHUFFRDH = nullptr;
  const TJB2HuffLine* SBHUFFRDX = nullptr;
  const TJB2HuffLine* SBHUFFRDY = nullptr;
  const TJB2HuffLine* SBHUFFRSIZE = nullptr;
  std::int32_t LOGSBSTRIPS = 0;
  std::uint32_t SBNUMINSTANCES = 0;
  std::int32_t REFCORNER = 0;  // 0 bottom left, 1 top left, 2 bottom right, 3 top right
  bool SBREFINE = false;
  CJB2Bitmap* const* SBSYMS = nullptr;  // not owned; entries may be null
  std::uint32_t SBNUMSYMS = 0;
  std::int32_t SBSYMCODELEN = 0;
  const TJB2HuffLine* SBSYMCODES = nullptr;  // null: IDs are plain bits
  std::int32_t SBDSOFFSET = 0;
  std::int32_t SBRTEMPLATE = 0;
  bool TRANSPOSED = false;
};

struct TJB2SymDictParams;

class CJB2Decoder {
 public:
  // log and abort (non-zero stops decoding) belong to the caller; both may be null.
  CJB2Decoder(CErrLog* log, const std::atomic<std::int32_t>* abort);
  ~CJB2Decoder();
  CJB2Decoder(const CJB2Decoder&) = delete;
  CJB2Decoder& operator=(const CJB2Decoder&) = delete;

  // Decodes globals data on its own; the segments it defines are moved into
  // list (which the caller keeps for every image that shares them).
  void DecodeGlobals(const std::uint8_t* data, std::size_t size, CJB2SegmentList& list);
  // Binds the decoded globals (not owned; may be null) and the page data.
  void Open(const std::uint8_t* data, std::size_t size, const CJB2SegmentList* globals);
  // The same with globals kept in decode parameters (count segments of this
  // decoder's making, not owned).
  void Open(const std::uint8_t* data, std::size_t size, IJBIG2Segment* const* globals, std::int32_t count);
  // Decodes the page of that number (from 1) instead of the first one;
  // segments of other pages are passed over.
  void SelectPage(std::uint32_t page) { m_WantedPage = page; }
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

  // Symbol dictionaries, text regions and code tables.
  void ReadSymbolDict(const TJB2SegHeader& header);
  void ReadSymbolDictHeader(const TJB2SegHeader& header, TJB2SymDictParams& params);
  void SetupSymbolDict(TJB2SymDictParams& params);
  void ReadTextRegion(const TJB2SegHeader& header, bool immediate);
  void ReadCodeTable(std::uint32_t number);
  void ReadPatternDict(const TJB2SegHeader& header);
  void ReadHalftoneRegion(const TJB2SegHeader& header, bool immediate);
  void ReadSymbolIDTable(std::uint32_t symbols, std::vector<TJB2HuffLine>& table);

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
  std::unique_ptr<CJB2Bitmap> DecodeTextRegion(const TJB2TextParams& params, const std::int32_t* sbrat);
  void ResetIntContexts(std::int32_t symbolCodeLength);
  CJB2HuffReader& Huff() { return m_Huff; }
  // Starts the arithmetic decoder on the next bytes bytes (Huffman-coded refinements).
  std::unique_ptr<CJB2Bitmap> DecodeEmbeddedRefinement(std::uint32_t bytes, std::int32_t width, std::int32_t height,
                                                       std::int32_t templ, const CJB2Bitmap* reference,
                                                       std::int32_t dx, std::int32_t dy, const std::int32_t* at);
  // Context array sizes of the generic (per template) and refinement coders.
  static constexpr std::size_t kGenericContexts[4] = {65536, 8192, 1024, 1024};
  static constexpr std::size_t kRefinementContexts[2] = {8192, 1024};
  // Malformed data: one error for every region decoder.
  [[noreturn]] static void Fail();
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
  const std::atomic<std::int32_t>* m_Abort;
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
  IJBIG2Segment* const* m_SharedGlobals = nullptr;
  std::int32_t m_SharedGlobalCount = 0;
  CJB2Bitmap m_Page;
  bool m_CallerSizedPage = false;
  std::uint32_t m_WantedPage = 0;  // 0: the first page
  bool m_UnknownHeight = false;  // the page grows with its stripes
  std::uint8_t m_PageFlags = 0;
  std::int32_t m_XRes = 0;
  std::int32_t m_YRes = 0;
  std::uint16_t m_Striping = 0;
  std::int32_t m_RowCounter = 0;
  CJB2ArithDecoder m_Arith;
  std::vector<std::uint8_t> m_GB, m_GR;
  CCCITTFaxSlDecoder m_MMR;
  TJB2IntContexts m_IA;
  CJB2HuffReader m_Huff{*this};
};

} // namespace DOCDRV
