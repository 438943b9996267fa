/*
 * Turns JBIG2 data into one page bitmap, segment by segment. Open or DecodeGlobals sets the cursor
 * m_Pos and its limit m_End, then DecodeSegments parses headers and hands data parts to the reader
 * for their type, with m_End narrowed to the part. Finished regions go through PlaceRegion, which
 * draws them on m_Page or stores them in m_Segments for FindSegment. Malformed data throws through
 * Fail, and the segment loop turns that into a recorded failure that stops decoding. The result is
 * taken row by row with NextRow or whole with DetachPage.
 */
#include "image/jbig2/jbig2_decoder.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "image/image_errors.h"

namespace DOCDRV {

namespace {
// The source name of the decoder's error-log entries.
constexpr const char* kSource = "image/drv_jbig2";
// Headers that a stream may declare before its data: far more than any
// real page has, few enough that a hostile stream cannot exhaust memory.
constexpr std::size_t kMaxHeaders = 1u << 20;
constexpr std::uint32_t kMaxReferred = 1u << 16;
} // namespace

void CJB2Decoder::Fail() { throw CDrvException(ImgErr::ReadingImage); }

// --- segment list -------------------------------------------------------------

const CJB2Segment* CJB2SegmentList::Find(std::uint32_t number) const {
  // Search from both ends: references usually name recent or early segments.
  std::size_t lo = 0, hi = m_Segments.size();
  while (lo < hi) {
    if (m_Segments[lo]->Number == number) return m_Segments[lo].get();
    --hi;
    if (m_Segments[hi]->Number == number) return m_Segments[hi].get();
    ++lo;
  }
  return nullptr;
}

bool CJB2SegmentList::Remove(std::uint32_t number) {
  // Scans from the back, so of several segments with one number the last added goes.
  for (std::size_t i = m_Segments.size(); i-- > 0;)
    if (m_Segments[i]->Number == number) {
      m_Segments.erase(m_Segments.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

// --- decoder --------------------------------------------------------------------

CJB2Decoder::CJB2Decoder(CErrLog* log, const std::atomic<std::int32_t>* abort) : m_Log(log), m_Abort(abort) {}

CJB2Decoder::~CJB2Decoder() = default;

void CJB2Decoder::Log(const char* message, std::int32_t line) {
  if (m_Log) m_Log->AddMessage(kSource, line, message, -1, -1);
}

void CJB2Decoder::LogFailure(std::int32_t code) {
  const char* text = "Unknown error code";
  if (code == ImgErr::ReadingImage) text = "Error reading image!";
  else if (code == ImgErr::UnsupportedFormat) text = "Unsupported image format!";
  else if (code == E_OUT_OF_MEMORY) text = "Out of memory!";
  Log(text, __LINE__);
}

void CJB2Decoder::SetInput(const std::uint8_t* data, std::size_t size) {
  m_Start = m_Pos = data;
  // Null data leaves all three pointers null, so the segment loop sees no bytes and ends at once.
  m_End = data ? data + size : data;
  m_RowCounter = 0;
  m_Failed = m_Paused = m_PageEnded = false;
  m_FailureCode = 0;
  m_PageFlags = 0;
  m_Striping = 0;
  m_ReadingHeaders = m_Sequential = true;
  m_NextHeader = 0;
  m_StripeOffset = 0;
  m_UnknownHeight = false;
  // A page allocated by DecodePage outlives a new input; one sized by the stream is dropped so
  // that the next page information allocates afresh. The page chosen with SelectPage is kept as
  // well.
  if (!m_CallerSizedPage) {
    std::free(m_Page.Detach());
  }
  m_Headers.clear();
  m_Segments.Clear();
}

void CJB2Decoder::ReadFileHeader() {
  // Nine bytes are the eight of the file ID plus the flags. Without the ID nothing is consumed,
  // and the data is read as embedded segments in sequential order.
  if (m_End - m_Pos < 9 || m_Pos[0] != 0x97 || m_Pos[1] != 0x4A || m_Pos[2] != 0x42) return;
  m_Pos += 8;
  const std::uint8_t flags = ReadU8();
  m_Sequential = (flags & 1) != 0;
  if (!(flags & 2)) (void)ReadU32();  // the number of pages: only the first is decoded
}

void CJB2Decoder::DecodeGlobals(const std::uint8_t* data, std::size_t size, CJB2SegmentList& list) {
  // Earlier globals are unbound first, so references in this data resolve among its own segments
  // alone.
  m_Globals = nullptr;
  m_SharedGlobals = nullptr;
  m_SharedGlobalCount = 0;
  SetInput(data, size);
  ReadFileHeader();
  DecodeSegments();
  // The swap leaves the list's former contents in m_Segments, and the Clear after it deletes them.
  list.Swap(m_Segments);
  m_Segments.Clear();
}

void CJB2Decoder::Open(const std::uint8_t* data, std::size_t size, const CJB2SegmentList* globals) {
  m_Globals = globals;
  m_SharedGlobals = nullptr;
  m_SharedGlobalCount = 0;
  SetInput(data, size);
  ReadFileHeader();
}

void CJB2Decoder::Open(const std::uint8_t* data, std::size_t size, IJBIG2Segment* const* globals,
                       std::int32_t count) {
  // This call resets the shared globals, so they must be bound after it.
  Open(data, size, nullptr);
  m_SharedGlobals = globals;
  m_SharedGlobalCount = globals ? count : 0;
}

// Globals are searched before the page's own segments, so a global wins when both carry the same
// number.
const CJB2Segment* CJB2Decoder::FindSegment(std::uint32_t number) const {
  if (m_Globals)
    if (const CJB2Segment* s = m_Globals->Find(number)) return s;
  for (std::int32_t i = 0; i < m_SharedGlobalCount; ++i) {
    // Every shared global segment was made by this decoder class.
    const auto* s = static_cast<const CJB2Segment*>(m_SharedGlobals[i]);
    if (s && s->Number == number) return s;
  }
  return m_Segments.Find(number);
}

void CJB2Decoder::ReadBytes(void* destination, std::size_t n) {
  // Unlike the integer readers, which pad with zeros, a block copy cut short by the end is an
  // error.
  if (static_cast<std::size_t>(m_End - m_Pos) < n) Fail();
  std::memcpy(destination, m_Pos, n);
  m_Pos += n;
}

// Fields cut short by the end take the bytes that are there as their high
// bytes; the position stops at the end.
std::uint32_t CJB2Decoder::ReadU32() {
  // With only 0x12 0x34 left, the result is 0x12340000.
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | (m_Pos < m_End ? *m_Pos++ : 0u);
  return v;
}
std::uint16_t CJB2Decoder::ReadU16() {
  std::uint32_t v = 0;
  for (int i = 0; i < 2; ++i) v = (v << 8) | (m_Pos < m_End ? *m_Pos++ : 0u);
  return static_cast<std::uint16_t>(v);
}
std::uint8_t CJB2Decoder::ReadU8() { return m_Pos < m_End ? *m_Pos++ : 0; }

bool CJB2Decoder::ReadSegmentHeader() {
  if (m_Headers.size() >= kMaxHeaders) Fail();
  TJB2SegHeader h;
  h.Number = ReadU32();
  h.Flags = ReadU8();
  // The byte is only peeked at, because in the long form it is also the first of the four count
  // bytes. Its top three bits are the count, or 7 to announce the long form.
  const std::uint8_t first = m_Pos < m_End ? *m_Pos : 0;
  std::uint32_t count = first >> 5;
  if (count == 7) {
    count = ReadU32() & 0x1FFFFFFF;
    if (count > kMaxReferred) Fail();
    // One retention bit per referred segment plus one for this segment: a count of 7 takes 1 byte,
    // a count of 8 takes 2.
    const std::size_t retention = (count + 8) / 8;  // ceil((count + 1) / 8)
    if (static_cast<std::size_t>(m_End - m_Pos) < retention) Fail();
    m_Pos += retention;
  } else {
    // In the short form the retention bits share the count's byte, so one step passes both.
    ++m_Pos;
    if (m_Pos > m_End) m_Pos = m_End;
  }
  h.ReferredCount = count;
  // A segment refers to lower numbers, so its own number fixes their width: segment 256 stores
  // them in 1 byte each, segment 257 in 2.
  const std::size_t width = h.Number <= 256 ? 1 : h.Number <= 65536 ? 2 : 4;
  // Checked before the reserve, so a count that the data cannot back allocates nothing.
  if (static_cast<std::size_t>(m_End - m_Pos) < width * count) Fail();
  h.Referred.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i)
    h.Referred.push_back(width == 1 ? ReadU8() : width == 2 ? ReadU16() : ReadU32());
  h.PageAssociation = (h.Flags & 0x40) ? ReadU32() : ReadU8();
  // 0xFFFFFFFF becomes -1, the unknown length; the segment loop treats every negative value that
  // way.
  h.DataLength = static_cast<std::int32_t>(ReadU32());
  m_Headers.push_back(std::move(h));
  return true;
}

void CJB2Decoder::DecodeSegments() {
  // The shortest header takes 11 bytes: number 4, flags 1, count 1, page 1 and length 4.
  while (!m_Failed && !Aborted() && !m_Paused && !m_PageEnded && m_End - m_Pos > 10) {
    const std::uint8_t* savedEnd = m_End;
    try {
      if (m_ReadingHeaders) {
        ReadSegmentHeader();
        if (!m_Sequential) {
          // Random access: all headers first, then the data parts in order.
          if (m_Headers.back().Type() == 51) {
            m_ReadingHeaders = false;
            m_Sequential = true;
          }
          continue;
        }
      }
      // In sequential order the header just read is the next one. In random access m_NextHeader
      // walks the collected list from its start, and data beyond the last header is an error.
      if (m_NextHeader >= m_Headers.size()) Fail();
      const TJB2SegHeader& header = m_Headers[m_NextHeader++];
      const std::uint8_t* dataStart = m_Pos;
      const bool known = header.DataLength >= 0;
      // A data part of length 0 is empty too: its segment reads zeros, not
      // the header of the segment after it (which would give, say, a
      // region or an extension type made of another segment's bytes).
      if (known && static_cast<std::size_t>(header.DataLength) <= static_cast<std::size_t>(m_End - m_Pos))
        m_End = m_Pos + header.DataLength;
      // Page association 0 marks segments that belong to no single page, such as shared
      // dictionaries, so they are decoded whichever page is wanted.
      if (m_WantedPage == 0 || header.PageAssociation == 0 || header.PageAssociation == m_WantedPage) {
        m_Huff.Align();
        DecodeSegmentData(header);
      } else if (!known) {
        Fail();  // another page's segment whose end cannot be found
      }
      // The whole input's end must be back before the position is clamped against it. A known
      // length places the next segment from dataStart, however much the reader consumed; with an
      // unknown length m_Pos stays where the reader stopped.
      m_End = savedEnd;
      if (known)
        m_Pos = static_cast<std::size_t>(header.DataLength) <= static_cast<std::size_t>(m_End - dataStart)
                    ? dataStart + header.DataLength
                    : m_End;
    } catch (const CDrvException& e) {
      // The exception ends here, so callers learn of the failure from Failed and FailureCode, and
      // whatever was already drawn stays on the page.
      m_End = savedEnd;
      m_Failed = true;
      m_FailureCode = e.Code();
      LogFailure(e.Code());
    } catch (const std::bad_alloc&) {
      m_End = savedEnd;
      m_Failed = true;
      m_FailureCode = E_OUT_OF_MEMORY;
      LogFailure(E_OUT_OF_MEMORY);
    }
  }
}

void CJB2Decoder::DecodeSegmentData(const TJB2SegHeader& header) {
  switch (header.Type()) {
    // Intermediate regions pass false and are kept under their number for later segments;
    // immediate ones pass true and are drawn. Lossy and lossless immediate types, such as 38 and
    // 39, are handled alike.
    case 36: ReadGenericRegion(header, false); break;
    case 38:
    case 39: ReadGenericRegion(header, true); break;
    case 40: ReadRefinementRegion(header, false); break;
    case 42:
    case 43: ReadRefinementRegion(header, true); break;
    case 48: ReadPageInfo(); break;
    case 49:
    case 51: m_PageEnded = true; break;
    case 50: ReadEndOfStripe(); break;
    case 52: break;  // profiles
    case 62: ReadExtension(); break;
    case 0: ReadSymbolDict(header); break;
    case 4: ReadTextRegion(header, false); break;
    case 6:
    case 7: ReadTextRegion(header, true); break;
    case 53: ReadCodeTable(header.Number); break;
    case 16: ReadPatternDict(header); break;
    case 20: ReadHalftoneRegion(header, false); break;
    case 22:
    case 23: ReadHalftoneRegion(header, true); break;
    default:
      Log("Unknown JBIG2 segment type!", __LINE__);
      break;
  }
}

void CJB2Decoder::ReadPageInfo() {
  const std::int32_t width = static_cast<std::int32_t>(ReadU32());
  const std::uint32_t height = ReadU32();
  const std::uint32_t xres = ReadU32(), yres = ReadU32();
  const std::uint8_t flags = ReadU8();
  const std::uint16_t striping = ReadU16();
  if (width < 1) Fail();
  // Small values are taken as dots per inch, larger ones as pixels per metre: 11811 / 39.370079 +
  // 0.5 gives 300. The horizontal value alone decides for both axes, and 0 stays 0.
  if (xres >= 1 && xres <= 1999) {
    m_XRes = static_cast<std::int32_t>(xres);
    m_YRes = static_cast<std::int32_t>(yres);
  } else {
    // Pixels per metre.
    m_XRes = static_cast<std::int32_t>(xres / 39.370079 + 0.5);
    m_YRes = static_cast<std::int32_t>(yres / 39.370079 + 0.5);
  }
  m_PageFlags = flags;
  m_Striping = striping;
  // A buffer that DecodePage made keeps its size and does not grow; the stream then supplies only
  // the flags and the fill.
  if (!m_Page.Data) {
    // An unknown height starts with the maximum stripe size, the low 15 bits of the striping
    // field: 0x8080 gives 128 rows.
    const std::uint32_t rows = height == 0xFFFFFFFFu ? (striping & 0x7FFFu) : height;
    if (rows > 0x7FFFFFFFu) Fail();
    m_Page.Width = width;
    m_Page.Height = static_cast<std::int32_t>(rows);
    m_UnknownHeight = height == 0xFFFFFFFFu;
    m_Page.AllocData();
  }
  m_Page.Fill((m_PageFlags & 4) ? 0xFF : 0x00);
}

void CJB2Decoder::GrowPage(std::int64_t rows) {
  if (rows <= m_Page.Height) return;
  // The size is checked before the products below are formed.
  if (!CJB2Bitmap::SizeAllowed(m_Page.Stride, static_cast<std::uint64_t>(rows))) Fail();
  const std::size_t oldBytes = static_cast<std::size_t>(m_Page.Stride) * static_cast<std::size_t>(m_Page.Height);
  const std::size_t newBytes = static_cast<std::size_t>(m_Page.Stride) * static_cast<std::size_t>(rows);
  auto* grown = static_cast<std::uint8_t*>(std::realloc(m_Page.Data, newBytes + 1));
  // A failed realloc leaves the old block intact and still owned by m_Page.
  if (!grown) throw CDrvException(E_OUT_OF_MEMORY);
  // Added rows take the page's default pixel, as ReadPageInfo gave the first ones.
  std::memset(grown + oldBytes, (m_PageFlags & 4) ? 0xFF : 0x00, newBytes - oldBytes);
  grown[newBytes] = 0;
  m_Page.Data = grown;
  m_Page.Height = static_cast<std::int32_t>(rows);
}

void CJB2Decoder::ReadEndOfStripe() {
  const std::uint32_t endRow = ReadU32();
  // The upper bound keeps endRow + 1 within a signed 32-bit height.
  if (!m_UnknownHeight || !m_Page.Data || endRow >= 0x7FFFFFFFu) return;
  // A page of unknown height ends where its last stripe ends.
  GrowPage(static_cast<std::int64_t>(endRow) + 1);
  // GrowPage does not shrink, so this line cuts a taller page: 128 rows with a stripe ending at
  // row 99 become 100. The buffer keeps its size.
  m_Page.Height = static_cast<std::int32_t>(endRow) + 1;
}

void CJB2Decoder::ReadExtension() {
  const std::uint32_t type = ReadU32();
  // The top bit marks an extension needed for correct output; decoding goes on regardless.
  if (type & 0x80000000u) Log("JBIG2 image depends on an unknown extension! Output maybe incomplete.", __LINE__);
}

TJB2RegionInfo CJB2Decoder::ReadRegionInfo() {
  TJB2RegionInfo info;
  const std::uint32_t w = ReadU32(), h = ReadU32();
  // Positions are signed, so a region may start left of or above the page.
  info.X = static_cast<std::int32_t>(ReadU32());
  info.Y = static_cast<std::int32_t>(ReadU32());
  info.Operator = ReadU8() & 7;
  if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) Fail();
  info.Width = static_cast<std::int32_t>(w);
  info.Height = static_cast<std::int32_t>(h);
  return info;
}

void CJB2Decoder::PlaceRegion(std::unique_ptr<CJB2Bitmap> bitmap, const TJB2SegHeader& header,
                              const TJB2RegionInfo& info, bool immediate, bool stripeRelative) {
  // An aborted decoder may have left the bitmap half filled, so it is dropped.
  if (Aborted()) return;
  if (immediate) {
    // A page of unknown height grows with the regions of its stripes.
    if (m_UnknownHeight && m_Page.Data && info.Y >= 0)
      GrowPage(static_cast<std::int64_t>(info.Y) + bitmap->Height);
    if (m_Page.Data) m_Page.Compose(*bitmap, info.X, info.Y - (stripeRelative ? m_StripeOffset : 0), info.Operator);
    return;
  }
  // Later segments look the bitmap up by this number, so it must be set before the list takes
  // ownership.
  bitmap->Number = header.Number;
  m_Segments.Add(std::move(bitmap));
}

// Needs an earlier Open for its data. A failed segment does not throw here; the page then holds
// what was drawn before it.
void CJB2Decoder::DecodePage(std::int32_t width, std::int32_t height) {
  m_Page.Width = width;
  m_Page.Height = height;
  m_Page.AllocData();
  // Data without page information must not hand out stale memory.
  m_Page.Fill(0);
  m_CallerSizedPage = true;
  DecodeSegments();
  // A pause is no end for a whole-page decode, so the loop resumes until the page is done or
  // fails.
  while (m_Paused && !m_Failed) {
    m_Paused = false;
    m_StripeOffset = 0;
    DecodeSegments();
  }
}

const std::uint8_t* CJB2Decoder::NextRow() {
  if (!m_Page.Data) return nullptr;
  // The pointer leads into the page buffer itself and is valid until the page grows or is
  // detached.
  if (m_RowCounter < m_Page.Height) return m_Page.RowPtr(m_RowCounter++);
  return nullptr;
}

std::uint8_t* CJB2Decoder::DetachPage(std::size_t& bytes) {
  bytes = static_cast<std::size_t>(m_Page.Stride) * static_cast<std::size_t>(m_Page.Height);
  return m_Page.Detach();
}

void CJB2Decoder::PrepareContexts(std::vector<std::uint8_t>& array, std::size_t size,
                                  const std::vector<std::uint8_t>* retained) {
  // Retained statistics of another size belong to a different template, so they are ignored and
  // the contexts start from zero.
  if (retained && retained->size() == size) {
    array = *retained;
    return;
  }
  array.assign(size, 0);
}

} // namespace DOCDRV
