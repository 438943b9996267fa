// The reader's 1,024-byte read window, positioning and token readers
// (numbers, names, strings).

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tarvoni/reader/pdf_file_parser.h"
#include "tarvoni/reader/pdf_lexer_chars.h"

namespace Tarvoni {

// Serves the bytes of a seekable stream through a fixed window and cuts numbers, names and strings
// out of them. m_Cur and m_End bound the unread bytes and m_WindowEndOffset is the stream offset
// at m_End, so the read position follows from these three. Token readers go through PeekByte or
// EnsureBytes, which refill by moving the unread bytes to the front; pointers into the window
// other than m_Cur and m_End are stale after that. Scanners instead call Seek and then LoadAt,
// which puts the target at m_Window[0]. Names and strings are gathered in the shared m_Scratch and
// copied into pools.
bool CPDFFileParser::FillBuffer(std::size_t n) {
  if (m_WindowStream != m_Stream) {
    // The window holds bytes of another stream (or none): continue at the
    // same position in the current one.
    std::uint64_t pos = CurrentPosition();
    m_Stream->Seek(static_cast<std::int64_t>(pos));
    m_Cur = m_End = m_Window;
    m_WindowEndOffset = pos;
    m_WindowStream = m_Stream;
  }
  std::size_t left = static_cast<std::size_t>(m_End - m_Cur);
  if (left != 0 && m_Cur != m_Window) std::memmove(m_Window, m_Cur, left);
  m_Cur = m_Window;
  m_End = m_Window + left;
  // Reading the whole free part of the window costs no more than reading n
  // bytes and saves refills.
  (void)n;
  std::size_t room = sizeof(m_Window) - left;
  bool readSome = false;
  while (room > 0) {
    std::int64_t got = m_Stream->Read(m_End, static_cast<std::uint32_t>(room));
    if (got <= 0) break;
    m_End += got;
    m_WindowEndOffset += static_cast<std::uint64_t>(got);
    room -= static_cast<std::size_t>(got);
    readSome = true;
  }
  // True may mean that old bytes are left and nothing new came, so EnsureBytes counts again;
  // PeekByte calls with an empty window, where true does mean a new byte.
  return readSome || left != 0;
}

// A false result still leaves the remaining bytes readable, which AtKeyword relies on at the end
// of the data. More bytes than the window holds can't be had. The first test doesn't compare
// streams, so a change of m_Stream has to be followed by InvalidateWindow or Seek before reading.
bool CPDFFileParser::EnsureBytes(std::size_t n) {
  if (static_cast<std::size_t>(m_End - m_Cur) >= n) return true;
  FillBuffer(n < 64 ? 64 : n);
  return static_cast<std::size_t>(m_End - m_Cur) >= n;
}

void CPDFFileParser::Seek(std::uint64_t offset) {
  // A target inside the window needs no stream access: the bytes there are
  // those of the current stream, and the stream stands at the window's end.
  std::uint64_t windowStart = m_WindowEndOffset - static_cast<std::uint64_t>(m_End - m_Window);
  if (m_WindowStream == m_Stream && offset >= windowStart && offset <= m_WindowEndOffset) {
    // With 1,024 bytes loaded up to offset 5000 the window starts at 3976, and a seek to 4000 sets
    // the cursor to index 24. The end offset itself is accepted too: the window is then empty and
    // the next read continues from there.
    m_Cur = m_Window + (offset - windowStart);
    return;
  }
  m_Stream->Seek(static_cast<std::int64_t>(offset));
  m_Cur = m_End = m_Window;
  m_WindowEndOffset = offset;
  m_WindowStream = m_Stream;
}

// The position is computed before the pointers are reset because it derives from them. Clearing
// m_WindowStream makes the next FillBuffer seek the current stream to that same offset.
void CPDFFileParser::InvalidateWindow() {
  std::uint64_t pos = CurrentPosition();
  m_Cur = m_End = m_Window;
  m_WindowEndOffset = pos;
  m_WindowStream = nullptr;
}

// Unlike FillBuffer it drops what is loaded, so that m_Window[0] is the byte at the target; the
// scanners compute file offsets from window indexes and depend on this. It reads until n bytes,
// capped at the window size, are there or the stream gives no more, so a shorter result means the
// data ended.
bool CPDFFileParser::LoadAt(std::size_t n) {
  // Reads from the target of the last Seek, wherever the window was.
  std::uint64_t target = CurrentPosition();
  m_Stream->Seek(static_cast<std::int64_t>(target));
  m_WindowEndOffset = target;
  m_WindowStream = m_Stream;
  m_Cur = m_End = m_Window;
  if (n > sizeof(m_Window)) n = sizeof(m_Window);
  while (n > 0) {
    std::int64_t got = m_Stream->Read(m_End, static_cast<std::uint32_t>(n));
    if (got <= 0) break;
    m_End += got;
    m_WindowEndOffset += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return m_End != m_Window;
}

void CPDFFileParser::UseFileStream() {
  m_Stream = &m_File;
  if (m_WindowStream != &m_File) InvalidateWindow();
}

// For borrowed memory the buffer's address is recorded as well, since the same stream object may
// be attached to other bytes before the position is restored. The bytes aren't copied and must
// outlive the record.
void CPDFFileParser::SavePosition(TSavedPosition& rec) const {
  rec.Stream = m_Stream;
  rec.Position = CurrentPosition();
  rec.Buffer = nullptr;
  rec.BufferSize = 0;
  if (IsBorrowedMemory(*m_Stream)) {
    rec.Buffer = m_Stream->GetBuffer(0);
    rec.BufferSize = m_Stream->GetSize();
  }
}

void CPDFFileParser::RestorePosition(const TSavedPosition& rec) {
  m_Stream = rec.Stream;
  if (rec.Buffer != nullptr && m_Stream->GetBuffer(0) != rec.Buffer) {
    m_Stream->AttachBuffer(const_cast<std::uint8_t*>(rec.Buffer), static_cast<std::uint32_t>(rec.BufferSize));
    // The stream object is the same but its bytes are not. Without this, Seek could find the
    // offset inside the window and go on with bytes of the other buffer.
    InvalidateWindow();
  }
  Seek(rec.Position);
  EnsureBytes(1);
}

// Bytes come back as 0 to 255, so -1 is unambiguous as the end of the data. The cursor doesn't
// move.
int CPDFFileParser::PeekByte() {
  if (m_Cur == m_End && !FillBuffer(64)) return -1;
  return *m_Cur;
}

// One byte beyond the keyword is requested to check that the word ends there: "endobj" matches
// before a space, but not in "endobjx". The end of the data counts as a word end. The cursor stays
// in front of the keyword.
bool CPDFFileParser::AtKeyword(const char* keyword, std::size_t length) {
  EnsureBytes(length + 1);
  std::size_t avail = static_cast<std::size_t>(m_End - m_Cur);
  if (avail < length || std::memcmp(m_Cur, keyword, length) != 0) return false;
  return avail == length || IsDelimiter(m_Cur[length]);
}

// On a hit the cursor stands on the keyword's first byte, on failure at the end of the data. What
// follows the keyword isn't checked, so longer words that begin with it match too.
std::int64_t CPDFFileParser::SearchForward(const char* keyword, std::size_t length) {
  for (;;) {
    if (!EnsureBytes(length)) {
      m_Cur = m_End;
      return -1;
    }
    // Counts the positions at which the whole keyword still fits. With 1,024 bytes and a keyword
    // of 6 these are 1,019; the last 5 bytes stay unread, and the refill joins them to what
    // follows.
    std::size_t span = static_cast<std::size_t>(m_End - m_Cur) - length + 1;
    auto* p = static_cast<std::uint8_t*>(std::memchr(m_Cur, keyword[0], span));
    if (p == nullptr) {
      m_Cur += span;
      continue;
    }
    m_Cur = p;
    if (std::memcmp(m_Cur, keyword, length) == 0) return static_cast<std::int64_t>(CurrentPosition());
    ++m_Cur;
  }
}

namespace {
// Whether "obj" at index i of the bytes closes an object header
// "<number> <generation> obj": digits, white space, digits, white space.
bool ClosesObjectHeader(const std::uint8_t* bytes, std::size_t i, std::size_t& start) {
  // k walks backwards from the keyword. In "\n12 0 obj" with i = 6 it goes to 5, 4, 3 and 1, so
  // start is 1, the first digit of the object number.
  std::size_t k = i;
  auto skipWhite = [&]() {
    const std::size_t before = k;
    while (k > 0 && IsWhiteByte(bytes[k - 1]) && before - k < 8) --k;
    return k != before;
  };
  auto skipDigits = [&]() {
    const std::size_t before = k;
    while (k > 0 && IsDigit(bytes[k - 1]) && before - k < 10) --k;
    return k != before;
  };
  if (!skipWhite() || !skipDigits() || !skipWhite() || !skipDigits()) return false;
  // The number must begin the window or follow white space. This refuses "x12 0 obj" and also a
  // number longer than the ten digits taken above.
  if (k > 0 && !IsWhiteByte(bytes[k - 1])) return false;
  start = k;
  return true;
}
}  // namespace

// Returns the offset of whichever comes first: "endstream", "endobj" or the header of another
// object. For a header that is the offset of its number, not of "obj". With kind EndOfFile the
// result is -1.
std::int64_t CPDFFileParser::FindStreamEnd(std::uint64_t from, TStreamEnd& kind) {
  // Windows overlap so that a keyword across a border, and the object
  // number before an "obj", are seen whole in one of them.
  constexpr std::size_t kOverlap = 64;
  // The last 16 bytes of a full window are left to the next one, so that a 9-byte keyword starting
  // there is seen whole.
  constexpr std::size_t kTail = 16;
  std::uint64_t pos = from;
  bool first = true;
  for (;;) {
    Seek(pos);
    if (!LoadAt(sizeof(m_Window))) break;
    const std::size_t n = static_cast<std::size_t>(m_End - m_Window);
    const bool last = n < sizeof(m_Window);
    // Later windows start scanning at index 48, exactly where the previous one stopped: a full
    // window stops before 1008, the next begins 960 further on, and 960 + 48 is 1008. The 48 bytes
    // in front cover the longest header ClosesObjectHeader accepts, 8 + 10 + 8 + 10 = 36 bytes,
    // and the byte before it.
    const std::size_t begin = first ? 0 : kOverlap - kTail;
    const std::size_t stop = last ? n : n - kTail;
    for (std::size_t i = begin; i < stop; ++i) {
      const std::uint8_t c = m_Window[i];
      if (c == 'e' && i + 9 <= n && std::memcmp(m_Window + i, "endstream", 9) == 0) {
        kind = TStreamEnd::EndStream;
        return static_cast<std::int64_t>(pos + i);
      }
      if (c == 'e' && i + 6 <= n && std::memcmp(m_Window + i, "endobj", 6) == 0) {
        kind = TStreamEnd::EndObj;
        return static_cast<std::int64_t>(pos + i);
      }
      std::size_t start = 0;
      if (c == 'o' && i + 3 <= n && std::memcmp(m_Window + i, "obj", 3) == 0 &&
          (i + 3 == n || IsDelimiter(m_Window[i + 3])) && ClosesObjectHeader(m_Window, i, start) &&
          pos + start > from) {
        kind = TStreamEnd::ObjectHeader;
        return static_cast<std::int64_t>(pos + start);
      }
    }
    if (last) break;
    pos += n - kOverlap;
    first = false;
  }
  kind = TStreamEnd::EndOfFile;
  return -1;
}

// The limit applies to where the keyword starts; its remaining bytes may lie beyond it.
std::int64_t CPDFFileParser::SearchEndstreamBefore(std::uint64_t from, std::uint64_t limit) {
  // Windows overlap by the keyword's length less one, so that a keyword
  // across a border is seen whole in the next one.
  constexpr std::size_t kKeyword = 9;
  std::uint64_t pos = from;
  while (pos < limit) {
    Seek(pos);
    if (!LoadAt(sizeof(m_Window))) break;
    const std::size_t n = static_cast<std::size_t>(m_End - m_Window);
    if (n < kKeyword) break;
    // A full window has 1,024 - 9 + 1 = 1,016 possible starts. Advancing by that number tests each
    // start once and rereads 8 bytes.
    std::size_t starts = n - kKeyword + 1;
    if (limit - pos < starts) starts = static_cast<std::size_t>(limit - pos);
    for (std::size_t i = 0; i < starts; ++i) {
      if (m_Window[i] == 'e' && std::memcmp(m_Window + i, "endstream", kKeyword) == 0)
        return static_cast<std::int64_t>(pos + i);
    }
    if (n < sizeof(m_Window)) break;
    pos += starts;
  }
  return -1;
}

// Remembers earlier answers, so that many streams with bad lengths don't each search the same
// bytes. LowestFrom maps the offset of an "endstream" to the lowest offset from which it is known
// to be the next one. After a search from 100 that hit 900, a call with 500 answers 900 at once,
// and a call with 50 searches just the starts 50 to 99. The cursor moves only when a search runs,
// so callers must seek afterwards.
std::int64_t CPDFFileParser::FindEndstream(std::uint64_t from) {
  constexpr std::uint64_t kNoEndstream = UINT64_MAX;
  TEndstreamSpans& spans = m_EndstreamSpans;
  const std::uint8_t* buffer = m_Stream->GetBuffer(0);
  // Offsets mean something else in another stream or buffer, so all remembered spans are dropped
  // when either changes.
  if (spans.Stream != m_Stream || spans.Buffer != buffer) spans = TEndstreamSpans{m_Stream, buffer, {}};
  // The first known end at or after `from`: when its span reaches back to
  // `from` it is the answer; otherwise only the bytes before its span are
  // new to search.
  auto known = spans.LowestFrom.lower_bound(from);
  std::uint64_t limit = UINT64_MAX;
  if (known != spans.LowestFrom.end()) {
    if (known->second <= from) return known->first == kNoEndstream ? -1 : static_cast<std::int64_t>(known->first);
    limit = known->second;
  }
  const std::int64_t hit = SearchEndstreamBefore(from, limit);
  if (hit >= 0) {
    // The hit lies before the known span, so it can't already be a key and the insertion takes
    // effect.
    spans.LowestFrom.emplace(static_cast<std::uint64_t>(hit), from);
    return hit;
  }
  if (known != spans.LowestFrom.end()) {
    // Nothing was found in the gap, so the known end, or the known absence of one, now holds from
    // here on as well.
    known->second = from;
    return known->first == kNoEndstream ? -1 : static_cast<std::int64_t>(known->first);
  }
  spans.LowestFrom.emplace(kNoEndstream, from);
  return -1;
}

// All bytes up to 32 count as white space, control bytes included. True guarantees a readable byte
// at m_Cur, so callers dereference it without a further check.
bool CPDFFileParser::SkipWhiteSpace() {
  for (;;) {
    while (m_Cur < m_End && *m_Cur <= 32) ++m_Cur;
    if (m_Cur < m_End) return true;
    if (!FillBuffer(10)) return false;
  }
}

// Skips consecutive comments with the white space after each. White space in front of the first
// one isn't skipped: the cursor must already stand on '%'. A comment that runs into the end of the
// data gives false.
bool CPDFFileParser::SkipComments() {
  for (;;) {
    int c = PeekByte();
    if (c < 0) return false;
    if (c != '%') return true;
    for (;;) {
      c = PeekByte();
      if (c < 0) return false;
      if (c == '\n' || c == '\r') break;
      ++m_Cur;
    }
    if (!SkipWhiteSpace()) return false;
  }
}

void CPDFFileParser::SkipToken() {
  if (PeekByte() < 0) return;
  // The first byte is taken untested, so that a token starting with a delimiter still moves the
  // cursor on.
  ++m_Cur;
  for (;;) {
    int c = PeekByte();
    if (c < 0 || IsDelimiter(static_cast<std::uint8_t>(c))) break;
    ++m_Cur;
  }
  SkipWhiteSpace();
}

bool CPDFFileParser::ReadUInt(std::uint32_t& out) {
  EnsureBytes(10);
  if (m_Cur == m_End || !IsDigit(*m_Cur)) return false;
  std::uint64_t wide = 0;
  const bool complete = ReadWideUInt(wide);
  // Held at the largest 32-bit value instead of wrapping: 5000000000 becomes 4294967295, not
  // 705032704, which could pass for a real object number.
  out = static_cast<std::uint32_t>(std::min<std::uint64_t>(wide, 0xFFFFFFFFu));
  return complete;
}

bool CPDFFileParser::ReadWideUInt(std::uint64_t& out) {
  EnsureBytes(10);
  if (m_Cur == m_End || !IsDigit(*m_Cur)) return false;
  // Every digit counts up to 10^18, so that a whole number is kept as the
  // file wrote it; past that the value is held at the largest one there is.
  constexpr std::uint64_t kKept = 1000000000000000000ull;
  std::uint64_t value = 0;
  for (;;) {
    if (m_Cur == m_End && !FillBuffer(64)) {
      // The digits read so far are handed out even if the result is false.
      out = value;
      // A number that touches the end of the file may have been cut short;
      // inside decoded object-stream data the end is a natural delimiter.
      return m_Stream != &m_File;
    }
    std::uint8_t c = *m_Cur;
    if (!IsDigit(c)) break;
    // The product can't overflow: a value below 10^18 gives at most 9999999999999999999, which
    // fits 64 unsigned bits. That can exceed INT64_MAX, so ReadNumber limits it again before going
    // to a signed type.
    value = value < kKept ? value * 10 + static_cast<std::uint32_t>(c - '0') : static_cast<std::uint64_t>(INT64_MAX);
    ++m_Cur;
  }
  out = value;
  return true;
}

// Keeps six digits and consumes the rest, so that the cursor ends behind the number. The returned
// count selects the divisor: ".05" gives 5 and 2, that is 5 / 100, while "7." gives 0 and 0.
int CPDFFileParser::ReadFraction(std::uint32_t& out) {
  std::uint32_t value = 0;
  int digits = 0;
  for (;;) {
    int c = PeekByte();
    if (c < 0 || !IsDigit(static_cast<std::uint8_t>(c))) break;
    if (digits < 6) {
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      ++digits;
    }
    ++m_Cur;
  }
  out = value;
  return digits;
}

bool CPDFFileParser::ReadNumber(bool& isInt, std::int32_t& intValue, float& realValue) {
  std::int64_t written = 0;
  const bool complete = ReadNumber(isInt, written, realValue);
  intValue = WholeToInt32(written);
  return complete;
}

// On failure the cursor isn't put back, so a sign or digits may already be consumed. A whole
// number must be followed by a delimiter or, outside the file stream, the end of the data; a
// number with a decimal point is accepted whatever follows.
bool CPDFFileParser::ReadNumber(bool& isInt, std::int64_t& intValue, float& realValue) {
  EnsureBytes(12);
  if (m_Cur == m_End) return false;
  bool negative = false;
  if (*m_Cur == '-' || *m_Cur == 0xAD) {
    negative = true;
    ++m_Cur;
  } else if (*m_Cur == '+') {
    ++m_Cur;
  }
  std::uint64_t ip = 0;
  int c = PeekByte();
  if (c != '.' && !ReadWideUInt(ip)) return false;
  c = PeekByte();
  if (c == '.') {
    ++m_Cur;
    std::uint32_t frac = 0;
    int k = ReadFraction(frac);
    static const double kScale[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    double v = static_cast<double>(ip) + frac / kScale[k];
    c = PeekByte();
    // A minus directly after the fraction is taken as a negative exponent: "1.5-3" reads as
    // 0.0015. Exponents are recognised only after a decimal point, so "1e5" fails the delimiter
    // check at the end.
    if (c == 'E' || c == 'e' || c == '-') {
      ++m_Cur;
      bool negExp = c == '-';
      int s = PeekByte();
      if (s == '-' || s == 0xAD) {
        negExp = true;
        ++m_Cur;
      } else if (s == '+') {
        ++m_Cur;
      }
      std::uint32_t exp = 0;
      for (;;) {
        int d = PeekByte();
        if (d < 0 || !IsDigit(static_cast<std::uint8_t>(d))) break;
        // Further digits are consumed but no longer counted, so a long exponent can't overflow
        // before it is capped.
        if (exp < 1000) exp = exp * 10 + static_cast<std::uint32_t>(d - '0');
        ++m_Cur;
      }
      if (exp > 38) exp = 38;
      v *= std::pow(10.0, negExp ? -static_cast<double>(exp) : static_cast<double>(exp));
      // The sign is applied afterwards, so v isn't negative here and one upper bound is enough for
      // the conversion to float.
      if (v > FLT_MAX) v = FLT_MAX;
    }
    if (negative) v = -v;
    isInt = false;
    realValue = static_cast<float>(v);
    // Converting a real outside the integer's range would be undefined, so it is held at the
    // limit; inside it the fraction is cut off, 2.9 giving 2.
    intValue = static_cast<std::int32_t>(std::fabs(v) < 2147483647.0 ? v : (v < 0 ? -2147483647.0 : 2147483647.0));
    return true;
  }
  // A whole number as written, with its sign; its 32-bit reading is
  // WholeToInt32's.
  isInt = true;
  // With the magnitude capped at INT64_MAX, negating it can't overflow.
  const std::int64_t magnitude = static_cast<std::int64_t>(std::min<std::uint64_t>(ip, INT64_MAX));
  intValue = negative ? -magnitude : magnitude;
  realValue = static_cast<float>(intValue);
  EnsureBytes(10);
  if (m_Cur == m_End) return m_Stream != &m_File;
  return IsDelimiter(*m_Cur);
}

// Needs at least two digits; a single one is refused with nothing consumed. The byte after the
// number is consumed too, whatever it is.
bool CPDFFileParser::ReadXRefOffset(std::uint64_t& out) {
  EnsureBytes(2);
  if (m_End - m_Cur < 2 || !IsDigit(m_Cur[0]) || !IsDigit(m_Cur[1])) return false;
  std::uint64_t value = 0;
  for (;;) {
    int c = PeekByte();
    if (c < 0 || !IsDigit(static_cast<std::uint8_t>(c))) break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    ++m_Cur;
  }
  if (PeekByte() >= 0) ++m_Cur;
  out = value;
  return true;
}

// The slash is part of the returned text and length, so an empty name has length 1 and callers
// compare with "/Length" and 7. The text lives in m_NamePool and ends with a zero, but an escape
// can put zeros inside it, so the length is what counts.
std::uint32_t CPDFFileParser::ReadName(const char*& text, std::uint32_t& length) {
  m_Scratch.clear();
  m_Scratch.push_back('/');
  if (PeekByte() == '/') ++m_Cur;
  for (;;) {
    int c = PeekByte();
    if (c < 0 || IsDelimiter(static_cast<std::uint8_t>(c))) break;
    if (c == '#') {
      if (!EnsureBytes(2)) Raise(ERR_READ_FILE);
      // "#41" becomes the byte 0x41. In "#4G" the single digit gives the byte 4 and the G is read
      // as the next character; in "#G1" a zero byte replaces "#G" and the 1 follows.
      int h = HexDigitValue(m_Cur[1]);
      if (h >= 0) {
        m_Cur += 2;
        int l = PeekByte();
        if (l >= 0 && HexDigitValue(static_cast<std::uint8_t>(l)) >= 0) {
          h = h * 16 + HexDigitValue(static_cast<std::uint8_t>(l));
          ++m_Cur;
        }
        m_Scratch.push_back(static_cast<std::uint8_t>(h));
      } else {
        m_Scratch.push_back(0);
        m_Cur += 2;
      }
    } else {
      m_Scratch.push_back(static_cast<std::uint8_t>(c));
      ++m_Cur;
    }
    if (m_Scratch.size() >= 489) Raise(ERR_NAME_TOO_LONG);
  }
  std::uint32_t len = static_cast<std::uint32_t>(m_Scratch.size());
  if (len > 127) Log(__LINE__, "Name length exceeds PDF limits!", -1, static_cast<std::int64_t>(CurrentPosition()));
  auto* buf = static_cast<char*>(m_NamePool.Alloc(len + 1));
  std::memcpy(buf, m_Scratch.data(), len);
  buf[len] = 0;
  text = buf;
  length = len;
  return len;
}

std::uint32_t CPDFFileParser::ReadString(const TObjIdent& ident, std::uint8_t*& data, std::uint32_t& length,
                                         bool checkTerminator) {
  // The flag is cleared before anything can raise, so it covers one string. A held string is
  // returned still encrypted; ParseDictionary passes it to DecryptHeldString once the other keys
  // have shown what kind of dictionary it is.
  const bool hold = m_HoldNextString;
  m_HoldNextString = false;
  m_Scratch.clear();
  std::uint64_t start = CurrentPosition();
  auto next = [this]() -> std::uint8_t {
    // A string is complete only with its closing delimiter, so the end of the data raises here
    // instead of returning a part.
    if (m_Cur == m_End && !FillBuffer(128)) Raise(ERR_READ_FILE);
    return *m_Cur++;
  };
  int first = PeekByte();
  if (first == '(') {
    ++m_Cur;
    // Balanced parentheses belong to the text: in "(a(b)c)" the depth goes 1, 2, 1, 0 and the
    // result is "a(b)c". An escaped parenthesis is handled in the backslash branch and leaves the
    // depth alone.
    int depth = 1;
    for (;;) {
      std::uint8_t c = next();
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) break;
      } else if (c == '\\') {
        std::uint8_t e = next();
        switch (e) {
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case '\r':
            // A backslash before a line end joins the lines and adds no byte; CR LF counts as one
            // line end.
            if (PeekByte() == '\n') ++m_Cur;
            continue;
          case '\n': continue;
          default:
            if (IsDigit(e)) {
              // Up to three digits form an octal code: "\101" goes 1, 8, 65, the letter A. Larger
              // results keep their low eight bits, so "\501", 321, gives 65 as well.
              unsigned v = static_cast<unsigned>(e - '0');
              for (int i = 0; i < 2; ++i) {
                int d = PeekByte();
                if (d < 0 || !IsDigit(static_cast<std::uint8_t>(d))) break;
                v = v * 8 + static_cast<unsigned>(d - '0');
                ++m_Cur;
              }
              c = static_cast<std::uint8_t>(v);
            } else {
              c = e;
            }
        }
      }
      m_Scratch.push_back(c);
    }
  } else if (first == '<') {
    ++m_Cur;
    // Holds the first digit of a pair, or -1 between pairs. Bytes that aren't hex digits are
    // skipped, and a last digit without a partner is the high half: "<48 6>" gives 0x48 and 0x60.
    int high = -1;
    for (;;) {
      std::uint8_t c = next();
      if (c == '>') break;
      int v = HexDigitValue(c);
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        m_Scratch.push_back(static_cast<std::uint8_t>(high * 16 + v));
        high = -1;
      }
    }
    if (high >= 0) m_Scratch.push_back(static_cast<std::uint8_t>(high * 16));
  }
  if (m_Scratch.size() > 0xFFFFFFF0u) Raise(ERR_READ_FILE);

  if (checkTerminator && m_Stream == &m_File && (first == '(' || first == '<')) {
    bool ok = false;
    if (SkipWhiteSpace() && SkipComments()) {
      EnsureBytes(2);
      std::uint8_t c0 = *m_Cur;
      // What follows a dictionary value should be a key, the end of the dictionary or the like.
      // Anything else suggests that the string ended in the wrong place, so it is dropped and the
      // cursor is repositioned.
      ok = c0 == '>' || c0 == '/' || c0 == 'e' || IsDigit(c0) || (m_End - m_Cur >= 2 && m_Cur[1] == '>');
    }
    if (!ok) {
      Log(__LINE__, "Missing string terminator!", ident.ObjNum, static_cast<std::int64_t>(start));
      RecoverUnterminatedString(start, ident);
      data = nullptr;
      length = 0;
      return 0;
    }
  }
  // Strings of objects in object streams are encrypted with their stream.
  if (m_Decrypting && !hold && !m_HoldStrings && m_Stream == &m_File && ident.ObjNum != m_EncryptObjNum && !m_Scratch.empty()) {
    std::uint32_t plain = static_cast<std::uint32_t>(m_Scratch.size());
    m_Scratch.push_back(0);  // room for the zero the AES unpadding writes
    m_Security.DecryptString(m_Scratch.data(), plain, static_cast<std::int32_t>(ident.ObjNum),
                             static_cast<std::int32_t>(ident.Gen));
    // Removes the extra byte again and takes over the length DecryptString left in plain.
    m_Scratch.resize(plain);
  }
  std::uint32_t len = static_cast<std::uint32_t>(m_Scratch.size());
  if (len == 0) {
    data = nullptr;
    length = 0;
    return 0;
  }
  // The byte beyond the length holds the closing zero, and DecryptHeldString needs it as room when
  // it decrypts the string in place later.
  auto* buf = static_cast<std::uint8_t*>(m_StringPool.Alloc(len + 1));
  std::memcpy(buf, m_Scratch.data(), len);
  buf[len] = 0;
  data = buf;
  length = len;
  return len;
}

// Places the cursor on the last ">>" between the string's start and the next "endobj", so that the
// caller's dictionary ends there; entries in between are lost. Without such a ">>" it stops on the
// "endobj" itself.
void CPDFFileParser::RecoverUnterminatedString(std::uint64_t stringStart, const TObjIdent& ident) {
  (void)ident;
  Seek(stringStart + 1);
  std::int64_t endobj = SearchForward("endobj", 6);
  if (endobj < 0) return;  // the cursor stays at the end of the data
  std::uint64_t lowBound = stringStart + 1;
  std::uint64_t hi = static_cast<std::uint64_t>(endobj);
  std::int64_t found = -1;
  // Search backwards for ">>" after the string's start so that the
  // enclosing dictionary closes there.
  while (found < 0 && hi >= lowBound + 2) {
    std::uint64_t lo = hi > lowBound + sizeof(m_Window) ? hi - sizeof(m_Window) : lowBound;
    Seek(lo);
    LoadAt(static_cast<std::size_t>(hi - lo));
    std::size_t n = static_cast<std::size_t>(m_End - m_Window);
    // Runs from the end of the block, so the first pair met is the last one in the data.
    for (std::size_t i = n; i >= 2; --i) {
      if (m_Window[i - 2] == '>' && m_Window[i - 1] == '>') {
        found = static_cast<std::int64_t>(lo + i - 2);
        break;
      }
    }
    if (lo == lowBound) break;
    // The next block includes this block's first byte again, so that a ">>" split across the
    // border is seen as a pair.
    hi = lo + 1;
  }
  Seek(found >= 0 ? static_cast<std::uint64_t>(found) : static_cast<std::uint64_t>(endobj));
}

} // namespace Tarvoni
